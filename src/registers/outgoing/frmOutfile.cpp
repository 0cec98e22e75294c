/*
 * Implements the outgoing-document register window (文件发放) as a RecordWindowBase subclass.
 * outgoingKind tells the base class the field count, the key, required and trimmed fields, the
 * list columns, the templates and the windows that must close first. The constructor lays out the
 * 25 fields, chains the Tab and Enter order, and then loads the tree and starts a new record. The
 * overrides do the register-specific work: NewIssueRecord fills defaults and proposes a number,
 * the focus handlers check the date, the name length and the number and copy the name into the
 * first annex row, recordRow maps fields onto stored columns, and ViewIssueRecord maps them back.
 * Fields 15 to 23 form the three-row annex grid.
 */
#include "registers/outgoing/frmOutfile.h"

#include "registers/common/ClassTree.h"
#include "registers/common/TextValues.h"
#include "registers/common/window/RecordControls.h"
#include "registers/common/IssueLists.h"
#include "registers/outgoing/rptIssueDispose_2.h"

#include "core/Twips.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "core/modResizeForm.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace modGeneral;
using RecordControls::comboText;

namespace {

// Fields of the annex grid: the first field of each kind, rows 1 to 3 following it.
constexpr int kAnnexTopic = 15;
// Each kind occupies three consecutive fields: topics are 15 to 17, pages 18 to 20 and numbers 21
// to 23. The grid nevertheless shows numbers in the middle column and pages on the right.
constexpr int kAnnexPages = 18;
constexpr int kAnnexNo = 21;

// The other register windows close before this one is made (their unsaved typing asked about).
const Windows::Registrar outfileRegistrar(QStringLiteral("frmOutfile"), Windows::Kind::Child, []() -> QWidget* {
    // When any other register window refuses to close, no window is created and the factory
    // returns null. Otherwise the new window goes through shownWhenRead.
    return RecordWindowBase::closeOtherRecordWindows(frmOutfile::outgoingKind())
               ? RecordWindowBase::shownWhenRead(new frmOutfile)
               : nullptr;
});

}  // namespace

RecordWindowBase::Kind frmOutfile::outgoingKind()
{
    // fieldCount 25 matches the 25 design texts and the txtInput indices 0 to 24 that this file
    // uses. Field 0 is the issue number, 5 the file name and 4 the main recipients.
    Kind k;
    k.windowName = QStringLiteral("frmOutfile");
    k.reg = &OutgoingRegister();
    k.nameColumn = QStringLiteral("filename");
    k.fieldCount = 25;
    k.numberField = 0;
    k.nameField = 5;
    k.thirdKeyField = 4;  // main recipients
    k.thirdKeyColumn = QStringLiteral("inceptunit");
    k.modifyTab = 2;
    k.modifyEnablesRemoveLink = false;  // a click on a list item enables it
    k.templateKind = 2;
    k.wordTemplateKey = QStringLiteral("Out_T");
    k.wordFieldFile = QStringLiteral("out_W.fmt");
    k.wordFieldSection = QStringLiteral("outfile");
    k.otherRecordWindows = {QStringLiteral("frmInfile"), QStringLiteral("frmDrawing")};
    k.treeLoader = &modGeneral::LoadIssueTree;
    // The required fields are the number, the issue date, the drafting department, the main
    // recipients, the file name and the copies.
    k.requiredFields = {0, 1, 2, 4, 5, 7};
    // Number, main recipients, file name and copies are stored trimmed.
    k.trimmedRequiredFields = {0, 4, 5, 7};
    k.requiredMessageBlanks = 3;
    // Entering a field leaves its text as it is, except in the fields 4, 10 and 14 (see
    // onFieldGotFocus).
    k.selectAllOnFocus = false;
    // Each entry gives a stored column, a width and the caption shown for it in the record list.
    k.columnWidths = {{QStringLiteral("filename"), 200, QStringLiteral("文件名称")},
                      {QStringLiteral("secretlevel"), 20, QStringLiteral("密级")},
                      {QStringLiteral("urgentlevel"), 20, QStringLiteral("加急")},
                      {QStringLiteral("Attachments"), 255, QStringLiteral("链接文件")}};
    return k;
}

