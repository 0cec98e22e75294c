/*
 * A frameless, always-on-top tool window that keeps the last eight clipboard texts in eight
 * labels, newest first. CaptureClipboard runs on each clipboard change and shifts the labels down.
 * A double-click pastes an entry through ActiveField into the focused register field. A label's
 * text is the entry, and its bold font marks it as pasted. A 400 ms timer compares the pointer
 * with the window and switches between the parked strip and the full window at the right edge.
 */
#include "tools/frmClip.h"

#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "tools/ActiveField.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRect>
#include <QScrollBar>
#include <QWindow>

namespace {

const Windows::Registrar clipRegistrar(QStringLiteral("frmClip"), Windows::Kind::TopLevel, [] { return new frmClip; });

// Each entry label is 825 twips tall, with 25 twips between labels, so label k starts at k × 850
// twips; the last starts at 5950 and ends at 6775.
constexpr int kEntryHeight = 825;  // twips
constexpr int kEntryGap = 25;
const QString kClipHint = QStringLiteral("双击列表项粘贴");

QPixmap handlePicture(const QSize& size)
{
    QPixmap pm(size);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(90, 150, 90));
    g.setColorAt(1, QColor(40, 100, 40));
    p.fillRect(pm.rect(), g);
    return pm;
}

}  // namespace

