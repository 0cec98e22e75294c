// The print command of the outgoing window: its dispatch over the print styles, the transfer
// sheet of the record in labelofoutfile, and the new record that follows.
#include "OutgoingFixture.h"

#include "registers/common/window/RecordPrinting.h"
#include "registers/outgoing/rptIssueDispose_2.h"
#include "support/RecordWindowTesting.h"

#include <QDir>

using namespace modGeneral;

// Fixture for the print command of the outgoing window. Each test writes a report style to the
// settings, clicks print, then reads the outcome from the recorded dialogs, the window's buttons
// and the loaded sheet window.
class PrintTest : public OutgoingFixture
{
protected:
    // The printing subsystem's own hooks are set aside: these tests watch the calls.
    RecordWindowTesting::PrintingHooksSetAside m_hooks;
    // The style is read from Report/ReportStyle. The tests write it in mixed case (Style1, STYLE2,
    // style2, Manual_Draw, manual_word), so the command is expected to match it without regard to
    // case.
    void setStyle(const QString& style) { WriteIni(QStringLiteral("Report"), QStringLiteral("ReportStyle"), style); }
    // Two types with two classes each, and a prefix for the last class.
    void twoTypes()
    {
        // Out-0 and Out-1 hold the classes of types 0 and 1. With this setup 批复 is class 1 of type
        // 1, and the No-Style key Out-1-1 gives the prefix Co.-O-H-P that the record in the Style2
        // test carries in its number.
        WriteChunkedIni(QStringLiteral("FileType"), QStringLiteral("IssueType"), QStringLiteral("Root1,函件"));
        WriteIni(QStringLiteral("FileType"), QStringLiteral("IssueTypeCount"), QStringLiteral("2"));
        WriteChunkedIni(QStringLiteral("FileClass"), QStringLiteral("Out-0"), QStringLiteral("Node1,Node2"));
        WriteChunkedIni(QStringLiteral("FileClass"), QStringLiteral("Out-1"), QStringLiteral("通知,批复"));
        WriteIni(QStringLiteral("No-Style"), QStringLiteral("Out-1-1"), QStringLiteral("Co.-O-H-P"));
    }
    // The state expected after a print attempt that ends on a fresh record: the new-record status,
    // add, close and save enabled, and the print command disabled.
    void expectNewRecordAfterPrint(frmOutfile* w)
    {
        EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
        EXPECT_TRUE(w->cmdAdd->isEnabled());
        EXPECT_TRUE(w->cmdClose->isEnabled());
        EXPECT_TRUE(w->cmdSave->isEnabled());
        EXPECT_FALSE(w->cmdPrintLabel->isEnabled());
    }
    // Looks a control up by name on the sheet's first page. A control the layout left out and a
    // blank cell both yield an empty string, so the two compare alike.
    static QString sheetText(rptIssueDispose_2* sheet, const char* control)
    {
        const Report::PlacedItem* item = sheet->document()->pages()[0].find(QLatin1String(control));
        return item ? item->text : QString();
    }
};

TEST_F(PrintTest, Style1HasNoOutgoingLayoutAndStartsANewRecord)
{
    setStyle(QStringLiteral("Style1"));
    frmOutfile* w = open();
    w->cmdPrintLabel_Click();
    // Exactly one dialog, the style message, and no second message from the print path.
    ASSERT_EQ(dialogs.shown.size(), 1);
    // Said plainly: the style has no outgoing layout, and where to choose another one.
    EXPECT_EQ(dialogs.lastText(),
              QStringLiteral("样式一没有发文的打印格式，请在 系统设置→模板套打 中选择样式二或其他打印方式。    "));
    EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("打印"));
    EXPECT_EQ(dialogs.shown.last().style, Dialogs::Style::Exclamation);
    // The style is kept as written, and no transfer sheet window gets loaded.
    EXPECT_EQ(CurrentReportStyle, QStringLiteral("Style1"));
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("rptIssueDispose_2")));
    expectNewRecordAfterPrint(w);
}

