/*
 * Runs the incoming-file register window on top of RecordWindowBase. incomingKind describes the
 * register to the base: its table, which of the fourteen txtInput fields are required, the key
 * fields and the column captions. The constructor lays out the screen, sets up the Enter walk,
 * links receive-date typing to the issue date and then loads. recordRow builds the stored row from
 * the screen, ViewInceptRecord fills the screen back from a stored record, and printLayout opens
 * one of two reports. The copy flag, SetDefaultIssueDate and the checks in onFieldLostFocus keep
 * the receive and issue dates consistent.
 */
#include "registers/incoming/frmInfile.h"

#include "registers/common/ClassTree.h"
#include "registers/common/TextValues.h"
#include "registers/common/window/RecordControls.h"
#include "registers/incoming/rptInceptDispose_1.h"
#include "registers/incoming/rptInceptDispose_2.h"

#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "core/modResizeForm.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace modGeneral;
using RecordControls::comboText;

namespace {

// The other register windows close before this one is made (their unsaved typing asked about).
const Windows::Registrar infileRegistrar(QStringLiteral("frmInfile"), Windows::Kind::Child, []() -> QWidget* {
    // If the other windows refuse to close, the factory returns null and no window is made.
    return RecordWindowBase::closeOtherRecordWindows(frmInfile::incomingKind())
               ? RecordWindowBase::shownWhenRead(new frmInfile)
               : nullptr;
});

}  // namespace

RecordWindowBase::Kind frmInfile::incomingKind()
{
    Kind k;
    k.windowName = QStringLiteral("frmInfile");
    k.reg = &IncomingRegister();
    k.nameColumn = QStringLiteral("filename");
    // Fourteen matches txtInput 0 to 13. The required indices are number, receive date, sending
    // unit, issue date, original number, file name and copies.
    k.fieldCount = 14;
    k.numberField = 0;
    k.nameField = 5;
    k.thirdKeyField = 2;
    k.thirdKeyColumn = QStringLiteral("issuedepart");
    k.modifyTab = 1;
    k.modifyEnablesRemoveLink = true;
    k.templateKind = 1;
    k.wordTemplateKey = QStringLiteral("In_T");
    k.wordFieldFile = QStringLiteral("in_W.fmt");
    k.wordFieldSection = QStringLiteral("infile");
    k.otherRecordWindows = {QStringLiteral("frmOutfile"), QStringLiteral("frmDrawing")};
    k.treeLoader = &modGeneral::LoadInceptTree;
    k.requiredFields = {0, 1, 2, 3, 4, 5, 7};
    k.trimmedRequiredFields = {0, 2, 5};  // number, sending unit, file name
    k.requiredMessageBlanks = 6;
    // Each entry gives a column, a width and the caption shown for it.
    k.columnWidths = {{QStringLiteral("filename"), 200, QStringLiteral("文件名称")},
                      {QStringLiteral("SecretLevel"), 20, QStringLiteral("密级")},
                      {QStringLiteral("UrgentLevel"), 20, QStringLiteral("加急")},
                      {QStringLiteral("Attachments"), 255, QStringLiteral("链接文件")}};
    return k;
}

// Order matters. layoutControls reparents and places the fields that setUpEnterWalk chains. The
// textChanged link is made before Form_Load, so the receive date Form_Load sets already goes
// through txtInput_Change.
frmInfile::frmInfile(QWidget* parent) : RecordWindowBase(incomingKind(), parent)
{
    setWindowTitle(QStringLiteral("文件接收"));
    layoutControls();
    setUpEnterWalk();
    connect(txtInput[1], &QLineEdit::textChanged, this, [this] { txtInput_Change(1); });
    Form_Load();
}

frmInfile::~frmInfile() = default;

// ---- layout ----

