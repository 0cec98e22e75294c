#include "registers/drawing/frmDrawing.h"

#include "registers/common/TextValues.h"
#include "registers/common/window/RecordControls.h"
#include "registers/drawing/DrawingRecords.h"
#include "registers/drawing/DrawingTree.h"
#include "registers/drawing/rptInceptDrawing_2.h"

#include "core/ClassListNames.h"
#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "core/modResizeForm.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Profile.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

using namespace modGeneral;
using DrawingIssueRows::IssueRow;

namespace {

// The other register windows close before this one is made (their unsaved typing asked about).
// A window whose categories could not be read from the settings does not open either.
const Windows::Registrar drawingRegistrar(QStringLiteral("frmDrawing"), Windows::Kind::Child, []() -> QWidget* {
    if (!RecordWindowBase::closeOtherRecordWindows(frmDrawing::drawingKind()))
        return nullptr;
    auto* window = new frmDrawing;
    if (const QString unread = window->settingsUnreadAtLoad(); !unread.isEmpty()) {
        Dialogs::msgBox(unread, Dialogs::Style::Exclamation, QStringLiteral("错误"));
        delete window;
        return nullptr;
    }
    return RecordWindowBase::shownWhenRead(window);
});

// Appends the non-empty elements of a comma list; each entry keeps its position in the list,
// which is what a record stores (an empty element has a tree category but no entry).
void FillComboFromList(const QString& listText, QComboBox* combo)
{
    const QStringList items = TextValues::splitList(listText);
    for (int i = 0; i < items.size(); ++i)
        if (!items[i].isEmpty())
            combo->addItem(items[i], i);
}

// The configured list position of the entry chosen in a list combo; -1 when the text was typed.
int ConfiguredPosition(const QComboBox* combo)
{
    const int index = RecordControls::listPosition(combo);
    return index >= 0 && index < combo->count() ? combo->itemData(index).toInt() : -1;
}

}  // namespace

RecordWindowBase::Kind frmDrawing::drawingKind()
{
    Kind k;
    k.windowName = QStringLiteral("frmDrawing");
    k.reg = &DrawingRegister();
    k.nameColumn = QStringLiteral("drawingname");
    k.fieldCount = 13;
    k.numberField = 9;     // the requisition number: the number-taken test's number
    k.nameField = 1;
    k.thirdKeyField = 2;   // version
    k.modifyTab = -1;      // the modify command keeps the shown tab
    k.modifyEnablesRemoveLink = false;
    k.templateKind = 3;
    k.wordTemplateKey = QStringLiteral("Draw_T");
    k.wordFieldFile = QStringLiteral("drw_W.fmt");
    k.wordFieldSection = QStringLiteral("drawing");
    k.otherRecordWindows = {QStringLiteral("frmInfile"), QStringLiteral("frmOutfile")};
    k.requiredFields = {0, 1, 2, 3, 4, 5};
    k.linkedFiles = false;  // lvw holds the issue rows
    k.firstTabOnNewRecord = false;
    k.otherStylesPrintLayout = true;  // every style but the two templates prints the notice
    return k;
}

frmDrawing::frmDrawing(QWidget* parent) : RecordWindowBase(drawingKind(), parent)
{
    setWindowTitle(QStringLiteral("图纸收发"));
    layoutControls();
    setUpTabOrder();
    Form_Load();
}

frmDrawing::~frmDrawing() = default;

// ---- load ----

