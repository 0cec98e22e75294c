/*
 * Rebuilds the class lists of the settings file from the records already stored, one kind of
 * record at a time. Choosing a kind fills List1 with the first-level positions and names read from
 * that kind's table, and the clerk corrects them and saves them. For incoming and outgoing
 * records, Refresh then fills List2 with the second-level names of the selected first-level entry,
 * and Build saves them. Drawings read both levels at once, so Build works without a Refresh.
 * Closing stores the digit count and, after any build, opens the settings window.
 */
#include "config/frmRepair.h"

#include <QFontMetrics>

#include "config/NumberingRules.h"
#include "config/RepairLists.h"
#include "config/frmOptions.h"

#include "core/ClassListNames.h"
#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Profile.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

using namespace modGeneral;

namespace {

// Both the registration and Windows::unload use this name, so the window can be closed from its
// own buttons.
const QString kRepairName = QStringLiteral("frmRepair");

// A window whose records could not be read when it opened is not shown: the clerk is told why.
const Windows::Registrar repairRegistrar(kRepairName, Windows::Kind::Child, []() -> QWidget* {
    auto* w = new frmRepair;
    if (w->LoadRefusal.isEmpty())
        return w;
    // The refusal is shown before the delete, because LoadRefusal belongs to the window being
    // deleted.
    Dialogs::msgBox(w->LoadRefusal, Dialogs::Style::Exclamation, QStringLiteral("错误"));
    delete w;
    return nullptr;
});

// What a list read that failed leaves undone.
const QString kRepairNotRead = QStringLiteral("记录未读取，配置文件未作更改");

// A shorthand for the many information boxes here. Only errors and warnings use Dialogs::msgBox
// directly.
void info(const QString& text, const QString& title, QWidget* parent)
{
    Dialogs::msgBox(text, Dialogs::Style::Information, title, parent);
}

}  // namespace