frmOutfile::frmOutfile(QWidget* parent) : RecordWindowBase(outgoingKind(), parent)
{
    setWindowTitle(QStringLiteral("文件发放"));
    // The order matters. NewIssueRecord in Form_Load clears or overwrites the design texts that
    // layoutControls puts into the fields; run the other way round, those texts would be left in a
    // new record.
    layoutControls();
    setUpEnterWalk();
    Form_Load();
}

frmOutfile::~frmOutfile() = default;

// ---- layout ----

void frmOutfile::layoutControls()
{
    layoutTopArea(QStringLiteral("自动设置发文（函件）编号"), 4200, 3240);
    // Fields 8 to 12 and 15 to 23 are left out here. They are placed below on the tabs, in Frame2,
    // or hidden.
    placeFields(Frame1, {
                            {0, "发 文 号", 120, 660, 900, 3000},   {1, "发文日期", 4200, 660, 900, 3100},
                            {2, "拟稿部门", 120, 1080, 900, 3000},  {3, "拟 稿 人", 4200, 1080, 900, 3100},
                            {4, "发往单位", 120, 1500, 900, 4200},  {7, "(主送)份数", 5400, 1500, 1000, 1800},
                            {14, "抄送单位", 120, 1920, 900, 4200}, {24, "抄送份数", 5400, 1920, 1000, 1800},
                            {5, "文件名称", 120, 2340, 900, 7180},  {6, "主 题 词", 120, 2760, 900, 4200},
                            {13, "每份页数", 5400, 2760, 1000, 1800},
                        });
    txtNoStart->setGeometry(Twips::rect(7050, 240, 1150, 315));
    lblNoStart->setGeometry(Twips::rect(6150, 285, 900, 255));

    // Tab 0 holds the summary and the annex grid, tab 1 the linked files, and tab 2 the signing
    // data and the handling result.
    SSTab1->setGeometry(Twips::rect(3450, 3720, 8400, 2520));
    SSTab1->setTabText(0, QStringLiteral("内容摘要/附件列表"));
    SSTab1->setTabText(1, QStringLiteral("链接文件"));
    SSTab1->setTabText(2, QStringLiteral("处理过程与结果"));
    fraLinkFile->setObjectName(QStringLiteral("fraLinkfile"));

    // Tab 0: the summary beside the annex grid.
    auto* briefLayout = new QHBoxLayout(fraBrief);
    auto* briefBox = new QVBoxLayout;
    briefBox->addWidget(new QLabel(QStringLiteral("摘要或备注"), fraBrief));
    briefBox->addWidget(rtbBrief);
    briefLayout->addLayout(briefBox, 2);
    Frame6 = new QGroupBox(QStringLiteral("附件列表"), fraBrief);
    Frame6->setObjectName(QStringLiteral("Frame6"));
    auto* grid = new QGridLayout(Frame6);
    // The warning wraps in the box at the size of the texts around it (as the box's title it
    // would have to shrink to fit the box's width).
    auto* annexNote = new QLabel(QStringLiteral("填列下列信息时禁止使用半角逗号，否则将出现难以预期的错误！"), Frame6);
    annexNote->setObjectName(QStringLiteral("lblAnnexNote"));
    annexNote->setWordWrap(true);
    grid->addWidget(annexNote, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("附件主题"), Frame6), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("附件编号"), Frame6), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("附件页数"), Frame6), 1, 2);
    // Row k of the annex sits in grid row k+2, below the warning and the headings. For k = 1,
    // field 16 goes to column 0, field 22 to column 1 and field 19 to column 2.
    for (int k = 0; k < 3; ++k) {
        for (int kind : {kAnnexTopic, kAnnexNo, kAnnexPages}) {
            QLineEdit* e = txtInput[kind + k];
            e->setParent(Frame6);
            e->setStyleSheet(QStringLiteral("QLineEdit { background: #C0C0C0; }"));
            grid->addWidget(e, k + 2, kind == kAnnexTopic ? 0 : kind == kAnnexNo ? 1 : 2);
        }
        txtInput[kAnnexPages + k]->setAlignment(Qt::AlignCenter);
    }
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    briefLayout->addWidget(Frame6, 3);
    // Field 12 is hidden. recordRow stores nothing from it, and ViewIssueRecord does not fill it.
    txtInput[12]->setParent(fraBrief);
    txtInput[12]->hide();

    layoutLinkPage(QStringLiteral("可以在此添加想要链接的文件（链接文件路径）"));

    // Tab 2: receiver, person in charge and signing content, then the handling result.
    Frame5 = new QGroupBox(fraResult);
    Frame5->setObjectName(QStringLiteral("Frame5"));
    auto* resultLayout = new QHBoxLayout(fraResult);
    auto* signLayout = new QVBoxLayout(Frame5);
    auto* signRow = new QHBoxLayout;
    signRow->addWidget(new QLabel(QStringLiteral("签 收 人"), Frame5));
    txtInput[11]->setParent(Frame5);
    signRow->addWidget(txtInput[11]);
    signRow->addWidget(new QLabel(QStringLiteral("经 办 人"), Frame5));
    txtInput[9]->setParent(Frame5);
    signRow->addWidget(txtInput[9]);
    signLayout->addLayout(signRow);
    signLayout->addWidget(new QLabel(QStringLiteral("签发内容"), Frame5));
    rtbSign->setParent(Frame5);
    signLayout->addWidget(rtbSign);
    resultLayout->addWidget(Frame5, 1);
    auto* resultBox = new QVBoxLayout;
    resultBox->addWidget(new QLabel(QStringLiteral("处理结果"), fraResult));
    resultBox->addWidget(rtbResult);
    resultLayout->addLayout(resultBox, 1);
    for (int i : {9, 11})
        txtInput[i]->setStyleSheet(QStringLiteral("QLineEdit { background: #C0C0C0; }"));

    // Under the tab control: signer and deliverer.
    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(Twips::rect(3450, 6270, 8400, 480));
    addCaption(Frame2, QStringLiteral("签 发 人"), 120, 170, 900);
    txtInput[8]->setParent(Frame2);
    txtInput[8]->setGeometry(Twips::rect(1020, 120, 2900, 315));
    addCaption(Frame2, QStringLiteral("发件/送达人"), 4200, 170, 1100);
    txtInput[10]->setParent(Frame2);
    txtInput[10]->setGeometry(Twips::rect(5300, 120, 2900, 315));

    placeButtonRow(3450, 6810);

    // Design texts, until the first new record clears or fills the fields.
    const char* const designTexts[] = {
        "txtInput(0)-IssueNo", "1-IssueDate",   "2-IssueDepart",   "3-Draftsman",    "4-InceptUnit",
        "5-Filename",          "6-TopicWord",   "7-Share",         "8-Ratifier",     "9-Performman",
        "10-IssueMan",         "11-InceptMan",  "txtInput(12)-无效", "13-Pages",       "14-CopyTo",
        "15-AnnexTopic",       "16-AnnexTopic", "17-AnnexTopic",   "18-AnnexPages",  "19-AnnexPages",
        "20-AnnexPages",       "21-AnnexNo",    "22-AnnexNo",      "23-AnnexNo",     "24-CopyShare"};
    for (int i = 0; i < 25; ++i)
        txtInput[i]->setText(QString::fromUtf8(designTexts[i]));

    // The web pane takes exactly Frame1's rectangle and sits above it in stacking order, so it
    // covers the field area.
    fraWeb->setGeometry(Frame1->geometry());
    fraWeb->raise();
}