TEST_F(PrintTest, Style2ShowsTheTransferSheetOfTheViewedRecordWhichStaysOnScreen)
{
    twoTypes();
    setStyle(QStringLiteral("STYLE2"));
    // Units and counts are stored with full-width commas, yet the sheet below still splits them
    // into its A, B and C columns.
    insertRows(QStringLiteral("outfile"),
               {record({{QStringLiteral("filetype"), QStringLiteral("函件")},
                        {QStringLiteral("fileclass"), QStringLiteral("批复")},
                        {QStringLiteral("firsttypeindex"), 1},
                        {QStringLiteral("secondtypeindex"), 1},
                        {QStringLiteral("issueno"), QStringLiteral("Co.-O-H-P-(2004)001")},
                        {QStringLiteral("inceptunit"), QStringLiteral("甲单位，乙单位")},
                        {QStringLiteral("share"), QStringLiteral("2，3")},
                        {QStringLiteral("Copyto"), QStringLiteral("丙单位")},
                        {QStringLiteral("copyshare"), QStringLiteral("1")}})});
    frmOutfile* w = open();
    // Loads the stored record by name and number. This must put the window in browse status before
    // the print command runs.
    viewByQuery(w, QStringLiteral("通知"), QStringLiteral("Co.-O-H-P-(2004)001"));
    ASSERT_EQ(status(), QStringLiteral("浏览记录"));
    w->cmdPrintLabel_Click();

    auto* sheet = Windows::find<rptIssueDispose_2>(QStringLiteral("rptIssueDispose_2"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->document()->pageCount(), 1);
    // Receipt columns A, B, C: the two main units, then the copy unit, with their copies.
    EXPECT_EQ(sheetText(sheet, "Label64"), QStringLiteral("甲单位"));
    EXPECT_EQ(sheetText(sheet, "Label65"), QStringLiteral("2"));
    EXPECT_EQ(sheetText(sheet, "Label17"), QStringLiteral("乙单位"));
    EXPECT_EQ(sheetText(sheet, "Label30"), QStringLiteral("3"));
    EXPECT_EQ(sheetText(sheet, "Label19"), QStringLiteral("丙单位"));
    EXPECT_EQ(sheetText(sheet, "Label37"), QStringLiteral("图纸"));
    EXPECT_EQ(sheetText(sheet, "Label38"), QStringLiteral("说明"));
    // No dialog at all: with three units or fewer, style 2 goes straight to the sheet.
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // The printed record stays on screen, ready to print again; 新增 starts the next one in its
    // type and class.
    EXPECT_EQ(status(), QStringLiteral("浏览记录"));
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("Co.-O-H-P-(2004)001"));
    EXPECT_TRUE(w->cmdPrintLabel->isEnabled());
    EXPECT_TRUE(w->cmdAdd->isEnabled());
    EXPECT_TRUE(w->cmdClose->isEnabled());
    // 新增 after a printed record keeps its type and class and proposes the number after the printed
    // one, 001 giving 002.
    w->cmdAdd_Click();
    EXPECT_EQ(w->cobFileType->currentText(), QStringLiteral("函件"));
    EXPECT_EQ(w->cobFileClass->currentText(), QStringLiteral("批复"));
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("Co.-O-H-P-(2004)002"));
}

