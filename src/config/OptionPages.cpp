// The settings window's pages except the class tree, numbering and class-code pages.
#include "config/OptionPages.h"

#include "core/ClassListNames.h"
#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/modGeneral.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/WordProcessor.h"
#include "platform/report/Document.h"
#include "registers/incoming/rptInceptDispose_1.h"
#include "registers/incoming/rptInceptDispose_2.h"
#include "registers/common/TextValues.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// The object name set here is what OptionKeys uses to find the control. The same typed pointer is
// returned, so a caller can create, name and place a control in one expression.
template <typename T>
T* named(T* w, const QString& name, const QRect& rect)
{
    w->setObjectName(name);
    w->setGeometry(rect);
    return w;
}

// A null text makes the box show its own object name, e.g. "txtUnitName", until Load fills it.
// Pass QString("") for an empty box, as the template boxes do.
QLineEdit* lineEdit(QWidget* parent, const QString& name, const QRect& rect, const QString& text = {})
{
    auto* e = named(new QLineEdit(parent), name, rect);
    e->setText(text.isNull() ? name : text);
    return e;
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& caption, const QRect& rect, bool checked)
{
    auto* c = named(new QCheckBox(caption, parent), name, rect);
    c->setChecked(checked);
    return c;
}

QRadioButton* radio(QWidget* parent, const QString& name, const QString& caption, const QRect& rect)
{
    return named(new QRadioButton(caption, parent), name, rect);
}

// A miniature of a predefined style: its page as printed for a record without values, cut to
// what the page holds and scaled into room.
QImage styleMiniature(const Report::Layout& layout, const QSize& room)
{
    // The layout is printed for a recordset with no column names and one empty row. A layout that
    // yields no page gives a null image.
    const Report::Document doc(layout, Db::Recordset(QStringList(), {QVector<QVariant>()}));
    if (doc.pageCount() == 0)
        return QImage();
    const QImage page = doc.pageImage(0, 48).convertToFormat(QImage::Format_RGB32);
    QRect used;
    // Every pixel darker than gray 250 is added to the bounding rectangle, so near-white pixels
    // count as empty.
    for (int y = 0; y < page.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x)
            if (qGray(line[x]) < 250)
                used |= QRect(x, y, 1, 1);
    }
    // An all-white page gives a null image.
    if (used.isEmpty())
        return QImage();
    // A six-pixel margin is kept around the printed content.
    const QImage content = page.copy(used.adjusted(-6, -6, 6, 6));
    // The target size fits room and keeps the aspect ratio. For content of 600×400 and a room of
    // 220×170, height would need 255 at full room height, so width 220 wins: 220×146 (400·220/600
    // with integer division).
    QImage shown(content.size().scaled(room, Qt::KeepAspectRatio), QImage::Format_RGB32);
    shown.fill(Qt::white);
    QPainter painter(&shown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(shown.rect(), content);
    painter.setPen(Qt::gray);
    // The rectangle is pulled in by one pixel so the gray frame lies on the last row and column
    // inside the image.
    painter.drawRect(shown.rect().adjusted(0, 0, -1, -1));
    painter.end();
    return shown;
}

// Whether a box holds a whole number (blanks around it allowed); an empty box passes when
// emptyOk is set.
bool holdsWholeNumber(const QLineEdit* box, bool emptyOk)
{
    // Blanks around the number are ignored and a sign is accepted. " 12 " and "-3" pass; "1.5" and
    // "12a" fail.
    const QString t = box->text().trimmed();
    if (t.isEmpty())
        return emptyOk;
    bool ok = false;
    t.toLongLong(&ok);
    return ok;
}

}  // namespace

// Pages are named fraNew(index) through ArrayName and placed in twips. Each starts hidden.
OptionsPage::OptionsPage(int index, const QString& caption, QWidget* parent)
    : QGroupBox(caption, parent)
{
    setObjectName(modGeneral::ArrayName("fraNew", index));
    setGeometry(Twips::rect(2670, 230, 8040, 4780));
    hide();
}

// The base page accepts everything; pages with typed numbers or list items override this.
bool OptionsPage::validate(QString*) const
{
    return true;
}

