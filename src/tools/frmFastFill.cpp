/*
 * A frameless tool window for quick filling. Double-clicking a phrase read from the settings puts
 * it into the register field that ActiveField finds, then closes the window. Eight symbol buttons
 * put a symbol after the field's text and keep it for copying. The top line is a read-only hint
 * that doubles as the drag handle. Right-clicking the list, or activating another window of the
 * program, closes the window.
 */
#include "tools/frmFastFill.h"

#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/modGeneral.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Profile.h"
#include "shell/Windows.h"
#include "tools/ActiveField.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

namespace {

const Windows::Registrar fastFillRegistrar(QStringLiteral("frmFastFill"), Windows::Kind::TopLevel,
                                           [] { return new frmFastFill; });

const QString kFastFillHint = QStringLiteral("双击列表项可填充至活动单元格");
// One symbol per button, in button order; the array size fixes the button count.
const char16_t kSymbolTexts[frmFastFill::kSymbols] = {u'～', u'、', u'×', u'±', u'δ', u'θ', u'φ', u'，'};

}  // namespace

frmFastFill::frmFastFill()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmFastFill"));
    setWindowTitle(QStringLiteral("快速填充"));
    setFixedSize(Twips::toPixels(4155), Twips::toPixels(2895));
    modGeneral::SetBackColor(this, QColor(192, 192, 192));

    Text1 = new QLineEdit(kFastFillHint, this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(Twips::rect(45, 45, 4065, 300));
    // Read-only and without focus, so it only shows hints or the clicked phrase and never takes
    // typing.
    Text1->setReadOnly(true);
    Text1->setAlignment(Qt::AlignCenter);
    Text1->setCursor(Qt::SizeAllCursor);
    Text1->setFocusPolicy(Qt::NoFocus);
    Text1->setMouseTracking(true);
    Text1->installEventFilter(this);

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(Twips::rect(45, 390, 4065, 1965));
    // Dark green phrases on white: readable, where light green on grey was not.
    List1->setStyleSheet(QStringLiteral("QListWidget { background: rgb(255,255,255); color: rgb(0,96,0); }"
                                        "QListWidget::item { height: 16px; }"));
    List1->setMouseTracking(true);
    // The list's viewport, not the list itself, receives the mouse events the filter needs.
    List1->viewport()->installEventFilter(this);

    for (int k = 0; k < kSymbols; ++k) {
        auto* b = new QPushButton(QString(QChar(kSymbolTexts[k])), this);
        b->setObjectName(QStringLiteral("cmdInsertSymbol_") + QString::number(k));
        b->setGeometry(Twips::rect(45 + k * 345, 2430, 330, 375));
        // The buttons take no focus, so clicking one leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, k] { cmdInsertSymbol_Click(k); });
        cmdInsertSymbol[k] = b;
    }
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(Twips::rect(2820, 2430, 375, 375));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setStyleSheet(QStringLiteral("color: rgb(255,0,0); background: transparent;"));
    cmdCopy = new QPushButton(QStringLiteral("复制"), this);
    cmdCopy->setObjectName(QStringLiteral("cmdCopy"));
    cmdCopy->setGeometry(Twips::rect(3255, 2430, 855, 375));
    cmdCopy->setEnabled(false);
    cmdCopy->setFocusPolicy(Qt::NoFocus);

    connect(List1, &QListWidget::itemClicked, this, &frmFastFill::List1_Click);
    connect(List1, &QListWidget::itemDoubleClicked, this, &frmFastFill::List1_DblClick);
    connect(cmdCopy, &QPushButton::clicked, this, &frmFastFill::cmdCopy_Click);

    showHint();
    Form_Load();
}

void frmFastFill::Form_Load()
{
    // Every piece of the list is an item, empty ones too; no value gives no items. Settings that
    // could not be read show no list, and the clerk is told why.
    bool readable = true;
    const IniDocument ini = IniDocument::load(modGeneral::SettingsPath(), &readable);
    if (!readable)
        Dialogs::msgBox(Files::lastFailureText(QStringLiteral("快速填充列表未能读入")), Dialogs::Style::Exclamation,
                        QStringLiteral("错误"), this);
    const QString list = modGeneral::ChunkedValueOf(ini, QStringLiteral("AutoFillItem"), QStringLiteral("List"));
    // Split on commas: "a,,b" gives three items, the middle one empty; an empty or missing value
    // adds none.
    if (!list.isEmpty())
        List1->addItems(list.split(u','));
    const QRect screen = modGeneral::ScreenRect();
    move(screen.x() + (screen.width() - width()) / 2, screen.y() + (screen.height() - height()) / 2);
}