TEST_F(PrintTest, SavingWithTheLabelQuestionPrintsTheStoredRecordOnTheSheet)
{
    setStyle(QStringLiteral("style2"));
    frmOutfile* w = open();
    fillRequired(w, QStringLiteral("关于进度的通知"));
    field(w, 4)->setText(QStringLiteral("甲单位，乙单位，丙单位，丁单位"));
    field(w, 7)->setText(QStringLiteral("一份，2，3，4"));  // a count that is no number is kept as typed
    // Yes answers the label question asked after the save, which prints at once under style 2.
    dialogs.answerNext(Dialogs::Answer::Yes);
    w->cmdSave_Click();
    ASSERT_EQ(count(QStringLiteral("outfile")), 1);
    EXPECT_EQ(rows(QStringLiteral("outfile"))[0].value("inceptunit").toString(), QStringLiteral("甲单位,乙单位,丙单位,丁单位"))
        << "every unit is stored, also beyond the sheet's three columns";
    EXPECT_EQ(rows(QStringLiteral("outfile"))[0].value("share").toString(), QStringLiteral("一份,2,3,4"));
    auto* sheet = Windows::find<rptIssueDispose_2>(QStringLiteral("rptIssueDispose_2"));
    ASSERT_NE(sheet, nullptr);
    // Four units exceed the sheet's three columns, so the sheet's own warning appears. No
    // saved-but-not-printed message follows, so that warning does not count as a failed print.
    EXPECT_TRUE(dialogs.sawText(rptIssueDispose_2::TooManyUnitsText()));
    EXPECT_FALSE(dialogs.sawText(QStringLiteral("记录已保存，但未能打印")));
    expectNewRecordAfterPrint(w);
}

TEST_F(PrintTest, TemplateStylesUseTheOutgoingKindAndTemplate)
{
    // The message expected when a template style has no template, or when the style is not known
    // at all.
    const QString noTemplate = QStringLiteral("未指定打印模板，请确认 系统设置 中已指定了正确的模板。    ");
    frmOutfile* w = open();

    // Designed template: the outgoing kind.
    int kind = 0;
    // The hook stands in for template printing and only records the kind it is given. The outgoing
    // window is expected to pass 2.
    RecordPrinting::PrintWithTemplate = [&kind](int k) { kind = k; };
    setStyle(QStringLiteral("Manual_Draw"));
    w->cmdPrintLabel_Click();
    EXPECT_EQ(kind, 2);
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // Document template: Out_T with the field list of out_W.fmt, the window hidden meanwhile.
    QDir().mkpath(userFolder() + QStringLiteral("/Template"));
    // The field list is read from Outfile/Fields in out_W.fmt under the user's Template folder.
    // The document path comes from Report/Out_T.
    WriteChunkedIni(QStringLiteral("Outfile"), QStringLiteral("Fields"), QStringLiteral("issueno,filename,inceptunit"),
                    userFolder() + QStringLiteral("/Template/out_W.fmt"));
    setStyle(QStringLiteral("manual_word"));
    WriteIni(QStringLiteral("Report"), QStringLiteral("Out_T"), QStringLiteral("/data/kd_out.docx"));
    QStringList call;
    bool hiddenDuringCall = false;
    // Records the arguments and whether the window or its parent was hidden during the call. The
    // table argument shows the record is printed from labelofoutfile, not outfile.
    RecordPrinting::PrintRecordToWord = [&](const QString& fields, const QString& path, const QString& table, bool visible) {
        call = {fields, path, table, visible ? QStringLiteral("visible") : QStringLiteral("hidden")};
        hiddenDuringCall = !w->isVisible() || !w->parentWidget()->isVisible();
    };
    w->cmdPrintLabel_Click();
    EXPECT_EQ(call, (QStringList{QStringLiteral("issueno,filename,inceptunit"), QStringLiteral("/data/kd_out.docx"),
                                 QStringLiteral("labelofoutfile"), QStringLiteral("hidden")}));
    EXPECT_TRUE(hiddenDuringCall);
    // Once the call returns, the window is shown again.
    EXPECT_TRUE(w->isVisible());

    // Without Out_T, or with an unknown style: the message, then a new record.
    for (const QString& style : {QStringLiteral("manual_word"), QStringLiteral("style9"), QString()}) {
        // manual_word with Out_T cleared, an unknown style and an empty style all take one path: a
        // single template message, then a fresh record.
        dialogs.clear();
        WriteIni(QStringLiteral("Report"), QStringLiteral("Out_T"), QString());
        setStyle(style);
        w->cmdPrintLabel_Click();
        ASSERT_EQ(dialogs.shown.size(), 1) << style.toStdString();
        EXPECT_EQ(dialogs.lastText(), noTemplate);
        expectNewRecordAfterPrint(w);
    }
}