// Collects the value of every child control, nested ones included, in findChildren order, one per
// line. Line edits give their text, checkable buttons give "1" or "0", lists give every item, and
// trees give "depth text" per node (e.g. "1 A" for a node under a top-level node). Labels and
// plain buttons add nothing.
QString OptionsPage::state() const
{
    QStringList parts;
    for (const QWidget* w : findChildren<QWidget*>()) {
        if (const auto* box = qobject_cast<const QLineEdit*>(w)) {
            parts << box->text();
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
            if (button->isCheckable())
                parts << QString::number(button->isChecked());
        } else if (const auto* list = qobject_cast<const QListWidget*>(w)) {
            for (int i = 0; i < list->count(); ++i)
                parts << list->item(i)->text();
        } else if (const auto* tree = qobject_cast<const QTreeWidget*>(w)) {
            // Each node with its depth, so that a node moved under another one counts.
            for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it) {
                int depth = 0;
                for (const QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
                    ++depth;
                // Made in one piece: the class tree has tens of thousands of nodes.
                const QString text = (*it)->text(0);
                const QString number = QString::number(depth);
                QString line;
                line.reserve(number.size() + 1 + text.size());
                line.append(number).append(u' ').append(text);
                parts << line;
            }
        }
    }
    return parts.join(u'\n');
}

// ---- fraNew(0) ----

LoginPage::LoginPage(QWidget* parent)
    : OptionsPage(0, QStringLiteral("系统登录"), parent)
{
    auto* user = new QGroupBox(QStringLiteral("使用者信息设置"), this);
    user->setGeometry(Twips::rect(150, 250, 7700, 1150));
    modGeneral::WrappedLabel(user, QStringLiteral("单位名称："), Twips::rect(150, 300, 1100, 300));
    // Object names match the OptionKeys rows, which is how Load and Apply reach these boxes.
    txtUnitName = lineEdit(user, QStringLiteral("txtUnitName"), Twips::rect(1300, 270, 6200, 315));
    modGeneral::WrappedLabel(user, QStringLiteral("用 户 名："), Twips::rect(150, 700, 1100, 300));
    txtUser = lineEdit(user, QStringLiteral("txtUser"), Twips::rect(1300, 670, 6200, 315));

    auto* login = new QGroupBox(QStringLiteral("密码及系统登录设置"), this);
    login->setGeometry(Twips::rect(150, 1450, 7700, 1700));
    chkLogin = checkBox(login, QStringLiteral("chkLogin"), QStringLiteral("密码登录"), Twips::rect(150, 300, 1800, 300), true);
    chkDayTip = checkBox(login, QStringLiteral("chkDayTip"), QStringLiteral("显示日积月累"), Twips::rect(2100, 300, 2000, 300), true);
    chkShowDrawing =
        checkBox(login, QStringLiteral("chkShowDrawing"), QStringLiteral("显示图纸视图"), Twips::rect(4300, 300, 2000, 300), true);
    auto* years = new QGroupBox(QStringLiteral("树视图记录加载"), login);
    years->setGeometry(Twips::rect(150, 700, 7400, 900));
    // Both options live in the years box, so they are exclusive. Option 0 is the default until
    // Load reads LoadingYear.
    optLoadingYear[0] = radio(years, QStringLiteral("optLoadingYear(0)"), QStringLiteral("显示所有存档记录"), Twips::rect(150, 350, 3000, 300));
    optLoadingYear[1] = radio(years, QStringLiteral("optLoadingYear(1)"), QStringLiteral("显示当前年份存档记录"), Twips::rect(3500, 350, 3200, 300));
    optLoadingYear[0]->setChecked(true);

    auto* send = new QGroupBox(QStringLiteral("发文基本单位设置"), this);
    send->setGeometry(Twips::rect(150, 3200, 7700, 1150));
    modGeneral::WrappedLabel(send, QStringLiteral("主送单位："), Twips::rect(150, 300, 1100, 300));
    txtSendTo[0] = lineEdit(send, QStringLiteral("txtSendTo(0)"), Twips::rect(1300, 270, 6200, 315));
    modGeneral::WrappedLabel(send, QStringLiteral("抄送单位："), Twips::rect(150, 700, 1100, 300));
    txtSendTo[1] = lineEdit(send, QStringLiteral("txtSendTo(1)"), Twips::rect(1300, 670, 6200, 315));

    // Password login cannot be switched off here.
    connect(chkLogin, &QCheckBox::toggled, this, [this](bool on) {
        // An unchecked box is checked again at once, so the Pass row always writes "True".
        if (!on)
            chkLogin->setChecked(true);
    });
    // Only the unit box and the two send-to boxes are watched; the user-name box is not.
    for (QLineEdit* box : {txtUnitName, txtSendTo[0], txtSendTo[1]})
        box->installEventFilter(this);
}