frmRepair::frmRepair()
{
    setObjectName(kRepairName);
    setWindowTitle(QStringLiteral("配置文件修复"));
    // All sizes and positions are written in twips and converted to pixels, so the layout keeps
    // its proportions on any screen.
    setFixedSize(Twips::toPixels(9600), Twips::toPixels(8400));

    auto* kinds = new QGroupBox(QStringLiteral("选择要生成分类名所依据的记录"), this);
    kinds->setGeometry(Twips::rect(150, 120, 2400, 1500));
    // The title is long for the narrow box: its font shrinks until it shows whole; the
    // choices inside keep the window's font.
    QFont titleFont = font();
    // The font shrinks 0.5 pt at a time and never goes below 6 pt. For example, a 9 pt title that
    // is still too wide at 8.5 is tried at 8.0, and so on. The margin kept inside the box is 180
    // twips.
    while (titleFont.pointSizeF() > 6 &&
           QFontMetrics(titleFont).horizontalAdvance(kinds->title()) > kinds->width() - Twips::toPixels(180))
        titleFont.setPointSizeF(titleFont.pointSizeF() - 0.5);
    kinds->setFont(titleFont);
    QFont choiceFont = font();
    choiceFont.setPointSizeF(choiceFont.pointSizeF());  // set outright, so the box's smaller font is not inherited
    const char* captions[] = {"收文记录", "发文记录", "图纸记录"};
    for (int i = 0; i < 3; ++i) {
        auto* o = new QRadioButton(QString::fromUtf8(captions[i]), kinds);
        o->setFont(choiceFont);
        o->setObjectName(QStringLiteral("optSort(%1)").arg(i));
        // Each choice sits 350 twips below the one before: at 300, 650 and 1000 twips.
        o->setGeometry(Twips::rect(200, 300 + i * 350, 2000, 300));
        optSort[static_cast<size_t>(i)] = o;
        // toggled fires for the choice turned off as well as for the one turned on. Only the one
        // turned on reloads, so a switch reads the lists once.
        connect(o, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optSort_Click(i);
        });
    }
    WrappedLabel(this, QStringLiteral("一级分类名称："), Twips::rect(2700, 120, 3000, 300));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(Twips::rect(2700, 420, 3000, 3600));
    WrappedLabel(this, QStringLiteral("二级分类名称："), Twips::rect(6300, 120, 3000, 300));
    List2 = new QListWidget(this);
    List2->setObjectName(QStringLiteral("List2"));
    List2->setGeometry(Twips::rect(6300, 420, 3000, 3600));
    // Rename, move up and remove act on the list clicked last. Before any click they do nothing.
    connect(List1, &QListWidget::itemClicked, this, [this] { ActiveRepairList = List1; });
    connect(List2, &QListWidget::itemClicked, this, [this] { ActiveRepairList = List2; });

    cmdRefresh = NamedButton(this, "cmdRefresh", QStringLiteral("刷  新"), Twips::rect(2700, 4100, 1400, 400));
    cmdBuild = NamedButton(this, "cmdBuild", QStringLiteral("生  成"), Twips::rect(6300, 4100, 1400, 400));
    // Build stays off until a kind is chosen; optSort_Click decides it from then on.
    cmdBuild->setEnabled(false);
    cmdRename = NamedButton(this, "cmdRename", QStringLiteral("重命名"), Twips::rect(150, 1800, 1400, 400));
    cmdMoveUp = NamedButton(this, "cmdMoveUp", QStringLiteral("上  移"), Twips::rect(150, 2300, 1400, 400));
    cmdRemove = NamedButton(this, "cmdRemove", QStringLiteral("移  除"), Twips::rect(150, 2800, 1400, 400));
    cmdSaveFirstType =
        NamedButton(this, "cmdSaveFirstType", QStringLiteral("保存一级分类名称"), Twips::rect(4200, 4100, 1900, 400));
    // The button is wired to cmdClose_Pressed, which calls cmdClose_Click only when a digit count
    // was typed.
    cmdClose = NamedButton(this, "cmdClose", QStringLiteral("关           闭"), Twips::rect(7800, 7550, 1500, 450));

    auto* digits = new QGroupBox(QStringLiteral("请根据从收文记录中提取的记录编号指定数字编号位数  该编号位数适用于所有记录"), this);
    digits->setGeometry(Twips::rect(150, 5750, 9150, 1000));
    WrappedLabel(digits, QStringLiteral("从右侧编号中分解数字编号位数"), Twips::rect(150, 400, 2700, 300));
    lblNO = WrappedLabel(digits, QStringLiteral("＃"), Twips::rect(2900, 400, 3500, 300));
    lblNO->setObjectName(QStringLiteral("lblNO"));
    WrappedLabel(digits, QStringLiteral("数字编号位数"), Twips::rect(6500, 400, 1300, 300));
    txtNoCount = new QLineEdit(digits);
    txtNoCount->setObjectName(QStringLiteral("txtNoCount"));
    txtNoCount->setAlignment(Qt::AlignCenter);
    txtNoCount->setGeometry(Twips::rect(7800, 370, 900, 315));
    WrappedLabel(this,
                 QStringLiteral("这些修复措施仅是一些有限度的修复不能保证所有信息的正确无误因此完成修复后必须重新进行系"
                                "统配置以求尽量恢复原始设置"),
                 Twips::rect(150, 6850, 7500, 600));
    WrappedLabel(
        this,
        QStringLiteral("修复过程首先根据已入库记录生成一级分类名称并显示在左侧列表中，请手工更正不正确的分类名称。要生"
                       "成二级分类必须从左侧列表中选择一个"
                       "一级类名，单击 刷新 "
                       "按钮，右侧列表中将显示从已入库记录中提取的该一级类的二级类名，请手工更正不正确项后，单击 生成 "
                       "按钮生成该一级类的二级类名。所有一级类名的二级类名均按此步骤进行。"),
        Twips::rect(150, 4600, 9150, 1000))
        ->setToolTip(QStringLiteral("列表分类名称中左侧数字系从数据记录中提取的原分类名称的顺序号（更改该顺序号有可能导"
                                    "致某些已入库记录无法正确归类），"
                                    "如果出现多个重复顺序号，请移除多余项，并根据该顺序号利用 上移 按钮重排列表项。"));

    connect(cmdSaveFirstType, &QPushButton::clicked, this, &frmRepair::cmdSaveFirstType_Click);
    connect(cmdRefresh, &QPushButton::clicked, this, &frmRepair::cmdRefresh_Click);
    connect(cmdBuild, &QPushButton::clicked, this, &frmRepair::cmdBuild_Click);
    connect(cmdMoveUp, &QPushButton::clicked, this, &frmRepair::cmdMoveUp_Click);
    connect(cmdRemove, &QPushButton::clicked, this, &frmRepair::cmdRemove_Click);
    connect(cmdRename, &QPushButton::clicked, this, &frmRepair::cmdRename_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmRepair::cmdClose_Pressed);

    // Form_Load runs inside the constructor, so LoadRefusal is already set when the registrar
    // checks it.
    Form_Load();
}