void frmOutfile::setUpEnterWalk()
{
    // The window's tab order.
    QList<QWidget*> order{cobFileType};
    for (int i : {0, 1, 2, 3, 4, 14, 5, 13, 6, 7, 24, 10})
        order << txtInput[i];
    order << cobFileClass << cmdSave << cmdClose << cmdPrintLabel << cmdAdd << TreeView1 << chkAutoNo << cmdRefresh
          << txtNoStart << txtTypeListIndex << txtClassListIndex << cobUrgentLevel << cobSecretLevel << SSTab1 << lvw
          << cmdAddLink << cmdRemoveLink << txtInput[9] << rtbSign << rtbResult;
    for (int i : {15, 18, 16, 19, 17, 20, 21, 22, 23})
        order << txtInput[i];
    order << rtbBrief << txtInput[8] << txtInput[11] << txtInput[12] << WebBrowser1;
    // Each widget is chained to the next one in the list, so Tab follows the list from cobFileType
    // through to WebBrowser1.
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);

    // Enter in a field moves on as Tab does (past the hidden field 12 and the viewer back to the
    // type), except that Enter in the copy count goes to the signer.
    FieldWatch* w = fieldWatch();
    // Each pair means that Enter in the first field moves to the second. The annex is walked
    // across each row, topic then pages (15, 18, 16, 19, 17, 20), and then down the number column
    // (21 to 23) before going on to the summary.
    const int walk[][2] = {{0, 1},   {1, 2},   {2, 3},   {3, 4},   {4, 14},  {14, 5},  {5, 13},  {13, 6},
                           {6, 7},   {7, 24},  {24, 8},  {8, 11},  {15, 18}, {18, 16}, {16, 19}, {19, 17},
                           {17, 20}, {20, 21}, {21, 22}, {22, 23}};
    for (const auto& step : walk)
        w->setEnterNext(txtInput[step[0]], txtInput[step[1]]);
    w->setEnterNext(txtInput[10], cobFileClass);
    w->setEnterNext(txtInput[9], rtbSign);
    w->setEnterNext(txtInput[23], rtbBrief);
    // The receiver, which is the last field Enter reaches, leads back to the type combo and so
    // starts the walk again.
    w->setEnterNext(txtInput[11], cobFileType);
    w->setEnterNext(txtInput[12], nullptr);
}