// phraseLeft is emitted with the trimmed text, even when it is empty. The event is always passed
// on, so focus handling goes ahead as usual.
bool LoginPage::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving a unit box for another control of the program (not a window switch or a popup).
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            if (auto* box = qobject_cast<QLineEdit*>(watched))
                Q_EMIT phraseLeft(box->text().trimmed());
    }
    return OptionsPage::eventFilter(watched, event);
}

// ---- fraNew(4) ----

DrawingNumberPage::DrawingNumberPage(QWidget* parent)
    : OptionsPage(4, QStringLiteral("图纸编号"), parent)
{
    modGeneral::WrappedLabel(this, QStringLiteral("图纸采用流水号方式编号。"), Twips::rect(300, 400, 7000, 300));
    modGeneral::WrappedLabel(this, QStringLiteral("请在下列文本框中指定图纸登记入库时的流水号前缀。如：图纸-"),
                             Twips::rect(300, 800, 7000, 300));
    modGeneral::WrappedLabel(this, QStringLiteral("图纸流水式编号前缀"), Twips::rect(300, 1300, 2000, 300));
    // This name matches the drawing-section row DrawingRequisitionNoStyle.
    txtDrawingRequisitionNoStyle =
        lineEdit(this, QStringLiteral("txtDrawingRequisitionNoStyle"), Twips::rect(2400, 1270, 3000, 315));
}

// ---- fraNew(5) ----