void frmRepair::Form_Load()
{
    FrameAndCenterChildForm(this, Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    FirstTypesSaved = false;
    ClassListBuilt = false;
    // Without drawings, the third choice is hidden and the other two move down 100 and 150 twips
    // (from 300 to 400 and from 650 to 800), spreading them over the box.
    if (!DrawingEnabled) {
        optSort[2]->hide();
        optSort[0]->move(optSort[0]->x(), optSort[0]->y() + Twips::toPixels(100));
        optSort[1]->move(optSort[1]->x(), optSort[1]->y() + Twips::toPixels(150));
    }
    // A sample that could not be read is no answer: the window does not open without it.
    Db::Error error;
    // One stored number from infile is shown as the sample from which the clerk reads the digit
    // count.
    const QVariant sample = Db::scalar(DbConnection(), QStringLiteral("SELECT inceptno FROM infile LIMIT 1"), {}, &error);
    // A failed read refuses the window. An empty table gives an invalid sample, and the label
    // keeps its ＃.
    if (error.isSet())
        LoadRefusal = DatabaseActionFailureText(error, QStringLiteral("配置文件修复窗口未打开"));
    else if (sample.isValid())
        lblNO->setText(sample.toString());
}

int frmRepair::kind() const
{
    // Returns the first checked choice; the options are radio buttons in one box, so at most one
    // is checked.
    for (int i = 0; i < 3; ++i)
        if (optSort[static_cast<size_t>(i)]->isChecked())
            return i;
    return -1;
}

bool frmRepair::fill(QListWidget* list, const QString& sql, const QVariantList& params)
{
    Db::Error error;
    const auto rows = Db::query(DbConnection(), sql, params, &error);
    if (!rows) {
        // Not an empty list: the records were not read.
        TellDatabaseFailure(error, kRepairNotRead, this);
        return false;
    }
    QStringList items;
    for (int r = 0; r < rows->recordCount(); ++r) {
        const QVariant position = rows->value(r, 0);
        // Column 0 is the position, and a NULL position becomes -1. Column 1 is the name. Only
        // these two columns go into an item's text, built by RepairLists::AddRow.
        RepairLists::AddRow(items, position.isNull() ? -1 : position.toInt(), rows->value(r, 1).toString());
    }
    // Items are added only after the query has succeeded, so a failed read leaves the list as the
    // caller cleared it.
    list->addItems(items);
    return true;
}

void frmRepair::optSort_Click(int index)
{
    // The index follows the order of the choices: 0 infile, 1 outfile, 2 drawing.
    static const char* const tables[] = {"infile", "outfile", "drawing"};
    RepairTable = QLatin1String(tables[index]);
    // A new kind must have its first level saved again before Refresh, and List2 belongs to no
    // type yet.
    FirstTypesSaved = false;
    List2Type = -1;
    List1->clear();
    List2->clear();
    const QString table = Db::quote(RepairTable);
    // Lists that could not be read are neither saved nor built from: the first failed read ends
    // the choice, so another program's lock is waited for once.
    cmdSaveFirstType->setEnabled(true);
    const auto unread = [this] {
        List1->clear();
        List2->clear();
        cmdSaveFirstType->setEnabled(false);
        cmdRefresh->setEnabled(false);
        cmdBuild->setEnabled(false);
    };
    // Drawings take the first level from drawinglocation and the second from specialist in the
    // same table. Both lists fill now, so Refresh is off and Build is on.
    if (index == 2) {
        cmdRefresh->setEnabled(false);
        cmdBuild->setEnabled(true);
        if (!fill(List1, QStringLiteral("SELECT DISTINCT firsttypeindex, drawinglocation, localyear FROM ") + table +
                             QStringLiteral(" ORDER BY firsttypeindex")) ||
            !fill(List2, QStringLiteral("SELECT DISTINCT secondtypeindex, specialist, localyear FROM ") + table +
                             QStringLiteral(" ORDER BY secondtypeindex")))
            return unread();
        // With both lists empty there is nothing to save.
        if (List1->count() == 0 && List2->count() == 0)
            cmdSaveFirstType->setEnabled(false);
        return;
    }
    // Incoming and outgoing records fill only the first level here. Their second levels come one
    // type at a time through Refresh.
    cmdRefresh->setEnabled(true);
    cmdBuild->setEnabled(false);
    if (!fill(List1, QStringLiteral("SELECT DISTINCT firsttypeindex, filetype, localyear FROM ") + table +
                         QStringLiteral(" ORDER BY firsttypeindex")))
        return unread();
    Db::Error error;
    // The row count tells "no records" apart from an empty list. A count of 0 warns the clerk and
    // leaves Save off.
    const QVariant count = Db::scalar(DbConnection(), QStringLiteral("SELECT count(*) FROM ") + table, {}, &error);
    if (error.isSet()) {
        TellDatabaseFailure(error, kRepairNotRead, this);
        return unread();
    }
    if (count.toInt() == 0) {
        info(QStringLiteral("库中找不到记录，无法修复！\r请通过 系统设置 功能配置系统！"), QStringLiteral("提示"),
             this);
        cmdSaveFirstType->setEnabled(false);
    }
}

bool frmRepair::joined(QListWidget* list, QString* names)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    // JoinOrderedListItems sets outOfOrder to 0 or more when the items' leading numbers are not in
    // order. Nothing is then saved until the clerk moves items with 上移.
    int outOfOrder = -1;
    *names = RepairLists::JoinOrderedListItems(items, &outOfOrder);
    if (outOfOrder >= 0) {
        info(QStringLiteral("请按列表项的前导数字进行顺序调整！"), QStringLiteral("错误"), this);
        return false;
    }
    // An empty list gives false, as an out-of-order one does. Callers also test names, so an empty
    // join is never written.
    return !names->isEmpty() || list->count() > 0;
}