frmClip::frmClip()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmClip"));
    setWindowTitle(QStringLiteral("剪贴板"));
    m_fullWidth = Twips::toPixels(2505);
    setFixedSize(m_fullWidth, Twips::toPixels(3750));
    modGeneral::SetBackColor(this, QColor(192, 192, 192));
    setMouseTracking(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(Twips::rect(0, 0, 2505, 300));
    Image1->setPixmap(handlePicture(Image1->size()));
    Image1->setCursor(Qt::SizeAllCursor);
    lblDel = new QLabel(QStringLiteral("清空剪贴板"), this);
    lblDel->setObjectName(QStringLiteral("lblDel"));
    lblDel->setGeometry(Twips::rect(60, 315, 1500, 240));
    lblDel->setAlignment(Qt::AlignCenter);
    lblCloseMe = new QLabel(QStringLiteral("×"), this);
    lblCloseMe->setObjectName(QStringLiteral("lblCloseMe"));
    lblCloseMe->setGeometry(Twips::rect(2205, 30, 240, 240));
    lblCloseMe->setAlignment(Qt::AlignCenter);

    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(Twips::rect(45, 570, 2415, 2850));
    Shape1->setStyleSheet(QStringLiteral("border: 1px solid rgb(0,128,0);"));
    Pic1 = new QWidget(this);
    Pic1->setObjectName(QStringLiteral("Pic1"));
    Pic1->setGeometry(Twips::rect(60, 585, 2145, 2820));
    modGeneral::SetBackColor(Pic1, Qt::white);
    Pic2 = new QWidget(Pic1);
    Pic2->setObjectName(QStringLiteral("Pic2"));
    modGeneral::SetBackColor(Pic2, Qt::white);

    // lblClip(1) … lblClip(7) below lblClip(0), each 25 twips under the one before.
    int top = 0;
    for (int k = 0; k < kEntries; ++k) {
        QLabel* l = new QLabel(Pic2);
        l->setObjectName(QStringLiteral("lblClip_") + QString::number(k));
        l->setGeometry(Twips::toPixels(30), Twips::toPixels(top), Pic1->width() - Twips::toPixels(60),
                       Twips::toPixels(kEntryHeight));
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QFont f = l->font();
        f.setPointSize(9);
        l->setFont(f);
        l->installEventFilter(this);
        lblClip[k] = l;
        top += kEntryHeight + kEntryGap;
    }
    // The scrolled list ends 200 twips below the last label: 6775 + 200 = 6975 twips, set against
    // a viewport 2820 twips tall.
    const int listHeight = lblClip[kEntries - 1]->geometry().bottom() + 1 + Twips::toPixels(200);
    Pic2->setGeometry(0, 0, Pic1->width(), listHeight);

    fsBar = new QScrollBar(Qt::Vertical, this);
    fsBar->setObjectName(QStringLiteral("fsBar"));
    fsBar->setGeometry(Pic1->geometry().right() + 1, Pic1->y(), Twips::toPixels(240), Pic1->height());
    // The range is the part of Pic2 that does not fit in Pic1, or zero if it all fits; one page is
    // a viewport height and one step is a quarter of an entry.
    fsBar->setRange(0, std::max(0, Pic2->height() - Pic1->height()));
    fsBar->setSingleStep(Twips::toPixels(kEntryHeight) / 4);
    fsBar->setPageStep(Pic1->height());

    lblActiveID = new QLabel(kClipHint, this);
    lblActiveID->setObjectName(QStringLiteral("lblActiveID"));
    lblActiveID->setGeometry(Twips::rect(60, 3435, 1380, 255));
    lblActiveID->setStyleSheet(QStringLiteral("color: blue;"));
    lblID = new QLabel(this);
    lblID->setObjectName(QStringLiteral("lblID"));
    lblID->setGeometry(Twips::rect(1440, 3435, 1005, 255));
    lblID->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblID->setStyleSheet(QStringLiteral("color: red;"));

    for (QLabel* l : {Image1, lblDel, lblCloseMe})
        l->installEventFilter(this);

    m_del = new QMenu(QStringLiteral("删除"), this);
    m_del->setObjectName(QStringLiteral("m_del"));
    M_Del_CurItem = m_del->addAction(QStringLiteral("删除当前项"));
    M_Del_CurItem->setObjectName(QStringLiteral("M_Del_CurItem"));
    m_del_all = m_del->addAction(QStringLiteral("清空剪贴板"));
    m_del_all->setObjectName(QStringLiteral("m_del_all"));

    Timer2 = new Clock::Timer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(400);
    Timer2->setEnabled(true);

    // Every change of the system clipboard brings its text in; the clipboard itself is left
    // as it is, so a copy in any program can still be pasted anywhere.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, &frmClip::CaptureClipboard);
    connect(Timer2, &Clock::Timer::timeout, this, &frmClip::Timer2_Timer);
    connect(fsBar, &QScrollBar::valueChanged, this, [this](int value) { Pic2->move(0, -value); });
    connect(M_Del_CurItem, &QAction::triggered, this, &frmClip::M_Del_CurItem_Click);
    connect(m_del_all, &QAction::triggered, this, &frmClip::ClearAll);

    Form_Load();
}

void frmClip::Form_Load()
{
    const QRect screen = modGeneral::ScreenRect();
    place(false, (screen.height() - height()) / 2);
    m_lastUsed = 0;
    lblID->clear();
    m_rightClicked = -1;
    modGeneral::ClipWindowShown = true;
    // A text copied before the window opened is the first entry.
    CaptureClipboard();
}

int frmClip::mainInnerWidth() const
{
    // Both positions hang from the main window's width; without a main window the screen width is
    // used.
    if (modGeneral::MainWindow)
        return modGeneral::MainWindow->width();
    return modGeneral::ScreenRect().width();
}

int frmClip::parkedLeft() const
{
    return mainInnerWidth() - Twips::toPixels(50);
}

int frmClip::shownLeft() const
{
    // The right edge is left + m_fullWidth = main width + 20 twips, so a sliver of the full window
    // lies past that edge.
    return mainInnerWidth() - m_fullWidth + Twips::toPixels(20);
}

void frmClip::place(bool shown, int top)
{
    // Parked, the window is only the strip that shows: the rest would lie beyond the edge,
    // where a window manager may refuse to put it and keep a wider strip over the windows
    // beside it (a designer's scroll bar).
    m_shown = shown;
    const int left = shown ? shownLeft() : parkedLeft();
    // The parked width is main width − parkedLeft(), that is 50 twips; out in full it is
    // m_fullWidth.
    setFixedSize(shown ? m_fullWidth : mainInnerWidth() - left, height());
    move(left, top);
}