TemplatePage::TemplatePage(QWidget* parent)
    : OptionsPage(5, QStringLiteral("模板套打"), parent)
{
    chkAlwaysPrint = checkBox(this, QStringLiteral("chkAlwaysPrint"), QStringLiteral("总是提示打印"), Twips::rect(300, 300, 2500, 300), true);
    modGeneral::WrappedLabel(this, QStringLiteral("选择模板样式："), Twips::rect(300, 700, 1600, 300));
    // The print-style, predefined-style and custom-style options have three different parents, so
    // they form three independent exclusive groups.
    optPrintStyle[0] = radio(this, QStringLiteral("optPrintStyle(0)"), QStringLiteral("预定义样式"), Twips::rect(2000, 700, 1800, 300));
    optPrintStyle[1] = radio(this, QStringLiteral("optPrintStyle(1)"), QStringLiteral("自定义样式"), Twips::rect(4000, 700, 1800, 300));

    fraPreStyle = named(new QGroupBox(this), QStringLiteral("fraPreStyle"), Twips::rect(300, 1100, 7400, 3400));
    optPreStyle[0] = radio(fraPreStyle, QStringLiteral("optPreStyle(0)"), QStringLiteral("样式一（文书处理）"), Twips::rect(300, 300, 3000, 300));
    optPreStyle[1] = radio(fraPreStyle, QStringLiteral("optPreStyle(1)"), QStringLiteral("样式二（文件传递）"), Twips::rect(3900, 300, 3000, 300));
    // Beside each style, a picture of what it prints: the handling label, the transfer sheet.
    const Report::Layout styles[] = {rptInceptDispose_1::LabelLayout(), rptInceptDispose_2::SheetLayout()};
    for (int i = 0; i < 2; ++i) {
        // The first picture starts at x 300 and the second at 3900, under the columns of the two
        // style options.
        const QRect place = Twips::rect(300 + i * 3600, 700, 3300, 2550);
        imgPreStyle[i] = named(new QLabel(fraPreStyle), modGeneral::ArrayName("imgPreStyle", i), place);
        imgPreStyle[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The same for every opening of the window: drawn once.
        static QImage miniatures[2];
        // The cache is static and shared by every page instance. A null result, from a layout that
        // printed nothing, stays null and is drawn again on the next opening.
        if (miniatures[i].isNull())
            miniatures[i] = styleMiniature(styles[i], place.size());
        imgPreStyle[i]->setPixmap(QPixmap::fromImage(miniatures[i]));
    }

    // It occupies the same rectangle as fraPreStyle; printStyle_Click shows only one of the two.
    fraCustomized = named(new QGroupBox(this), QStringLiteral("fraCustomized"), Twips::rect(300, 1100, 7400, 3400));
    optCust_DRAW = radio(fraCustomized, QStringLiteral("optCust_DRAW"), QStringLiteral("自绘式模板"), Twips::rect(300, 300, 3000, 300));
    optCust_WORD = radio(fraCustomized, QStringLiteral("optCust_WORD"), QStringLiteral("定制的文档模板"),
                         Twips::rect(300, 700, 4000, 300));
    fraWord_Template = named(new QGroupBox(fraCustomized), QStringLiteral("fraWord_Template"), Twips::rect(300, 1100, 6800, 2000));
    const char* captions[] = {"收文模板", "发文模板", "图纸模板"};
    for (int i = 0; i < 3; ++i) {
        modGeneral::WrappedLabel(fraWord_Template, QString::fromUtf8(captions[i]),
                                 Twips::rect(150, 250 + i * 550, 1100, 300));
        // A non-null empty text keeps the box blank instead of showing its name. The box is
        // read-only, so only the button beside it fills it.
        txtTemplate[i] = lineEdit(fraWord_Template, modGeneral::ArrayName("txtTemplate", i),
                                  Twips::rect(1300, 220 + i * 550, 4600, 315), QString(""));
        txtTemplate[i]->setReadOnly(true);
        cmdTemplate[i] = named(new QPushButton(QStringLiteral("…"), fraWord_Template),
                               modGeneral::ArrayName("cmdTemplate", i), Twips::rect(6000, 220 + i * 550, 500, 315));
        // i is captured by value, so each button opens the dialog for its own box.
        connect(cmdTemplate[i], &QPushButton::clicked, this, [this, i] { cmdTemplate_Click(i); });
    }

    auto printStyle_Click = [this] {
        fraPreStyle->setVisible(optPrintStyle[0]->isChecked());
        fraCustomized->setVisible(optPrintStyle[1]->isChecked());
    };
    auto cust_Click = [this] { fraWord_Template->setEnabled(optCust_WORD->isChecked()); };
    // toggled fires for both the button being checked and the one being cleared; running the same
    // visibility update twice does no harm.
    for (QRadioButton* b : optPrintStyle)
        connect(b, &QRadioButton::toggled, this, printStyle_Click);
    connect(optCust_DRAW, &QRadioButton::toggled, this, cust_Click);
    connect(optCust_WORD, &QRadioButton::toggled, this, cust_Click);
    // The defaults are style two, the self-drawn template and the predefined page. The explicit
    // calls below make visibility and enabling right even when no toggle fired.
    optPrintStyle[0]->setChecked(true);
    optPreStyle[1]->setChecked(true);
    optCust_DRAW->setChecked(true);
    printStyle_Click();
    cust_Click();
}

void TemplatePage::cmdTemplate_Click(int index)
{
    // The dialog starts in the user folder's Template directory, found without regard to letter
    // case. The filter lists the word processor's template patterns separated by spaces.
    const QString folder = Paths::join(modGeneral::UserFolder, QStringLiteral("Template"));
    const QString filter = QStringLiteral("模板文件 (%1)").arg(WordProcessor::templateNamePatterns().join(u' '));
    const QString file =
        Dialogs::backend().openFile(this, QStringLiteral("选择模板文件"), Paths::findCaseInsensitive(folder), filter);
    // A cancelled dialog leaves the box as it was.
    if (!file.trimmed().isEmpty())
        txtTemplate[static_cast<size_t>(index)]->setText(file.trimmed());
}

// ---- fraNew(6) ----

QuickFillPage::QuickFillPage(QWidget* parent)
    : OptionsPage(6, QStringLiteral("快速填充"), parent)
{
    modGeneral::WrappedLabel(this,
                             QStringLiteral("要应用快速填充选项，首先必须将常用字符串添加至列表，登记过程中通过 工具 - "
                                            "快速填充或快捷键Shift+F12调用快速填充窗口。"),
                             Twips::rect(300, 300, 7400, 600));
    txtAutoFill = lineEdit(this, QStringLiteral("txtAutoFill"), Twips::rect(300, 1000, 5400, 315));
    lstAutoFill = named(new QListWidget(this), QStringLiteral("lstAutoFill"), Twips::rect(300, 1400, 5400, 3100));
    lstAutoFill->setStyleSheet(QStringLiteral("QListWidget::item { height: 16px; }"));
    cmdAddAuto = named(new QPushButton(QStringLiteral("添  加"), this), QStringLiteral("cmdAddAuto"), Twips::rect(6000, 1000, 1500, 400));
    cmdRemoveAuto = named(new QPushButton(QStringLiteral("移  除"), this), QStringLiteral("cmdRemoveAuto"), Twips::rect(6000, 1500, 1500, 400));
    cmdGoUp = named(new QPushButton(QStringLiteral("向  上"), this), QStringLiteral("cmdGoUp"), Twips::rect(6000, 2000, 1500, 400));
    // Add is enabled by non-blank text in the box. Remove and Up are enabled only by clicking an
    // item; keyboard selection does not enable them.
    for (QPushButton* b : {cmdAddAuto, cmdRemoveAuto, cmdGoUp})
        b->setEnabled(false);

    connect(txtAutoFill, &QLineEdit::textChanged, this,
            [this](const QString& t) { cmdAddAuto->setEnabled(!t.trimmed().isEmpty()); });
    connect(cmdAddAuto, &QPushButton::clicked, this, &QuickFillPage::cmdAddAuto_Click);
    connect(cmdRemoveAuto, &QPushButton::clicked, this, &QuickFillPage::cmdRemoveAuto_Click);
    connect(cmdGoUp, &QPushButton::clicked, this, &QuickFillPage::cmdGoUp_Click);
    connect(lstAutoFill, &QListWidget::itemClicked, this, [this] {
        const bool selected = lstAutoFill->currentRow() >= 0;
        cmdRemoveAuto->setEnabled(selected);
        cmdGoUp->setEnabled(selected);
    });
    // The filter handles Enter and focus-in for the phrase box.
    txtAutoFill->installEventFilter(this);
}

// Enter adds the phrase when the box is not blank. The key press is consumed even when the box is
// blank, so it goes no further.
bool QuickFillPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtAutoFill) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (!txtAutoFill->text().trimmed().isEmpty())
                    cmdAddAuto_Click();
                return true;
            }
        } else if (event->type() == QEvent::FocusIn) {
            // Selects as many characters from the start as the trimmed text has.
            QTimer::singleShot(0, txtAutoFill, [box = txtAutoFill] { box->setSelection(0, static_cast<int>(box->text().trimmed().size())); });
        }
    }
    return OptionsPage::eventFilter(watched, event);
}