void frmRepair::cmdSaveFirstType_Click()
{
    const int k = kind();
    // Nothing is saved when no kind is chosen, or when the lists of the chosen kind could not be
    // read or the table has no records.
    if (k < 0 || !cmdSaveFirstType->isEnabled())
        return;
    QString names;
    if (!joined(List1, &names) || names.isEmpty())
        return;
    const QString path = SettingsPath();
    bool readable = true;
    // The file is read whole and rewritten whole, so only the keys set below change.
    IniDocument ini = IniDocument::load(path, &readable);
    if (!readable) {
        Dialogs::msgBox(SettingsUnreadText(QStringLiteral("一级类名未保存")), Dialogs::Style::Exclamation,
                        QStringLiteral("错误"), this);
        return;
    }
    static const char* const words[] = {"收文", "发文", "图纸"};
    if (k == 2) {
        // The first level of drawings goes under Drawing/DrawingLocal, and no count is written for
        // it.
        SetChunkedValue(ini, QStringLiteral("Drawing"), QStringLiteral("DrawingLocal"), names);
    } else {
        // Incoming records use InceptType and outgoing records use IssueType. The count is the
        // number of items in List1; for example, 5 items write "5" to InceptTypeCount.
        const QString listKey = k == 0 ? QStringLiteral("InceptType") : QStringLiteral("IssueType");
        const QString count = QString::number(List1->count());
        SetChunkedValue(ini, QStringLiteral("FileType"), listKey, names);
        SetChunkedValue(ini, QStringLiteral("FileType"), listKey + QStringLiteral("Count"), count);
        // The plain count is what the class lists and the login read.
        SetIniValue(ini, QStringLiteral("FileType"), listKey + QStringLiteral("Count"), count);
    }
    // The type counts and the stamp the login compares with them are written together.
    if (const SettingsSave saved = SaveSettingsWithStamp(ini); !saved) {
        Dialogs::msgBox(saved.text(QStringLiteral("一级类名未保存")), Dialogs::Style::Exclamation,
                        QStringLiteral("错误"), this);
        return;
    }
    info(QString::fromUtf8(words[k]) + QStringLiteral("一级类名已保存！"), QStringLiteral("提示"), this);
    // Set only after a successful save: Refresh refuses until then.
    FirstTypesSaved = true;
}