void frmDrawing::Form_Load()
{
    unloadOtherRecordWindows();
    ModifyMode = false;
    optLoadStyle_Click();
    // The records or the settings could not be read: the window is not shown (its factory).
    if (unreadAtLoad() || !m_settingsUnreadAtLoad.isEmpty())
        return;
    NewDrawingRecord();
    FillComboFromList(ReadChunkedIni(QStringLiteral("Drawing"), QStringLiteral("InceptDrawingUnit")), cobUnitName);
    FillComboFromList(ReadChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingLocal")), cobLocal);
    FillComboFromList(ReadChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingSpecialist")), cobSpecialist);
    // Filling an empty combo chooses its first entry; a new record starts with none.
    for (QComboBox* c : {cobUnitName, cobLocal, cobSpecialist})
        RecordControls::setTypedText(c, QString());

    lvw->clear();
    sizeIssueColumns();
    lvw->setToolTip(QString());
    lvw->setAllColumnsShowFocus(true);
    lvw->setSelectionBehavior(QAbstractItemView::SelectRows);
    SSTab1->setCurrentIndex(0);
    cmdPrint->setEnabled(false);
    modResizeForm::FitFormToScreen(this);
}

// ---- tree ----

void frmDrawing::showStoredCount()
{
    Frame4->setTitle(QStringLiteral("图纸在库记录总数 ") + QString::number(StoredDrawingCount) + QStringLiteral(" 条"));
}

void frmDrawing::optLoadStyle_Click()
{
    const bool byJob = optLoadStyle[0]->isChecked();
    const QString list =
        ReadChunkedIni(QStringLiteral("Drawing"), byJob ? QStringLiteral("DrawingLocal") : QStringLiteral("DrawingSpecialist"));
    const DrawingTree::LoadResult r = DrawingTree::LoadDrawingTree(TreeView1, list, byJob);
    switch (r.outcome) {
    case DrawingTree::LoadResult::NoCategories:
        // Lists that could not be read from the settings are not lists to add: the read is told
        // by its cause. The load of the window stops (its factory says why); a shown window says
        // it at once.
        if (const QString unread = Profile::readFailureText(
                SettingsPath(), isVisible() ? QStringLiteral("记录树未能刷新，其中暂不显示记录")
                                            : kind().reg->windowCaption + QStringLiteral("窗口未打开"));
            !unread.isEmpty()) {
            if (isVisible())
                Dialogs::msgBox(unread, Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
            else
                m_settingsUnreadAtLoad = unread;
            return;
        }
        Dialogs::msgBox(
            QStringLiteral(
                "初始化节点失败，不能加载记录到树视图！  \r建议在 系统设置 的“分类设置”中为图纸类添加工号和专业！  "),
            Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
        return;
    case DrawingTree::LoadResult::Failed:
        // Another program's lock: no tree without its records. The load of the window stops
        // (its factory says why); a shown window says it at once.
        if (r.error.held) {
            noteUnreadAtLoad(r.error);
            if (isVisible())
                ToldDatabaseHeld(r.error, QStringLiteral("记录树未能刷新，其中暂不显示记录"), this);
            return;
        }
        if (r.missingTable)
            Dialogs::msgBox(QStringLiteral("数据库尚未更新，找不到记录入口！") + Blanks(6), Dialogs::Style::Information,
                            QStringLiteral("错误"), this);
        else
            TellDatabaseFailure(r.error, QStringLiteral("记录树未能刷新，其中暂不显示记录"), this);
        return;
    case DrawingTree::LoadResult::NoRows:
        Dialogs::msgBox(QStringLiteral("尚无记录在库！"), Dialogs::Style::Information, QStringLiteral("提示"), this);
        return;
    case DrawingTree::LoadResult::Loaded:
        break;
    }
    StoredDrawingCount = r.rowCount;
    showStoredCount();
    if (r.missingCategory)
        Dialogs::msgBox(QStringLiteral("配置文件某些键值被删除，部分记录无法加载到树视图！"), Dialogs::Style::Information,
                        QStringLiteral("错误"), this);
}

void frmDrawing::TreeView1_Expand(QTreeWidgetItem* node)
{
    Db::Error error;
    if (DrawingTree::PopulateCategory(node, optLoadStyle[0]->isChecked(), &error))
        return;
    // Closed again: an open category without its drawings would look empty.
    node->setExpanded(false);
    TellDatabaseFailure(error, QStringLiteral("该类的记录暂未显示"), this);
}

void frmDrawing::TreeView1_NodeClick(QTreeWidgetItem* item)
{
    if (!DrawingTree::IsLeaf(item))
        return;  // a category
    // The leaf carries its record's keys as stored, whatever its text holds.
    const QString name = item->data(0, DrawingTree::NameRole).toString();
    const QString number = item->data(0, DrawingTree::NumberRole).toString();
    const QString requisition = item->data(0, DrawingTree::RequisitionRole).toString();
    const QString question = QStringLiteral("确定查看通知单号“") + requisition + QStringLiteral("”图号为“") + number +
                             QStringLiteral("”名为“") + name + QStringLiteral("”的记录？") +
                             dropNote(QStringLiteral("调入该记录"));
    if (Dialogs::askYes(question, Dialogs::Style::QuestionYesNo, QStringLiteral("提示"), this))
        ViewDrawingRecord(name, number, requisition);
}

// ---- new record ----

void frmDrawing::NewDrawingRecord()
{
    enterNewMode();
    for (QComboBox* c : {cobLocal, cobSpecialist}) {
        RecordControls::setLocked(c, false);
        RecordControls::setTypedText(c, QString());
    }
    for (QLineEdit* e : std::as_const(txtInput))
        e->clear();
    rtbSignedContent->clear();
    rtbCancel->clear();
    rtbCallback->clear();
    RecordControls::setLocked(rtbCallback, false);
    setIssueEditorLocked(false);
    for (QLineEdit* e : txtRecieve)
        e->clear();
    RecordControls::setTypedText(cobUnitName, QString());
    showIssueRows({});
    // Defaults of a new record.
    txtInput[2]->setText(QStringLiteral("第 1 版"));
    txtInput[0]->setText(QStringLiteral("1"));
    txtInput[4]->setText(QStringLiteral("1"));
    txtInput[5]->setText(today());
    txtInput[7]->setText(ReadIni(QStringLiteral("Login"), QStringLiteral("UserName")));
    finishNewRecord();
}

// ---- requisition number and entry fields ----

void frmDrawing::cobSpecialist_Click()
{
    const QString job = cobLocal->currentText();
    const QString specialist = cobSpecialist->currentText();
    if (!job.isEmpty() && !specialist.isEmpty())
        txtInput[1]->setText(job + specialist + QStringLiteral("施工图"));
    proposeRequisitionNo();
}

bool frmDrawing::proposeRequisitionNo()
{
    Db::Error error;
    const QString number = DrawingRecords::NextRequisitionNo(&error);
    if (error.isSet()) {
        TellDatabaseFailure(error, QStringLiteral("未能生成入库编号"), this);
        return false;
    }
    txtInput[9]->setText(number);
    return true;
}

bool frmDrawing::checkTypedEntry(QComboBox* combo, const QString& caption)
{
    if (ConfiguredPosition(combo) >= 0)
        return true;
    const QString text = combo->currentText().trimmed();
    QString message;
    if (text.isEmpty())
        message = QStringLiteral("缺少") + caption + QStringLiteral("，无法保存记录！") + Blanks(6);
    else if (!ClassLists::IsStorableName(text, &message))
        message = caption + QStringLiteral("“") + text + QStringLiteral("”不能加入列表：") + message;
    if (message.isEmpty())
        return true;
    Dialogs::msgBox(message, Dialogs::Style::Information, QStringLiteral("提示"), this);
    fieldWatch()->sendFocusBack(combo);
    return false;
}

bool frmDrawing::joinTypedEntry(QComboBox* combo, const QString& key, const QString& caption, bool groupsTree)
{
    if (ConfiguredPosition(combo) >= 0)
        return true;
    const QString text = combo->currentText().trimmed();
    QStringList items = TextValues::splitList(ReadChunkedIni(QStringLiteral("Drawing"), key));
    int position = -1;
    for (int i = 0; i < items.size() && position < 0; ++i)
        if (items[i].trimmed() == text)
            position = i;
    if (position < 0) {
        // A new element at the list's end: the stored positions of the others stay.
        position = static_cast<int>(items.size());
        items << text;
        // A drawing stored with a position its list does not hold would be found in no category.
        if (!WriteChunkedIni(QStringLiteral("Drawing"), key, items.join(u','))) {
            Dialogs::msgBox(Files::lastFailureText(caption + QStringLiteral("“") + text +
                                                   QStringLiteral("”未加入列表，记录未保存")),
                            Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
            return false;
        }
        if (groupsTree && TreeView1->topLevelItemCount() == position) {
            auto* category = new QTreeWidgetItem(QStringList{text});
            category->setData(0, DrawingTree::KeyRole, DrawingTree::CategoryKey(position));
            category->setData(0, DrawingTree::ImageRole, 1);
            category->setIcon(0, DrawingTree::Image(1));
            TreeView1->addTopLevelItem(category);
        }
    }
    int entry = combo->findData(position);
    if (entry < 0) {
        combo->addItem(text, position);
        entry = combo->count() - 1;
    }
    // Chosen as from the list (the index changes, so the choice is noted), without the list's
    // handler, which would propose a new name and number.
    combo->setCurrentIndex(-1);
    combo->setCurrentIndex(entry);
    return true;
}

void frmDrawing::onFieldLostFocus(int index)
{
    if (index != 9)
        return;
    if (ModifyMode) {
        // In a modified record the requisition number can be corrected once.
        RecordControls::setLocked(txtInput[9], true);
        return;
    }
    const QString number = txtInput[9]->text().trimmed();
    if (!number.isEmpty())
        numberTaken(number);  // shows its own message; the field keeps its text
}

void frmDrawing::onModifyStarted()
{
    // The base has unlocked the entry fields and three of the notes, and set the mode.
    RecordControls::setLocked(cobSpecialist, true);
    RecordControls::setLocked(cobLocal, true);
    setIssueEditorLocked(false);
    RecordControls::setLocked(rtbCallback, false);
    cmdRemove->setEnabled(true);
    OldDrawingName = txtInput[1]->text().trimmed();
    OldDrawingNo = txtInput[3]->text().trimmed();
    OldDrawingVer = txtInput[2]->text().trimmed();
}

// ---- the record as a row ----

QString frmDrawing::recordYear() const
{
    const QDateTime received = RecordControls::parseFieldDate(txtInput[5]->text());
    return received.isValid() ? received.toString(QStringLiteral("yyyy")) : QString();
}

RecordStore::Row frmDrawing::recordRow(RowUse, const QString& year, const QString&)
{
    const DrawingIssueRows::StoredColumns issued = DrawingIssueRows::Join(issueRows());
    // A stored record on screen (viewed or modified) keeps the positions it was stored with.
    const bool stored = viewedRowId() >= 0;
    const int local = stored ? numberOrMinusOne(txtLocalIndex->text()) : ConfiguredPosition(cobLocal);
    const int specialist = stored ? numberOrMinusOne(txtSpecialistIndex->text()) : ConfiguredPosition(cobSpecialist);
    const QDateTime received = RecordControls::parseFieldDate(txtInput[5]->text());
    return {
        {QStringLiteral("specialist"), cobSpecialist->currentText()},
        {QStringLiteral("drawinglocation"), cobLocal->currentText()},
        {QStringLiteral("drawingno"), txtInput[3]->text()},
        {QStringLiteral("drawingname"), txtInput[1]->text()},
        {QStringLiteral("drawingver"), txtInput[2]->text()},
        {QStringLiteral("incopy"), txtInput[0]->text()},
        {QStringLiteral("inpages"), txtInput[4]->text()},
        {QStringLiteral("indate"), received.isValid() ? QVariant(Db::dateText(received)) : QVariant()},
        {QStringLiteral("drawingfrom"), txtInput[6]->text()},
        {QStringLiteral("inceptunit"), issued.unit},
        {QStringLiteral("inceptcopy"), issued.copies},
        {QStringLiteral("inceptpages"), issued.pages},
        {QStringLiteral("inceptdate"), issued.date},
        {QStringLiteral("inceptman"), issued.receiver},
        {QStringLiteral("inceptbrief"), issued.numbers},
        {QStringLiteral("signman"), txtInput[7]->text()},
        {QStringLiteral("cancellationinfo"), rtbCancel->toPlainText()},
        {QStringLiteral("localyear"), year},
        {QStringLiteral("requisitionno"), txtInput[9]->text()},
        {QStringLiteral("originalrequisitionno"), txtInput[10]->text()},
        {QStringLiteral("issueman"), txtInput[11]->text()},
        {QStringLiteral("firsttypeindex"), local},
        {QStringLiteral("secondtypeindex"), specialist},
        {QStringLiteral("briefinfo"), rtbBrief->toPlainText()},
        {QStringLiteral("callbackinfo"), rtbCallback->toPlainText()},
        {QStringLiteral("signedby"), txtInput[8]->text()},
        {QStringLiteral("signeddate"), txtInput[12]->text()},
        {QStringLiteral("signedcontent"), rtbSignedContent->toPlainText()},
    };
}

bool frmDrawing::BuildDrawingSql()
{
    const QString year = recordYear();
    if (year.isEmpty()) {
        Dialogs::msgBox(QStringLiteral("日期格式无效！") + Blanks(4), Dialogs::Style::Information,
                        QStringLiteral("提示"), this);
        txtInput[5]->setSelection(0, static_cast<int>(txtInput[5]->text().size()));
        return false;
    }
    PendingDrawingRow = recordRow(RowUse::Store, year, QString());
    return true;
}

// ---- save ----

void frmDrawing::SaveDrawingRecord()
{
    const auto saveFailure = [this](const Db::Error& e) {
        Dialogs::msgBox(QStringLiteral("错误：") + QString::number(e.number) +
                            QStringLiteral("。无法保存记录，原始记录可能已被删除，请重新登记。") + Blanks(4) + u'\r' +
                            e.description,
                        Dialogs::Style::Information, QStringLiteral("错误"), this);
    };
    // 1. Required fields; blanks count as filled. The clerk is taken to the first one missing.
    if (const int missing = firstMissingField(); missing >= 0) {
        Dialogs::msgBox(QStringLiteral("缺少关键信息，无法保存记录！") + Blanks(6), Dialogs::Style::Information,
                        QStringLiteral("提示"), this);
        focusMissingField(missing);
        return;
    }
    // A typed job number or specialist joins its list, so the drawing has its place in the tree.
    if (!checkTypedEntry(cobLocal, QStringLiteral("工号")) || !checkTypedEntry(cobSpecialist, QStringLiteral("专业")))
        return;
    // A new drawing always gets its requisition number (made when the specialist is chosen from
    // the list; a typed one made none).
    if (!ModifyMode && txtInput[9]->text().trimmed().isEmpty() && !proposeRequisitionNo())
        return;
    // The requisition number must be free; a modified record's own row does not count.
    const QString requisition = txtInput[9]->text().trimmed();
    Db::Error taken;
    if (!requisition.isEmpty() && (numberTaken(requisition, &taken) || ToldDatabaseHeld(taken, kNotSavedKept, this)))
        return;
    // 2. The row.
    if (!ModifyMode &&
        (!joinTypedEntry(cobLocal, QStringLiteral("DrawingLocal"), QStringLiteral("工号"), optLoadStyle[0]->isChecked()) ||
         !joinTypedEntry(cobSpecialist, QStringLiteral("DrawingSpecialist"), QStringLiteral("专业"),
                         !optLoadStyle[0]->isChecked())))
        return;
    if (!BuildDrawingSql())
        return;
    // 3., 4. A new row, or the viewed row replaced in one transaction: the old one stays when
    // the new one cannot be stored, and nothing changes when the viewed row no longer holds the
    // drawing that was modified.
    const bool modify = ModifyMode && viewedRowId() >= 0;
    Db::Error error;
    qint64 rowid = -1;
    bool stored = false;
    if (modify) {
        const RecordStore::Row keys{{QStringLiteral("drawingname"), OldDrawingName},
                                    {QStringLiteral("drawingno"), OldDrawingNo},
                                    {QStringLiteral("drawingver"), OldDrawingVer}};
        const RecordStore::Replaced replaced = RecordStore::replaceKeyedRow(
            DbConnection(), QStringLiteral("drawing"), viewedRowId(), keys, PendingDrawingRow, &rowid, &error);
        if (replaced == RecordStore::Replaced::RowChanged) {
            rowChangedUnderModify();
            return;
        }
        stored = replaced == RecordStore::Replaced::Done;
    } else {
        stored = RecordStore::insertRow(DbConnection(), QStringLiteral("drawing"), PendingDrawingRow, &rowid, &error);
    }
    if (!stored) {
        if (!ToldDatabaseHeld(error, kNotSavedKept, this) && !reportedDiskFailure(error))
            saveFailure(error);
        return;
    }
    // 5. The tree.
    if (modify) {
        TreeView1->clear();
        optLoadStyle_Click();
    } else {
        ++StoredDrawingCount;
        showStoredCount();
        const int position = optLoadStyle[0]->isChecked() ? ConfiguredPosition(cobLocal) : ConfiguredPosition(cobSpecialist);
        if (QTreeWidgetItem* category = DrawingTree::Category(TreeView1, position)) {
            QTreeWidgetItem* leaf = nullptr;
            if (DrawingTree::IsPending(category)) {
                // A category not read yet reads its leaves as it opens, the new one among them.
                category->setExpanded(true);
                leaf = DrawingTree::Leaf(category, rowid);
            } else {
                leaf = DrawingTree::MakeLeaf(rowid, txtInput[1]->text(), txtInput[3]->text(), txtInput[9]->text(), false);
                category->addChild(leaf);
                category->setExpanded(true);
            }
            if (leaf) {
                // The new leaf shows the requisition number trimmed; its keys stay as stored.
                leaf->setText(0, DrawingTree::LeafText(txtInput[1]->text(), txtInput[9]->text().trimmed(), txtInput[3]->text()));
                // The column has widened with the new leaves: the sideways scroll bar that may
                // bring is placed before the leaf is scrolled into the height that is left (the
                // view would place it on its next turn, over the leaf).
                TreeView1->doItemsLayout();
                TreeView1->scrollToItem(leaf);
            }
        }
    }
    // 6. The notice, or the next record.
    Db::Error pending;
    if (ReadIni(QStringLiteral("Report"), QStringLiteral("alwaysprintlabel")).toLower() == QLatin1String("true") &&
        Dialogs::askYes(QStringLiteral("记录已成功保存！\r是否打印图纸签发通知单？") + Blanks(14) + u'\r',
                        Dialogs::Style::QuestionYesNo, QStringLiteral("打印"), this)) {
        const bool labelled = copyLabel(PendingDrawingRow, &pending);
        NewDrawingRecord();
        if (labelled)
            runPrintCommand();
    } else {
        NewDrawingRecord();
    }
    // 7., 8. The record is stored: a notice that could not be copied is told as such.
    ModifyMode = false;
    if (pending.isSet())
        tellLabelNotCopied(pending);
}

// ---- view ----

void frmDrawing::cmdRefresh_Click()
{
    if (!mayDropRecord(QStringLiteral("调入查询到的记录")))
        return;
    ViewDrawingRecord(QueryRecordName, QueryRecordNo, QueryRequisitionNo);
}

void frmDrawing::viewRecord(const QString& name, const QString& number)
{
    // Only the query jump reaches the base's view hook; it carries the requisition number too.
    ViewDrawingRecord(name, number, QueryRequisitionNo);
}

void frmDrawing::rebuildTree()
{
    TreeView1->clear();
    optLoadStyle_Click();
}

void frmDrawing::showStoredRow(const Db::Recordset& rs)
{
    ViewDrawingRecord(rs.text(0, QStringLiteral("drawingname")), rs.text(0, QStringLiteral("drawingno")),
                      rs.text(0, QStringLiteral("requisitionno")));
}

void frmDrawing::ViewDrawingRecord(const QString& drawingName, const QString& drawingNo, const QString& requisitionNo)
{
    // 1.–3.
    showIssueRows({});
    Db::Error error;
    const auto rs = DrawingRecords::FindDrawing(drawingName, drawingNo, requisitionNo, &error);
    // A record that could not be read is told by its cause, not taken for a damaged one.
    if (!rs) {
        TellDatabaseFailure(error, QStringLiteral("该记录未能显示"), this);
        return;
    }
    if (rs->isEmpty()) {
        Dialogs::msgBox(QStringLiteral("目标记录可能已损坏，无法打开！") + Blanks(6), Dialogs::Style::Information,
                        QStringLiteral("提示"), this);
        return;
    }
    // 4. The fields.
    const auto text = [&rs](const char* column) { return rs->text(0, QString::fromLatin1(column)); };
    BrowsingRecord = true;
    setViewedRowId(rs->value(0, QStringLiteral("lk_rowid")).toLongLong());
    cmdSave->setEnabled(false);
    RecordControls::setTypedText(cobSpecialist, text("specialist"));
    RecordControls::setTypedText(cobLocal, text("drawinglocation"));
    txtSpecialistIndex->setText(text("secondtypeindex"));
    txtLocalIndex->setText(text("firsttypeindex"));
    txtInput[3]->setText(text("drawingno"));
    txtInput[1]->setText(text("drawingname"));
    txtInput[2]->setText(text("drawingver"));
    txtInput[0]->setText(text("incopy"));
    txtInput[4]->setText(text("inpages"));
    const QDateTime received = Db::parseDate(text("indate"));
    txtInput[5]->setText(received.isValid() ? received.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    const char* const columns[] = {"drawingfrom", "signman", "signedby", "requisitionno", "originalrequisitionno",
                                   "issueman", "signeddate"};
    for (int i = 0; i < 7; ++i)
        txtInput[6 + i]->setText(text(columns[i]));
    rtbBrief->setPlainText(text("briefinfo"));
    rtbSignedContent->setPlainText(text("signedcontent"));
    rtbCancel->setPlainText(text("cancellationinfo"));
    rtbCallback->setPlainText(text("callbackinfo"));
    // 5. The issue rows.
    bool uneven = false;
    showIssueRows(DrawingIssueRows::Split({text("inceptunit"), text("inceptcopy"), text("inceptpages"), text("inceptdate"),
                                           text("inceptman"), text("inceptbrief")},
                                          &uneven));
    if (uneven)
        Dialogs::msgBox(QStringLiteral("该记录各列发图记录的项数不一致，缺少的项显示为空。"), Dialogs::Style::Information,
                        QStringLiteral("提示"), this);
    // 6.–8. Browse mode.
    enterBrowseMode();
    RecordControls::setLocked(rtbCallback, true);
    setIssueEditorLocked(true);
    RecordControls::setLocked(cobSpecialist, true);
    RecordControls::setLocked(cobLocal, true);
    cmdAddTo->setEnabled(false);
    cmdRemove->setEnabled(false);
    SSTab1->setCurrentIndex(1);
    showModeText(kBrowseText);
    // 9.–11. The label copy of the shown record, then Print.
    if (BuildDrawingSql())
        copyLabel(PendingDrawingRow);
    else
        emptyLabel();
    cmdPrint->setEnabled(true);
}

// ---- print ----

int frmDrawing::numberOrMinusOne(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : -1;
}

QString frmDrawing::today()
{
    return Clock::now().date().toString(QStringLiteral("yyyy-MM-dd"));
}

RecordWindowBase::PrintOutcome frmDrawing::printLayout(const QString&)
{
    // The notice opens as a window of its own; the command does not wait for it.
    if (!rptInceptDrawing_2::Show())
        return {false, QStringLiteral("无法打开报表")};
    return {};
}