// Blank text and names that fail IsStorableName are refused with a message; duplicates are not
// checked and are added again. Clearing the box disables Add through textChanged, and focus
// returns for the next phrase.
void QuickFillPage::cmdAddAuto_Click()
{
    const QString phrase = txtAutoFill->text().trimmed();
    if (phrase.isEmpty()) {
        Dialogs::msgBox(QStringLiteral("必须同时输入字符串！    "), Dialogs::Style::Information, QStringLiteral("提示"), this);
        return;
    }
    QString message;
    if (!ClassLists::IsStorableName(phrase, &message)) {
        Dialogs::msgBox(message, Dialogs::Style::Information, QStringLiteral("提示"), this);
        return;
    }
    lstAutoFill->addItem(phrase);
    txtAutoFill->clear();
    txtAutoFill->setFocus();
}

void QuickFillPage::cmdRemoveAuto_Click()
{
    const int row = lstAutoFill->currentRow();
    // Both a current row and its selection are required. After a removal the row is -1, so Remove
    // stays enabled but its next press only shows the message.
    if (row < 0 || !lstAutoFill->currentItem()->isSelected()) {
        Dialogs::msgBox(QStringLiteral("操作不被允许：必须选择一个列表项！"), Dialogs::Style::Information, QStringLiteral("提示"), this);
        return;
    }
    // takeItem hands the item over to the caller, so it is deleted here.
    delete lstAutoFill->takeItem(row);
    lstAutoFill->setCurrentRow(-1);
    lstAutoFill->clearSelection();
}