void frmRepair::cmdRefresh_Click()
{
    if (!FirstTypesSaved) {
        info(QStringLiteral("请首先保存一级分类名！"), QStringLiteral("提示"), this);
        return;
    }
    List2->clear();
    List2Type = -1;
    QListWidgetItem* selected = List1->currentItem();
    // After a rename the current item can remain while unselected; Refresh then clears List2 and
    // does nothing more.
    if (!selected || !selected->isSelected())
        return;
    // The row is the first-level position. Build later saves under it; for example, row 3 of
    // incoming records goes to FileClass/In-3.
    const int t = List1->row(selected);
    // An entry marked unknown is not queried. List2 stays empty and List2Type stays -1, so Build
    // stays off.
    if (!selected->text().contains(RepairLists::kUnknown)) {
        // The name taken from the item's text is matched against filetype to find that type's
        // classes.
        const QString name = RepairLists::NameOf(selected->text(), t).trimmed();
        if (!fill(List2,
                  QStringLiteral("SELECT DISTINCT secondtypeindex, fileclass, filetype FROM ") + Db::quote(RepairTable) +
                      // By position, as the first level: ordered by name, perfect records would come out of order.
                      QStringLiteral(" WHERE filetype = ? ORDER BY secondtypeindex, fileclass"),
                  {name})) {
            cmdBuild->setEnabled(false);
            return;
        }
        List2Type = t;
    }
    // Build turns on only when rows came back.
    cmdBuild->setEnabled(List2->count() > 0);
}

bool frmRepair::saveList(const QString& section, const QString& key, const QString& names)
{
    // A file that could not be read is not one without settings: it is never rewritten from nothing.
    bool readable = true;
    IniDocument ini = IniDocument::load(SettingsPath(), &readable);
    if (!readable) {
        Dialogs::msgBox(SettingsUnreadText(QStringLiteral("二级类名未保存")), Dialogs::Style::Exclamation,
                        QStringLiteral("错误"), this);
        return false;
    }
    SetChunkedValue(ini, section, key, names);
    if (const SettingsSave saved = SaveSettingsWithStamp(ini); !saved) {
        Dialogs::msgBox(saved.text(QStringLiteral("二级类名未保存")), Dialogs::Style::Exclamation,
                        QStringLiteral("错误"), this);
        return false;
    }
    return true;
}

void frmRepair::cmdBuild_Click()
{
    const int k = kind();
    if (k < 0)
        return;
    QString names;
    // Drawings keep their second level as one list for every location, under
    // Drawing/DrawingSpecialist.
    const bool ok = joined(List2, &names);
    if (k == 2) {
        if (ok && !names.isEmpty() &&
            !saveList(QStringLiteral("Drawing"), QStringLiteral("DrawingSpecialist"), names))
            return;
        List2->clear();
        ClassListBuilt = true;
        return;
    }
    // The classes belong to the type the list was filled for.
    if (List2Type < 0)
        return;
    // Incoming records use the key In-<position> and outgoing records use Out-<position>. For
    // example, outgoing records filled for position 2 save to FileClass/Out-2.
    if (ok && !names.isEmpty()) {
        if (!saveList(QStringLiteral("FileClass"),
                      (k == 0 ? QStringLiteral("In-") : QStringLiteral("Out-")) + QString::number(List2Type), names))
            return;
        // List2 is cleared and Build turned off after a save, so the same names cannot be saved
        // again under another type without a new Refresh.
        List2->clear();
        List2Type = -1;
        cmdBuild->setEnabled(false);
    }
    ClassListBuilt = true;
}