void frmInfile::layoutControls()
{
    layoutTopArea(QStringLiteral("自动生成接收号"), 2400, 2820);
    // The indices follow the captions: 0 number, 1 receive date, 2 sending unit, 3 issue date, 4
    // original number, 7 copies, 13 pages per copy, 5 file name, 6 topic words.
    placeFields(Frame1, {
                            {0, "接 收 号", 120, 660, 900, 3000}, {1, "接收日期", 4200, 660, 900, 3100},
                            {2, "来文单位", 120, 1080, 900, 3000}, {3, "来文日期", 4200, 1080, 900, 3100},
                            {4, "原 文 号", 120, 1500, 900, 3000}, {7, "来文份数", 4200, 1500, 900, 900},
                            {13, "每份页数", 6150, 1500, 900, 1150}, {5, "文件名称", 120, 1920, 900, 7180},
                            {6, "主 题 词", 120, 2340, 900, 7180},
                        });
    txtNoStart->setGeometry(Twips::rect(7050, 660, 1150, 315));
    lblNoStart->setGeometry(Twips::rect(6150, 705, 900, 255));

    Frame2_1 = new QGroupBox(this);
    Frame2_1->setObjectName(QStringLiteral("Frame2(1)"));
    Frame2_1->setGeometry(Twips::rect(3450, 3300, 8400, 570));
    addCaption(Frame2_1, QStringLiteral("发件/送达人"), 120, 200, 1100);
    txtInput[10]->setParent(Frame2_1);
    txtInput[10]->setGeometry(Twips::rect(1230, 150, 2900, 315));
    addCaption(Frame2_1, QStringLiteral("收件/签收人"), 4300, 200, 1100);
    txtInput[11]->setParent(Frame2_1);
    txtInput[11]->setGeometry(Twips::rect(5400, 150, 2800, 315));

    SSTab1->setGeometry(Twips::rect(3450, 3930, 8400, 2760));
    SSTab1->setTabText(0, QStringLiteral("摘要或备注"));
    SSTab1->setTabText(1, QStringLiteral("连接文件"));
    SSTab1->setTabText(2, QStringLiteral("处理过程与结果"));

    auto* briefLayout = new QVBoxLayout(fraBrief);
    briefLayout->addWidget(rtbBrief);
    txtInput[12]->setParent(fraBrief);
    txtInput[12]->hide();

    layoutLinkPage(QStringLiteral("添加与该记录连接的文件"));

    Frame2_0 = new QGroupBox(fraResult);
    Frame2_0->setObjectName(QStringLiteral("Frame2(0)"));
    auto* resultLayout = new QHBoxLayout(fraResult);
    auto* signLayout = new QVBoxLayout(Frame2_0);
    auto* signRow = new QHBoxLayout;
    signRow->addWidget(new QLabel(QStringLiteral("签 发 人"), Frame2_0));
    txtInput[8]->setParent(Frame2_0);
    signRow->addWidget(txtInput[8]);
    signRow->addWidget(new QLabel(QStringLiteral("经 办 人"), Frame2_0));
    txtInput[9]->setParent(Frame2_0);
    signRow->addWidget(txtInput[9]);
    signLayout->addLayout(signRow);
    signLayout->addWidget(new QLabel(QStringLiteral("签发内容"), Frame2_0));
    rtbSign->setParent(Frame2_0);
    signLayout->addWidget(rtbSign);
    resultLayout->addWidget(Frame2_0, 1);
    auto* resultBox = new QVBoxLayout;
    resultBox->addWidget(new QLabel(QStringLiteral("处理结果"), fraResult));
    resultBox->addWidget(rtbResult);
    resultLayout->addLayout(resultBox, 1);

    placeButtonRow(3450, 6810);

    // Design texts, until the first new record clears or fills the fields.
    const char* const designTexts[] = {"txtInput(0)-InceptNo", "1-InceptDate", "2-IssueDepart", "3-IssueDate",
                                       "4-OriginalNo", "5-FileName", "6-TopicWord", "7-share", "8-Sign",
                                       "9-Performman", "10-IssueMan", "11-InceptMan", "txtinput(12)-无效", "13-Pages"};
    // Each field shows its index and column name as placeholder text. NewInceptRecord looks for
    // the "10-" and "11-" prefixes to clear the sender and replace the receiver, and it clears
    // fields 3 to 13.
    for (int i = 0; i < 14; ++i)
        txtInput[i]->setText(QString::fromUtf8(designTexts[i]));
    txtInput[10]->setStyleSheet(QStringLiteral("QLineEdit { background: #E0E0E0; }"));
    txtInput[11]->setStyleSheet(QStringLiteral("QLineEdit { background: #E0E0E0; }"));
    txtInput[8]->setStyleSheet(QStringLiteral("QLineEdit { background: #D4D0C8; }"));
    txtInput[9]->setStyleSheet(QStringLiteral("QLineEdit { background: #D4D0C8; }"));

    // fraWeb takes Frame1's rectangle and is raised above it, so when shown it covers the field
    // frame.
    fraWeb->setGeometry(Frame1->geometry());
    fraWeb->raise();
}