// ---- load ----

void frmOutfile::Form_Load()
{
    // Other register windows are unloaded before the tree is read.
    unloadOtherRecordWindows();
    setCursor(Qt::WaitCursor);
    LoadIssueTree();
    // The records could not be read: the window is not shown (RecordWindowBase::shownWhenRead).
    if (unreadAtLoad()) {
        unsetCursor();
        return;
    }
    // The drafting department still holds its design text at this point. Clearing it lets
    // NewIssueRecord fill it with the UserCo setting, because that happens only when the field is
    // empty.
    txtInput[2]->clear();
    prepareWebPane();
    NewIssueRecord();
    // Selecting type 0 runs typeChosen, which sets the department to UserCo again.
    selectType(0);
    applyLockedRule();
    unsetCursor();
    modResizeForm::FitFormToScreen(this);
}

void frmOutfile::collapseAfterQueryJump()
{
    // Only the first top-level branch is collapsed; the rest of the tree keeps its state.
    if (TreeView1->topLevelItemCount() > 0)
        TreeView1->topLevelItem(0)->setExpanded(false);
}

void frmOutfile::typeChosen()
{
    // Whatever type is chosen, the issuing department is the user's own organisation.
    txtInput[2]->setText(ReadIni(QStringLiteral("Login"), QStringLiteral("UserCo")));
}

void frmOutfile::LoadIssueTree()
{
    loadRecordTree(false);
}

// ---- new record and number ----