void frmRepair::cmdMoveUp_Click()
{
    if (!ActiveRepairList)
        return;
    QListWidgetItem* current = ActiveRepairList->currentItem();
    // p is -1 when nothing is selected and 0 for the top item; neither can move up.
    const int p = current && current->isSelected() ? ActiveRepairList->row(current) : -1;
    if (p <= 0)
        return;
    // The item is taken out and put back one row higher, and it stays current, so repeated clicks
    // keep moving it. For example, row 3 goes to row 2.
    QListWidgetItem* item = ActiveRepairList->takeItem(p);
    ActiveRepairList->insertItem(p - 1, item);
    ActiveRepairList->setCurrentRow(p - 1);
}

void frmRepair::cmdRemove_Click()
{
    if (!ActiveRepairList)
        return;
    QListWidgetItem* current = ActiveRepairList->currentItem();
    // takeItem hands the item over to the caller, so it is deleted here.
    if (current && current->isSelected())
        delete ActiveRepairList->takeItem(ActiveRepairList->row(current));
}

void frmRepair::cmdRename_Click()
{
    if (!ActiveRepairList)
        return;
    QListWidgetItem* current = ActiveRepairList->currentItem();
    if (!current || !current->isSelected())
        return;
    const QString answer = Dialogs::inputBox(QStringLiteral("请输入重命名后的字符串："), QStringLiteral("重命名") + current->text(),
                                             current->text(), this);
    // An empty answer leaves the item as it was.
    if (answer.isEmpty())
        return;
    QString message;
    // The names go into comma lists in the settings file, so the same rule applies here as in the
    // settings window.
    if (!ClassLists::IsStorableName(answer, &message)) {
        info(message, QStringLiteral("提示"), this);
        return;
    }
    current->setText(answer);
    // The selection is cleared, so the next button click needs a fresh choice of item.
    ActiveRepairList->clearSelection();
    ActiveRepairList->setCurrentRow(-1);
}

void frmRepair::cmdClose_Click()
{
    if (txtNoCount->text().isEmpty()) {
        Dialogs::msgBox(QStringLiteral("必须指定适用于所有记录的数字编号位数！ "), Dialogs::Style::Exclamation, QStringLiteral("警告"), this);
        txtNoCount->setFocus();
        return;
    }
    // A count that DigitCount does not accept is cleared, so the clerk types it again.
    if (NumberingRules::DigitCount(txtNoCount->text()) < 0) {
        Dialogs::msgBox(QStringLiteral("必须指定适用于所有记录的数字编号位数，请输入合适数字！  "), Dialogs::Style::Exclamation,
                        QStringLiteral("警告"), this);
        txtNoCount->clear();
        txtNoCount->setFocus();
        return;
    }
    // The trimmed count is stored at No-Rule/NoDigitsCount. A failed write keeps the window open
    // with the file layer's reason.
    if (!WriteIni(QStringLiteral("No-Rule"), QStringLiteral("NoDigitsCount"), txtNoCount->text().trimmed())) {
        Dialogs::msgBox(Files::lastFailureText(QStringLiteral("编号位数未保存")), Dialogs::Style::Exclamation,
                        QStringLiteral("错误"), this);
        return;
    }
    // Only a build changes the class lists, so only a build sends the clerk on to the settings
    // window.
    if (ClassListBuilt)
        handOverToSettings();
    Windows::unload(kRepairName);
}

void frmRepair::cmdClose_Pressed()
{
    // A count made of spaces counts as none: the window closes without storing it.
    if (!txtNoCount->text().trimmed().isEmpty()) {
        cmdClose_Click();
        return;
    }
    if (ClassListBuilt)
        handOverToSettings();
    Windows::unload(kRepairName);
}

void frmRepair::handOverToSettings()
{
    info(QStringLiteral("您必须通过 系统－系统设置 菜单重新配置系统来设定  \r系统正常运行所必须的其他参数！"),
         QStringLiteral("提示"), this);
    // ConfigRepaired is set before the settings window opens, and that window still asks for the
    // special-operation password on its default page.
    ConfigRepaired = true;
    frmOptions::OpenWithPassword();
}