void frmInfile::setUpEnterWalk()
{
    FieldWatch* w = fieldWatch();
    // Enter runs from 0 to 7 in index order, then 7 to 13 and on to the remarks. The signing pair
    // leads into the signing text, and the sender and receiver pair ends the walk (nullptr).
    for (int i = 0; i <= 6; ++i)
        w->setEnterNext(txtInput[i], txtInput[i + 1]);
    w->setEnterNext(txtInput[7], txtInput[13]);
    w->setEnterNext(txtInput[13], rtbBrief);
    w->setEnterNext(txtInput[8], txtInput[9]);
    w->setEnterNext(txtInput[9], rtbSign);
    w->setEnterNext(txtInput[10], txtInput[11]);
    w->setEnterNext(txtInput[11], nullptr);
    w->setEnterNext(txtInput[12], nullptr);

    // The tab order follows the Enter walk where the walk goes on.
    setTabOrder(cobFileType, txtInput[0]);
    for (int i = 0; i < 6; ++i)
        setTabOrder(txtInput[i], txtInput[i + 1]);
    setTabOrder(txtInput[6], txtInput[7]);
    setTabOrder(txtInput[7], txtInput[13]);
    setTabOrder(txtInput[13], txtInput[10]);
    setTabOrder(txtInput[10], txtInput[11]);
}

// ---- load ----

void frmInfile::Form_Load()
{
    // Other record windows are unloaded first, then the tree is loaded. A failed read stops here,
    // before any field is set.
    unloadOtherRecordWindows();
    LoadInceptTree();
    // The records could not be read: the window is not shown (RecordWindowBase::shownWhenRead).
    if (unreadAtLoad())
        return;
    prepareWebPane();
    NewInceptRecord();
    // The sending unit is emptied after the new record is set up, so at load it starts blank
    // whatever NewInceptRecord put there.
    txtInput[2]->clear();
    selectType(0);
    applyLockedRule();
    // Fitting comes last so it scales the finished layout.
    modResizeForm::FitFormToScreen(this);
}

void frmInfile::collapseAfterQueryJump()
{
    // Year nodes are keyed "Y" plus the year; when the current year has no node, nothing happens.
    if (QTreeWidgetItem* year = nodeByKey(QStringLiteral("Y") + CurrentYear))
        year->setExpanded(false);
}

void frmInfile::typeChosen()
{
    // Choosing a type proposes its name as the sending unit.
    txtInput[2]->setText(cobFileType->currentText());
}

// ---- tree ----

void frmInfile::LoadInceptTree()
{
    loadRecordTree(false);
}

// ---- new record and number ----

void frmInfile::NewInceptRecord()
{
    enterNewMode();
    if (txtInput[2]->text().isEmpty())
        txtInput[2]->setText(ReadIni(QStringLiteral("Login"), QStringLiteral("FirstSendTo")));
    // The receiver is replaced by the login user name only when it is empty or still holds the
    // design text, so a name typed earlier carries over to new records. The sender is kept too
    // unless it holds design text.
    const QString receiver = txtInput[11]->text();
    if (receiver.isEmpty() || receiver.trimmed().startsWith(QLatin1String("11-")))
        txtInput[11]->setText(ReadIni(QStringLiteral("Login"), QStringLiteral("UserName")));
    if (txtInput[10]->text().startsWith(QLatin1String("10-")))
        txtInput[10]->clear();
    // This loop empties every field from 3 up except sender and receiver; 0 to 2 are not touched
    // here.
    for (int i = 3; i < txtInput.size(); ++i)
        if (i != 10 && i != 11)
            txtInput[i]->clear();
    // The receive date includes a time only when the ini value reads "true", in any letter case.
    const bool withTime = ReadIni(QStringLiteral("Other"), QStringLiteral("DefineTimeForIncept")).toLower() == QLatin1String("true");
    txtInput[1]->setText(RecordControls::fieldDateText(Clock::now(), withTime));
    // Runs after the receive date is set, because the issue date is derived from it.
    SetDefaultIssueDate();
    txtInput[7]->setText(QStringLiteral("1"));
    txtInput[13]->setText(QStringLiteral("1"));
    finishNewRecord();
}