QString frmClip::entry(int k) const
{
    return k >= 0 && k < kEntries ? lblClip[k]->text() : QString();
}

bool frmClip::isUsed(int k) const
{
    // The bold font of a label is the only record of whether its entry was pasted.
    return k >= 0 && k < kEntries && lblClip[k]->font().bold();
}

void frmClip::setEntry(int k, const QString& text, bool used)
{
    lblClip[k]->setText(text);
    QFont f = lblClip[k]->font();
    f.setBold(used);
    lblClip[k]->setFont(f);
}

void frmClip::CaptureClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    // Text only: an image or nothing on the clipboard reads as no text.
    const QString s = clipboard->text();
    // An empty clipboard, or the same text as the newest entry, adds nothing; a repeat of an older
    // entry is still added as new.
    if (s.isEmpty() || s == entry(0))
        return;
    // Walks from the bottom up so that each entry moves before the one above overwrites it; entry
    // 7 falls off. Example: a (pasted), b plus a new c gives c, a (pasted), b.
    for (int k = kEntries - 1; k >= 1; --k) {
        // An empty slot has nothing to move down.
        if (entry(k - 1).isEmpty())
            continue;
        const bool used = isUsed(k - 1);
        setEntry(k, entry(k - 1), used);
        if (used)
            setEntry(k - 1, entry(k - 1), false);
    }
    setEntry(0, s, false);
}

void frmClip::DeleteClipEntry(int k)
{
    // m_rightClicked is -1 when no entry was right-clicked; numbers out of range do nothing.
    if (k < 0 || k >= kEntries)
        return;
    // Only the texts of the entries below k move up one slot, and the last slot is emptied; then
    // slot k is unmarked, whatever moved into it.
    if (!entry(k).isEmpty()) {
        for (int j = k; j < kEntries - 1; ++j)
            lblClip[j]->setText(entry(j + 1));
        lblClip[kEntries - 1]->clear();
    }
    setEntry(k, entry(k), false);
}

void frmClip::lblClip_DblClick(int k)
{
    // When modGeneral::FocusedFieldIndex is 0, the double-click does nothing at all, not even mark
    // the entry.
    if (modGeneral::FocusedFieldIndex == 0)
        return;
    QWidget* target = ActiveField::target();
    if (target && ActiveField::isLocked(target)) {
        // A locked field gets the message with ten trailing blanks, and the entry stays unmarked.
        ActiveField::showLockedMessage(10, this);
        return;
    }
    if (target) {
        // Surrounding blanks and line breaks are trimmed off; the text replaces the selection or
        // goes in at the caret.
        ActiveField::put(target, entry(k).trimmed(), ActiveField::Mode::ReplaceSelection);
        ActiveField::focusAndEnd(target);
    }
    // Marked as pasted and numbered from 1, even when no register field was focused.
    m_lastUsed = k + 1;
    setEntry(k, entry(k), true);
}

void frmClip::lblClip_RightClick(int k)
{
    m_rightClicked = k;
    // Delete-current is offered only for a non-blank entry; clear-all is judged by entry 0 alone.
    M_Del_CurItem->setEnabled(!entry(k).trimmed().isEmpty());
    m_del_all->setEnabled(!entry(0).trimmed().isEmpty());
    m_del->popup(QCursor::pos());
}

void frmClip::M_Del_CurItem_Click()
{
    DeleteClipEntry(m_rightClicked);
}

void frmClip::ClearAll()
{
    for (int k = 0; k < kEntries; ++k)
        setEntry(k, QString(), false);
}

void frmClip::lblCloseMe_Click()
{
    Windows::unload(QStringLiteral("frmClip"));
}