void QuickFillPage::cmdGoUp_Click()
{
    QListWidgetItem* current = lstAutoFill->currentItem();
    const int p = current && current->isSelected() ? lstAutoFill->currentRow() : -1;
    // p is -1 when nothing is selected and 0 for the first row; neither can move.
    if (p <= 0)
        return;
    // Take and insert one row higher, keeping the moved item current. With p = 3, the item ends at
    // row 2.
    QListWidgetItem* item = lstAutoFill->takeItem(p);
    lstAutoFill->insertItem(p - 1, item);
    lstAutoFill->setCurrentRow(p - 1);
}

// The text is neither trimmed nor checked here. "A,B" adds two items, and an empty text adds one
// empty item. validate later checks every item with the same test Add uses.
void QuickFillPage::appendPhrase(const QString& text)
{
    // A unit box may name several units separated by commas: each becomes a phrase of its own,
    // as the stored comma list would read it back.
    lstAutoFill->addItems(text.split(u','));
}

// message must not be null. The first failing item stops the walk, and its name is put in front of
// the reason IsStorableName gave.
bool QuickFillPage::validate(QString* message) const
{
    for (int i = 0; i < lstAutoFill->count(); ++i)
        if (!ClassLists::IsStorableName(lstAutoFill->item(i)->text(), message)) {
            *message = QStringLiteral("快速填充列表项“") + lstAutoFill->item(i)->text() + QStringLiteral("”无效：") + *message;
            return false;
        }
    return true;
}

// ---- fraNew(7) ----

QueryMarkPage::QueryMarkPage(QWidget* parent)
    : OptionsPage(7, QStringLiteral("查询结果保存"), parent)
{
    modGeneral::WrappedLabel(this, QStringLiteral("将距当前日期"), Twips::rect(300, 500, 1400, 300));
    txtnDate = lineEdit(this, QStringLiteral("txtnDate"), Twips::rect(1700, 470, 800, 315));
    modGeneral::WrappedLabel(this, QStringLiteral("的记录标记为新记录。"), Twips::rect(2600, 500, 3000, 300));
    // Neither option is checked at creation and tag_Click runs only on a toggle, so the browse
    // button and the image box stay enabled until one option toggles.
    optTagByFontColor = radio(this, QStringLiteral("optTagByFontColor"), QStringLiteral("采用不同字体颜色标记新记录"), Twips::rect(300, 1000, 4000, 300));
    optTagByImage = radio(this, QStringLiteral("optTagByImage"), QStringLiteral("采用图像标记新记录"), Twips::rect(300, 1400, 4000, 300));
    txtNewRecordImgDir = lineEdit(this, QStringLiteral("txtNewRecordImgDir"), Twips::rect(600, 1800, 5600, 315));
    cmdBrowse = named(new QPushButton(QStringLiteral(">>>"), this), QStringLiteral("cmdBrowse"), Twips::rect(6300, 1800, 700, 315));
    auto tag_Click = [this] {
        cmdBrowse->setEnabled(optTagByImage->isChecked());
        txtNewRecordImgDir->setEnabled(cmdBrowse->isEnabled());
    };
    connect(optTagByImage, &QRadioButton::toggled, this, tag_Click);
    connect(optTagByFontColor, &QRadioButton::toggled, this, tag_Click);
    connect(cmdBrowse, &QPushButton::clicked, this, &QueryMarkPage::cmdBrowse_Click);
}

// The dialog starts in the program folder and shows only gif and jpg files. A cancelled dialog
// leaves the box as it was.
void QueryMarkPage::cmdBrowse_Click()
{
    const QString file = Dialogs::backend().openFile(this, QStringLiteral("搜索图像文件"), Paths::programFolder(),
                                                     QStringLiteral("图像文件 (*.gif *.jpg)"));
    if (!file.trimmed().isEmpty())
        txtNewRecordImgDir->setText(file.trimmed());
}

bool QueryMarkPage::validate(QString* message) const
{
    // An empty day count is accepted.
    if (!holdsWholeNumber(txtnDate, true)) {
        *message = QStringLiteral("标记新记录的天数必须是整数！");
        return false;
    }
    return true;
}

// ---- fraNew(8) ----