void frmInfile::SetDefaultIssueDate()
{
    // A missing or unreadable IntervalDate switch counts as on, and only an explicit false keeps
    // the interval at 0. With a count of 3 the issue date becomes the receive date minus three
    // days. A count that numericValue or toInt16 cannot give leaves 0, which gives the receive
    // date itself.
    int interval = 0;
    const std::optional<bool> apply = TextValues::truthValue(ReadIni(QStringLiteral("Other"), QStringLiteral("IntervalDate")));
    if (!apply || *apply) {
        const auto count = TextValues::numericValue(ReadIni(QStringLiteral("Other"), QStringLiteral("IntervalDateCount")));
        interval = count ? TextValues::toInt16(*count).value_or(0) : 0;
    }
    const QDateTime receive = RecordControls::parseFieldDate(txtInput[1]->text());
    if (!receive.isValid())
        return;  // no receive date: the issue date stays as it is
    // Written as a date only, so any time on the receive date is dropped.
    txtInput[3]->setText(receive.date().addDays(-interval).toString(QStringLiteral("yyyy-MM-dd")));
}

void frmInfile::MakeInceptNo()
{
    // A number is proposed only when auto-numbering is on. The file name is always replaced by the
    // type text plus the class text.
    if (chkAutoNo->isChecked())
        txtInput[0]->setText(proposedNumber());
    txtInput[5]->setText(cobFileType->currentText() + cobFileClass->currentText());
}

// ---- fields ----

void frmInfile::txtInput_Change(int index)
{
    // While the flag is set, each change to the receive date is copied into the issue date.
    // onFieldLostFocus clears the flag while it empties a bad receive date, so the issue date is
    // not blanked as well.
    if (index == 1 && m_copyReceiveDate)
        txtInput[3]->setText(txtInput[1]->text());
}