void frmFastFill::unloadMe()
{
    Windows::unload(QStringLiteral("frmFastFill"));
}

void frmFastFill::showHint()
{
    Text1->setText(kFastFillHint);
    Text1->setStyleSheet(QStringLiteral("background: rgb(192,192,192); color: rgb(0,128,0);"));
}

void frmFastFill::List1_Click(QListWidgetItem* item)
{
    if (!item)
        return;
    Text1->setText(item->text());
    // A single click shows the phrase in red in the hint line; moving over the list brings the
    // hint back.
    Text1->setStyleSheet(QStringLiteral("background: rgb(192,192,192); color: red;"));
}

void frmFastFill::List1_DblClick(QListWidgetItem* item)
{
    // With modGeneral::FocusedFieldIndex at 0, the double-click does nothing and the window stays
    // open.
    if (!item || modGeneral::FocusedFieldIndex == 0)
        return;
    if (QWidget* target = ActiveField::target()) {
        if (ActiveField::isLocked(target)) {
            ActiveField::showLockedMessage(10, this);
        } else {
            ActiveField::put(target, item->text(), ActiveField::Mode::ReplaceSelection);
            ActiveField::focusAndEnd(target);
        }
    }
    // The window closes after every double-click that got this far, whether or not a field took
    // the phrase.
    unloadMe();
}

void frmFastFill::cmdInsertSymbol_Click(int k)
{
    const QString symbol = cmdInsertSymbol[k]->text();
    if (QWidget* target = ActiveField::target()) {
        // A locked field gets the message with no trailing blanks. Otherwise the symbol replaces a
        // selection or goes after the whole text, and the field gets the focus only when it took
        // the symbol.
        if (ActiveField::isLocked(target)) {
            ActiveField::showLockedMessage(0, this);
        } else if (ActiveField::put(target, symbol, ActiveField::Mode::ReplaceSelectionOrAppend)) {
            ActiveField::focusAndEnd(target);
        }
    }
    // The symbol is kept, and copy is enabled, even when no field took it.
    Label1->setText(symbol);
    cmdCopy->setEnabled(true);
}

void frmFastFill::cmdCopy_Click()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(Label1->text());
}

bool frmFastFill::eventFilter(QObject* watched, QEvent* event)
{
    // Null unless the event is a mouse event; read only after its type was checked.
    const QMouseEvent* mouse = modGeneral::MouseEvent(event);
    if (watched == List1->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const QListWidgetItem* item = List1->itemAt(mouse->position().toPoint());
            // The tooltip follows the item under the pointer and is cleared over empty space.
            List1->setToolTip(item ? item->text() : QString());
            showHint();
        } else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::RightButton) {
            unloadMe();
            return true;
        }
    } else if (watched == Text1) {
        if (event->type() == QEvent::MouseButtonPress) {
            if (mouse->button() == Qt::LeftButton && windowHandle())
                windowHandle()->startSystemMove();
            return true;  // no caret in the hint line
        }
        if (event->type() == QEvent::MouseMove) {
            // Moving over the hint line tells the clerk how to close the window.
            Text1->setText(QStringLiteral("右击列表关闭本窗口"));
            Text1->setStyleSheet(QStringLiteral("background: rgb(192,192,192); color: blue;"));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmFastFill::changeEvent(QEvent* event)
{
    // The unload is queued so that it runs after this event has been handled, not inside it.
    // Losing the focus to another program keeps the window open, since the application must still
    // be active.
    QWidget::changeEvent(event);
    // Another window of the program became active (not a message box of this window).
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && !Dialogs::isDialogOpen() &&
        QGuiApplication::applicationState() == Qt::ApplicationActive && QApplication::activeWindow())
        QMetaObject::invokeMethod(this, &frmFastFill::unloadMe, Qt::QueuedConnection);
}