OtherOptionsPage::OtherOptionsPage(QWidget* parent)
    : OptionsPage(8, QStringLiteral("其它选项"), parent)
{
    chkViewLinkfile = checkBox(this, QStringLiteral("chkViewLinkfile"), QStringLiteral("用内置查看器查看链接文件"), Twips::rect(300, 300, 4000, 300), true);
    chkEmptyNoAlarm = checkBox(this, QStringLiteral("chkEmptyNoAlarm"), QStringLiteral("记录缺号时警告"), Twips::rect(300, 700, 4000, 300), true);
    chkDefineTime[0] = checkBox(this, QStringLiteral("chkDefineTime(0)"), QStringLiteral("收文"), Twips::rect(300, 1100, 800, 300), true);
    chkDefineTime[1] = checkBox(this, QStringLiteral("chkDefineTime(1)"), QStringLiteral("发文"), Twips::rect(1100, 1100, 800, 300), true);
    modGeneral::WrappedLabel(this, QStringLiteral("登记日期时精确到时间，发文精确时间沿登记时间后推"),
                             Twips::rect(1950, 1120, 4600, 300));
    // The delay and interval boxes start at "0", the value TextOrZero also shows for an empty key.
    txtDelayMinutes = lineEdit(this, QStringLiteral("txtDelayMinutes"), Twips::rect(6600, 1090, 600, 315), QStringLiteral("0"));
    modGeneral::WrappedLabel(this, QStringLiteral("分钟"), Twips::rect(7250, 1120, 600, 300));
    chkIntervalDate = checkBox(this, QStringLiteral("chkIntervalDate"),
                               QStringLiteral("收文登记中设置收文与来文间隔日期，收文日期迟于来文日期"), Twips::rect(300, 1500, 6200, 300), false);
    txtIntervalDate = lineEdit(this, QStringLiteral("txtIntervalDate"), Twips::rect(6600, 1490, 600, 315), QStringLiteral("0"));
    modGeneral::WrappedLabel(this, QStringLiteral("天"), Twips::rect(7250, 1520, 600, 300));
    chkAutoCompressMDB = checkBox(this, QStringLiteral("chkAutoCompressMDB"),
                                  QStringLiteral("退出系统时自动压缩数据库，与上次自动压缩间隔"), Twips::rect(300, 1900, 6200, 300), false);
    txtAutoCompressMDB = lineEdit(this, QStringLiteral("txtAutoCompressMDB"), Twips::rect(6600, 1890, 600, 315), QStringLiteral("0"));
    modGeneral::WrappedLabel(this, QStringLiteral("天"), Twips::rect(7250, 1920, 600, 300));
    chkEnableAutoCopyInQuery = checkBox(this, QStringLiteral("chkEnableAutoCopyInQuery"),
                                        QStringLiteral("启用查询窗口中列内容自动复制到内置剪贴板功能"), Twips::rect(300, 2300, 6200, 300), false);

    // Either check box triggers the update, but only the outgoing one, chkDefineTime(1), decides
    // whether the delay box is enabled.
    auto defineTime_Click = [this] { txtDelayMinutes->setEnabled(chkDefineTime[1]->isChecked()); };
    for (QCheckBox* c : chkDefineTime)
        connect(c, &QCheckBox::toggled, this, defineTime_Click);
    // Enabling follows the check boxes. The boxes start disabled to match their unchecked
    // defaults, and a Load that checks a box enables its number box through the toggle.
    connect(chkIntervalDate, &QCheckBox::toggled, txtIntervalDate, &QLineEdit::setEnabled);
    connect(chkAutoCompressMDB, &QCheckBox::toggled, txtAutoCompressMDB, &QLineEdit::setEnabled);
    txtIntervalDate->setEnabled(false);
    txtAutoCompressMDB->setEnabled(false);
}

// The boxes are tested in this order and the first failure names its field. Only the compaction
// interval must not be empty: an empty txtAutoCompressMDB fails, while empty delay and interval
// boxes pass.
bool OtherOptionsPage::validate(QString* message) const
{
    const struct {
        const QLineEdit* box;
        bool emptyOk;
        const char* what;
    } numbers[] = {
        {txtDelayMinutes, true, "发文时间后推的分钟数"},
        {txtIntervalDate, true, "收文与来文的间隔天数"},
        {txtAutoCompressMDB, false, "自动压缩数据库的间隔天数"},
    };
    for (const auto& n : numbers)
        if (!holdsWholeNumber(n.box, n.emptyOk)) {
            *message = QString::fromUtf8(n.what) + QStringLiteral("必须是整数！");
            return false;
        }
    return true;
}