void frmOutfile::NewIssueRecord()
{
    // Fields 0 to 2 are not cleared. Field 1 is overwritten below, field 0 is refilled only when
    // automatic numbering is on, and the department is kept unless it is empty.
    enterNewMode();
    for (int i = 3; i < txtInput.size(); ++i)
        if (i != 10)
            txtInput[i]->clear();
    // Apart from this check, the deliverer is carried over from the previous record. Only the
    // design text 10-IssueMan is removed.
    if (txtInput[10]->text().startsWith(QLatin1String("10-")))
        txtInput[10]->clear();
    if (txtInput[2]->text().isEmpty())
        txtInput[2]->setText(ReadIni(QStringLiteral("Login"), QStringLiteral("UserCo")));
    // The main copies, the pages per copy and the copy-to copies each start at 1.
    for (int i : {7, 13, 24})
        txtInput[i]->setText(QStringLiteral("1"));
    finishNewRecord();
    // The issue time is now plus the configured delay, as one date and time.
    const bool withTime = ReadIni(QStringLiteral("Other"), QStringLiteral("DefineTimeForIssue")).toLower() == QLatin1String("true");
    QDateTime issue = Clock::now();
    if (withTime) {
        const auto minutes = TextValues::numericValue(ReadIni(QStringLiteral("Other"), QStringLiteral("DelayMinutes")));
        issue = issue.addSecs(60LL * (minutes ? TextValues::toInt16(*minutes).value_or(0) : 0));
    }
    txtInput[1]->setText(RecordControls::fieldDateText(issue, withTime));
    // The main recipients and the copy-to units start from the Login defaults.
    txtInput[4]->setText(ReadIni(QStringLiteral("Login"), QStringLiteral("FirstSendTo")));
    txtInput[14]->setText(ReadIni(QStringLiteral("Login"), QStringLiteral("CopyTo")));
    MakeIssueNo();
}

void frmOutfile::MakeIssueNo()
{
    // With automatic numbering off, the number field is left as it stands.
    if (chkAutoNo->isChecked())
        txtInput[0]->setText(proposedNumber());
}

// ---- fields ----

void frmOutfile::fillFirstAnnexRow(bool pagesOnlyWithTopic)
{
    // The flag decides when pages are copied. With true, used when entering the topic, pages get
    // field 13 only if the topic was empty and has just been filled. With false, used when leaving
    // the file name, pages are filled whenever they are empty. Text already typed in either field
    // is never replaced.
    QLineEdit* topic = txtInput[kAnnexTopic];
    QLineEdit* pages = txtInput[kAnnexPages];
    if (topic->isReadOnly())
        return;  // a browsed record is shown as stored
    const bool topicWasEmpty = topic->text().isEmpty();
    if (topicWasEmpty)
        topic->setText(txtInput[5]->text());
    if ((topicWasEmpty || !pagesOnlyWithTopic) && pages->text().isEmpty())
        pages->setText(txtInput[13]->text());
}

void frmOutfile::onFieldGotFocus(int index)
{
    // The queued call runs after the focus change has been processed, so the selection set here is
    // the one that remains. QPointer and hasFocus skip the selection if the field has been deleted
    // or focus has moved on. For example, a text of "Head office" followed by two blanks has 13
    // characters, of which 11 are selected.
    if (index == 4 || index == 10 || index == 14) {
        // The default in these fields is selected from its start over its trimmed length, so
        // typing replaces it.
        QPointer<QLineEdit> e(txtInput[index]);
        QMetaObject::invokeMethod(
            this, [e] {
                if (e && e->hasFocus())
                    e->setSelection(0, static_cast<int>(e->text().trimmed().size()));
            },
            Qt::QueuedConnection);
    }
    // This fill on entering the first topic does not depend on the EnableAnnexInfo setting; only
    // the fill on leaving the file name does.
    if (index == kAnnexTopic)
        fillFirstAnnexRow(true);
}