void frmClip::Timer2_Timer()
{
    // The pointer is judged against where the window manager really placed the window, which
    // need not be where it was asked to be; it is placed anew only when it comes out or parks.
    const QRect placed = windowHandle() ? windowHandle()->geometry() : geometry();
    const QPoint p = QCursor::pos();
    // Only the left, top and bottom edges count. Parked, the band is the strip at the right edge;
    // out, it is the whole window and anything to its right, so the window stays out while the
    // pointer is over it.
    const bool inBand = p.x() >= placed.x() && p.y() >= placed.y() && p.y() <= placed.bottom();
    // The y the window really has is kept, so a window dragged by its handle keeps its height on
    // the screen.
    if (inBand != m_shown)
        place(inBand, placed.y());
}

void frmClip::hoverEntry(int k)
{
    for (int j = 0; j < kEntries; ++j) {
        // The entry under the pointer gets a box and blue text; every other entry gets neither.
        lblClip[j]->setFrameStyle(j == k ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
        lblClip[j]->setStyleSheet(j == k ? QStringLiteral("color: blue;") : QStringLiteral("color: black;"));
    }
    lblActiveID->setText(QStringLiteral("当前条目序号 ") + QString::number(k + 1));
    if (m_lastUsed > 0)
        lblID->setText(QStringLiteral("已操作序号 ") + QString::number(m_lastUsed));
}

void frmClip::hoverNothing()
{
    for (QLabel* l : lblClip)
        l->setFrameStyle(QFrame::NoFrame);
    lblDel->setStyleSheet(QStringLiteral("color: black;"));
    lblCloseMe->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    lblActiveID->setText(kClipHint);
}

void frmClip::mouseMoveEvent(QMouseEvent* event)
{
    hoverNothing();
    QWidget::mouseMoveEvent(event);
}

bool frmClip::eventFilter(QObject* watched, QEvent* event)
{
    // Null unless the event is a mouse event; read only after its type was checked.
    const QMouseEvent* mouse = modGeneral::MouseEvent(event);
    for (int k = 0; k < kEntries; ++k) {
        if (watched != lblClip[k])
            continue;
        // A left double-click pastes and a right press opens the menu; both are consumed. Enter
        // only highlights, and the event goes on to the label.
        if (event->type() == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton) {
            lblClip_DblClick(k);
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton) {
            lblClip_RightClick(k);
            return true;
        }
        if (event->type() == QEvent::Enter)
            hoverEntry(k);
        return false;
    }
    if (watched == lblDel) {
        if (event->type() == QEvent::MouseButtonRelease)
            ClearAll();
        else if (event->type() == QEvent::Enter)
            lblDel->setStyleSheet(QStringLiteral("color: blue;"));
    } else if (watched == lblCloseMe) {
        if (event->type() == QEvent::MouseButtonRelease) {
            // The release is consumed once the window has been told to unload.
            lblCloseMe_Click();
            return true;
        }
        if (event->type() == QEvent::Enter)
            lblCloseMe->setStyleSheet(QStringLiteral("color: blue; background: rgb(255,128,0);"));
    } else if (watched == Image1 && event->type() == QEvent::MouseButtonPress) {
        // The strip at the top drags the window through the window manager; a press there also
        // resets the clear label's colour.
        lblDel->setStyleSheet(QStringLiteral("color: black;"));
        if (mouse->button() == Qt::LeftButton && windowHandle())
            windowHandle()->startSystemMove();
    }
    return QWidget::eventFilter(watched, event);
}

void frmClip::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    event->accept();
}

void frmClip::Form_Unload()
{
    // Reached from closeEvent; the flag lets it run only once if close comes again.
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_rightClicked = -1;
    modGeneral::ClipWindowShown = false;
    // Stops CaptureClipboard from running on later clipboard changes.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        disconnect(clipboard, nullptr, this, nullptr);
}