// On leaving a field, dates 1 and 3 are parsed and cross-checked, and the file name is capped at
// 200 characters. A valid receive date then sets the issue date again, and leaving field 0 passes
// the number to numberTaken.
void frmInfile::onFieldLostFocus(int index)
{
    bool refusedReceiveDate = false;
    if (index == 1 || index == 3) {
        QLineEdit* field = txtInput[index];
        const QDateTime value = RecordControls::parseFieldDate(field->text());
        if (!value.isValid()) {
            Dialogs::msgBox(QStringLiteral("请输入合法日期！") + Blanks(6), Dialogs::Style::Information,
                            QStringLiteral("提示"), this);
            if (index == 1) {
                // The issue date keeps what it held.
                m_copyReceiveDate = false;
                field->clear();
                m_copyReceiveDate = true;
                refusedReceiveDate = true;
            } else {
                field->clear();
            }
            fieldWatch()->sendFocusBack(field);
        } else {
            const QDateTime receive = RecordControls::parseFieldDate(txtInput[1]->text());
            const QDateTime issue = RecordControls::parseFieldDate(txtInput[3]->text());
            // When one date is valid the other must be too. The issue-after-receive test runs only
            // on leaving the issue date, and in both cases focus goes back to the issue date.
            const bool otherMissing = index == 1 ? !issue.isValid() : !receive.isValid();
            if (otherMissing || (index == 3 && issue > receive)) {
                Dialogs::msgBox(QStringLiteral("日期验证错误：\r发件日期不得大于收件日期！") + Blanks(6),
                                Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
                fieldWatch()->sendFocusBack(txtInput[3]);
            }
        }
    }
    // Length is measured on the trimmed text, but the first 200 characters of the untrimmed text
    // are kept.
    if (index == 5 && txtInput[5]->text().trimmed().size() > 200) {
        Dialogs::msgBox(QStringLiteral("文件名长度不能超过200字！") + Blanks(6), Dialogs::Style::Exclamation,
                        QStringLiteral("错误"), this);
        txtInput[5]->setText(txtInput[5]->text().left(200));
    }
    // This runs after the check above, so leaving a valid receive date replaces whatever issue
    // date the user typed.
    if (index == 1 && !refusedReceiveDate)
        SetDefaultIssueDate();
    if (index == 0)
        numberTaken(txtInput[0]->text());
}

// ---- save ----

QString frmInfile::recordYear() const
{
    // The year comes from the receive date, but only when both dates parse; otherwise it is empty.
    const QDateTime receive = RecordControls::parseFieldDate(txtInput[1]->text());
    const QDateTime issue = RecordControls::parseFieldDate(txtInput[3]->text());
    return receive.isValid() && issue.isValid() ? receive.toString(QStringLiteral("yyyy")) : QString();
}

RecordStore::Row frmInfile::recordRow(RowUse use, const QString& year, const QString& links)
{
    // A date that does not parse is stored as a null value, not as its text.
    const auto date = [](const QString& text) {
        const QDateTime d = RecordControls::parseFieldDate(text);
        return d.isValid() ? QVariant(Db::dateText(d)) : QVariant();
    };
    RecordStore::Row row = {
        {QStringLiteral("filetype"), comboText(cobFileType)},
        {QStringLiteral("inceptno"), txtInput[0]->text().trimmed()},
        {QStringLiteral("inceptdate"), date(txtInput[1]->text())},
        {QStringLiteral("originalno"), txtInput[4]->text()},
        {QStringLiteral("filename"), txtInput[5]->text().trimmed()},
        {QStringLiteral("issuedepart"), txtInput[2]->text().trimmed()},
        {QStringLiteral("issuedate"), date(txtInput[3]->text())},
        {QStringLiteral("issueman"), txtInput[10]->text()},
        {QStringLiteral("inceptman"), txtInput[11]->text()},
        {QStringLiteral("share"), txtInput[7]->text()},
        {QStringLiteral("brief"), rtbBrief->toPlainText()},
        {QStringLiteral("topicword"), txtInput[6]->text()},
        {QStringLiteral("fileclass"), comboText(cobFileClass)},
        {QStringLiteral("sign"), txtInput[8]->text()},
        {QStringLiteral("signcontent"), rtbSign->toPlainText()},
        {QStringLiteral("performman"), txtInput[9]->text()},
        {QStringLiteral("pages"), txtInput[13]->text()},
        {QStringLiteral("localyear"), year},
    };
    // The type and class indexes are added only when storing; other uses of the row leave them
    // out.
    if (use == RowUse::Store) {
        row << RecordStore::Field{QStringLiteral("firsttypeindex"), SaveTypeIndex}
            << RecordStore::Field{QStringLiteral("secondtypeindex"), SaveClassIndex};
    }
    row << RecordStore::Field{QStringLiteral("SecretLevel"), cobSecretLevel->currentText()}
        << RecordStore::Field{QStringLiteral("UrgentLevel"), cobUrgentLevel->currentText()}
        << RecordStore::Field{QStringLiteral("Attachments"), links}
        << RecordStore::Field{QStringLiteral("DealResult"), rtbResult->toPlainText()};
    return row;
}

void frmInfile::SaveInceptRecord()
{
    saveScreenRecord();
}

// ---- view ----

void frmInfile::ViewInceptRecord(const QString& fileName, const QString& inceptNo)
{
    const auto rs = beginView(fileName, inceptNo);
    // When beginView returns nothing, the fields are left untouched.
    if (!rs)
        return;
    const auto text = [&rs](const char* column) { return rs->text(0, QString::fromLatin1(column)); };
    txtInput[0]->setText(text("inceptno"));
    txtInput[2]->setText(text("issuedepart"));
    const QString receiveStored = text("inceptdate");
    // The receive date shows a time only if the stored text carried one; the issue date is always
    // shown without a time.
    txtInput[1]->setText(RecordControls::fieldDateText(Db::parseDate(receiveStored), RecordControls::storedDateHasTime(receiveStored)));
    txtInput[3]->setText(RecordControls::fieldDateText(Db::parseDate(text("issuedate")), false));
    // These columns fill txtInput 4 to 11 in order, so the list must follow the field indices.
    const char* const columns[] = {"originalno", "filename", "topicword", "share", "sign", "performman", "issueman", "inceptman"};
    for (int i = 0; i < 8; ++i)
        txtInput[4 + i]->setText(text(columns[i]));
    txtInput[13]->setText(text("pages"));
    rtbBrief->setPlainText(text("brief"));
    rtbSign->setPlainText(text("signcontent"));
    rtbResult->setPlainText(text("DealResult"));
    finishView(text("localyear"));
}

// ---- print ----

RecordWindowBase::PrintOutcome frmInfile::printLayout(const QString& style)
{
    // The layout opens as a window of its own; the command does not wait for it.
    QWidget* report = style == QLatin1String("style1") ? static_cast<QWidget*>(rptInceptDispose_1::Show())
                                                       : static_cast<QWidget*>(rptInceptDispose_2::Show());
    // Any style other than "style1" opens rptInceptDispose_2. Only a report that fails to open is
    // returned as a failure.
    if (!report)
        return {false, QStringLiteral("无法打开报表")};
    return {};
}