void frmOutfile::onFieldLostFocus(int index)
{
    // The issue date is checked whichever field is left (a locked record cannot be corrected).
    QLineEdit* date = txtInput[1];
    // The check runs on every field's focus loss, so an invalid date keeps pulling focus back to
    // field 1 until it parses.
    if (!date->isReadOnly() && !RecordControls::parseFieldDate(date->text()).isValid()) {
        Dialogs::msgBox(QStringLiteral("请输入合法日期！") + Blanks(6), Dialogs::Style::Information,
                        QStringLiteral("提示"), this);
        fieldWatch()->sendFocusBack(date);
    }
    // The length is measured after trimming, but the cut is made on the untrimmed text. For
    // example, 202 characters plus trailing blanks are cut to their first 200.
    if (index == 5 && txtInput[5]->text().trimmed().size() > 200) {
        Dialogs::msgBox(QStringLiteral("文件名长度不能超过200字！") + Blanks(6), Dialogs::Style::Exclamation,
                        QStringLiteral("错误"), this);
        txtInput[5]->setText(txtInput[5]->text().left(200));
    }
    if (index == 0)
        numberTaken(txtInput[0]->text());
    // The first annex row follows the file name unless switched off; missing or unreadable
    // counts as on.
    const std::optional<bool> annexInfo = TextValues::truthValue(ReadIni(QStringLiteral("Other"), QStringLiteral("EnableAnnexInfo")));
    if (annexInfo.has_value() && !*annexInfo)
        return;
    if (index == 5)
        fillFirstAnnexRow(false);
}

// ---- save ----

QStringList frmOutfile::annexRows(int firstField) const
{
    // Returns the three consecutive fields that start at firstField, which is one annex kind, in
    // row order.
    return {txtInput[firstField]->text(), txtInput[firstField + 1]->text(), txtInput[firstField + 2]->text()};
}

QString frmOutfile::recordYear() const
{
    // Returns the four-digit year of the issue date, or an empty string when the date does not
    // parse.
    const QDateTime issue = RecordControls::parseFieldDate(txtInput[1]->text());
    return issue.isValid() ? issue.toString(QStringLiteral("yyyy")) : QString();
}

RecordStore::Row frmOutfile::recordRow(RowUse use, const QString& year, const QString& links)
{
    using IssueLists::StoredAnnexColumn;
    using IssueLists::StoredUnitList;
    const QDateTime issue = RecordControls::parseFieldDate(txtInput[1]->text());
    // The label copy of a view takes the copy counts as they stand.
    const bool store = use == RowUse::Store;
    // Building the row also updates SendToList and CopyToList as a side effect, on every call and
    // whatever the use. An unparseable issue date is stored as null.
    RecordStore::Row row = {
        {QStringLiteral("filetype"), comboText(cobFileType)},
        {QStringLiteral("issueno"), txtInput[0]->text().trimmed()},
        {QStringLiteral("issuedate"), issue.isValid() ? QVariant(Db::dateText(issue)) : QVariant()},
        {QStringLiteral("issuedepart"), txtInput[2]->text()},
        {QStringLiteral("draftsman"), txtInput[3]->text()},
        {QStringLiteral("inceptunit"), SendToList = StoredUnitList(txtInput[4]->text())},
        {QStringLiteral("fileclass"), comboText(cobFileClass)},
        {QStringLiteral("filename"), txtInput[5]->text().trimmed()},
        {QStringLiteral("topicword"), txtInput[6]->text()},
        {QStringLiteral("share"), store ? StoredUnitList(txtInput[7]->text()) : txtInput[7]->text()},
        {QStringLiteral("brief"), rtbBrief->toPlainText()},
        {QStringLiteral("ratifier"), txtInput[8]->text()},
        {QStringLiteral("ratify-content"), rtbSign->toPlainText()},
        {QStringLiteral("performman"), txtInput[9]->text()},
        {QStringLiteral("issueman"), txtInput[10]->text()},
        {QStringLiteral("inceptman"), txtInput[11]->text()},
        {QStringLiteral("pages"), txtInput[13]->text()},
        {QStringLiteral("Copyto"), CopyToList = StoredUnitList(txtInput[14]->text())},
        {QStringLiteral("AnnexTopic"), StoredAnnexColumn(annexRows(kAnnexTopic))},
        {QStringLiteral("AnnexNo"), StoredAnnexColumn(annexRows(kAnnexNo))},
        {QStringLiteral("AnnexPages"), StoredAnnexColumn(annexRows(kAnnexPages))},
        {QStringLiteral("copyshare"), store ? StoredUnitList(txtInput[24]->text()) : txtInput[24]->text()},
        {QStringLiteral("localyear"), year},
    };
    // The type and class indexes are written only for a real store.
    if (store) {
        row << RecordStore::Field{QStringLiteral("firsttypeindex"), SaveTypeIndex}
            << RecordStore::Field{QStringLiteral("secondtypeindex"), SaveClassIndex};
    }
    row << RecordStore::Field{QStringLiteral("secretlevel"), cobSecretLevel->currentText()}
        << RecordStore::Field{QStringLiteral("urgentlevel"), cobUrgentLevel->currentText()}
        << RecordStore::Field{QStringLiteral("Attachments"), links}
        << RecordStore::Field{QStringLiteral("DealResult"), rtbResult->toPlainText()};
    return row;
}

void frmOutfile::SaveIssueRecord()
{
    // All of the save work is done by the base class's saveScreenRecord, through recordRow.
    saveScreenRecord();
}

// ---- view ----

void frmOutfile::showAnnexRows(int firstField, const QString& stored)
{
    // Every row keeps its position, also when an earlier row is empty.
    const QStringList rows = IssueLists::AnnexRowsOf(stored);
    for (int k = 0; k < IssueLists::kAnnexRows; ++k)
        txtInput[firstField + k]->setText(rows[k]);
}

void frmOutfile::ViewIssueRecord(const QString& fileName, const QString& issueNo)
{
    // When beginView yields no record set, the fields keep whatever they showed before.
    const auto rs = beginView(fileName, issueNo);
    if (!rs)
        return;
    const auto text = [&rs](const char* column) { return rs->text(0, QString::fromLatin1(column)); };
    txtInput[0]->setText(text("issueno"));
    const QString issueStored = text("issuedate");
    // The time of day is shown only when the stored date carries one.
    txtInput[1]->setText(RecordControls::fieldDateText(Db::parseDate(issueStored), RecordControls::storedDateHasTime(issueStored)));
    // These columns map in order onto fields 2 to 11, from the drafting department to the
    // receiver.
    const char* const columns[] = {"issuedepart", "draftsman", "inceptunit", "filename", "topicword",
                                   "share",       "ratifier",  "performman", "issueman", "inceptman"};
    for (int i = 0; i < 10; ++i)
        txtInput[2 + i]->setText(text(columns[i]));
    txtInput[13]->setText(text("pages"));
    txtInput[14]->setText(text("Copyto"));
    txtInput[24]->setText(text("copyshare"));
    rtbBrief->setPlainText(text("brief"));
    rtbSign->setPlainText(text("ratify-content"));
    rtbResult->setPlainText(text("DealResult"));
    showAnnexRows(kAnnexTopic, text("AnnexTopic"));
    showAnnexRows(kAnnexPages, text("AnnexPages"));
    showAnnexRows(kAnnexNo, text("AnnexNo"));
    // The stored localyear, not one recomputed from the date, is passed to finishView.
    finishView(text("localyear"));
}

// ---- print ----

RecordWindowBase::PrintOutcome frmOutfile::printLayout(const QString& style)
{
    // The message tells the clerk where to pick another style. The returned reason is a shorter
    // form of the same text.
    if (style == QLatin1String("style1")) {
        // The outgoing register has no layout of this style: the clerk is told which to choose.
        Dialogs::msgBox(
            QStringLiteral("样式一没有发文的打印格式，请在 系统设置→模板套打 中选择样式二或其他打印方式。") + Blanks(4),
            Dialogs::Style::Exclamation, QStringLiteral("打印"), this);
        return {false, QStringLiteral("样式一没有发文的打印格式")};
    }
    // The transfer sheet opens as a window of its own; the command does not wait for it.
    if (!rptIssueDispose_2::Show())
        return {false, QStringLiteral("无法打开报表")};
    return {};
}
