// The print command: dispatch over the print styles, then a new record in the same class, or
// the browsed record that was printed still on screen.
#include "IncomingFixture.h"

#include "registers/common/window/RecordPrinting.h"
#include "support/RecordWindowTesting.h"

#include <QDir>

using namespace modGeneral;

// The printing tests share a helper that writes the print style, a two-type setup and the check of
// the state a new record has after printing.
class PrintTest : public IncomingFixture
{
protected:
    // The printing subsystem's own hooks are set aside: these tests watch the calls.
    RecordWindowTesting::PrintingHooksSetAside m_hooks;
    void setStyle(const QString& style) { WriteIni(QStringLiteral("Report"), QStringLiteral("ReportStyle"), style); }
    // Two types with two classes each, and a prefix per class.
    void twoTypes()
    {
        // The type list and its count must agree: two names, count 2.
        WriteChunkedIni(QStringLiteral("FileType"), QStringLiteral("InceptType"), QStringLiteral("Root1,Root2"));
        WriteIni(QStringLiteral("FileType"), QStringLiteral("InceptTypeCount"), QStringLiteral("2"));
        // In-0 and In-1 hold the classes of the first and second type. No-Style In-1-1 gives the
        // prefix for type index 1, class index 1, which is Root2 with Leaf2.
        WriteChunkedIni(QStringLiteral("FileClass"), QStringLiteral("In-0"), QStringLiteral("Node1,Node2"));
        WriteChunkedIni(QStringLiteral("FileClass"), QStringLiteral("In-1"), QStringLiteral("Leaf1,Leaf2"));
        WriteIni(QStringLiteral("No-Style"), QStringLiteral("In-1-1"), QStringLiteral("Co.-I-R2-L2"));
    }
    // After printing, a new record is on screen: add, close and save are enabled, and print is
    // disabled until a record is browsed.
    void expectNewRecordAfterPrint(frmInfile* w)
    {
        EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
        EXPECT_TRUE(w->cmdAdd->isEnabled());
        EXPECT_TRUE(w->cmdClose->isEnabled());
        EXPECT_TRUE(w->cmdSave->isEnabled());
        EXPECT_FALSE(w->cmdPrintLabel->isEnabled());
    }
};

TEST_F(PrintTest, StylesWithoutATemplateReportItAndStartANewRecord)
{
    // The trailing spaces are part of the expected text.
    const QString message = QStringLiteral("未指定打印模板，请确认 系统设置 中已指定了正确的模板。    ");
    struct Case {
        QString style;
        QString wordTemplate;
    };
    // Each case fails the same way: both spellings of manual_word with or without a template path,
    // Manual_Draw, an empty style and an unknown one.
    const Case cases[] = {
        {QStringLiteral("manual_word"), QString()},
        {QStringLiteral("MANUAL_WORD"), QStringLiteral("/tmp/none.docx")},  // no document printing hooked
        {QStringLiteral("Manual_Draw"), QString()},                         // no designer hooked
        {QString(), QString()},
        {QStringLiteral("style9"), QString()},
    };
    frmInfile* w = open();
    for (const Case& c : cases) {
        dialogs.clear();
        setStyle(c.style);
        WriteIni(QStringLiteral("Report"), QStringLiteral("In_T"), c.wordTemplate);
        w->cmdPrintLabel_Click();
        ASSERT_EQ(dialogs.shown.size(), 1) << c.style.toStdString();
        EXPECT_EQ(dialogs.lastText(), message);
        EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("错误"));
        EXPECT_EQ(dialogs.shown.last().style, Dialogs::Style::Exclamation);
        // CurrentReportStyle keeps the style exactly as written, case included.
        EXPECT_EQ(CurrentReportStyle, c.style);
        expectNewRecordAfterPrint(w);
    }
}

TEST_F(PrintTest, DesignedTemplateStyleCallsThePrintingSubsystemWithTheIncomingKind)
{
    int kind = 0;
    // The hook replaces the designed-template print and captures the kind it is given; 1 is
    // expected for incoming records.
    RecordPrinting::PrintWithTemplate = [&kind](int k) { kind = k; };
    setStyle(QStringLiteral("Manual_Draw"));
    frmInfile* w = open();
    w->cmdPrintLabel_Click();
    EXPECT_EQ(kind, 1);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    expectNewRecordAfterPrint(w);
}

TEST_F(PrintTest, DocumentTemplateStyleHandsOverTheFieldListWhileTheWindowIsHidden)
{
    // The field list is read from Template/in_W.fmt under the user folder, and the document path
    // from Report In_T.
    QDir().mkpath(userFolder() + QStringLiteral("/Template"));
    WriteChunkedIni(QStringLiteral("Infile"), QStringLiteral("Fields"), QStringLiteral("inceptno,filename,issuedepart"),
                    userFolder() + QStringLiteral("/Template/in_W.fmt"));
    WriteIni(QStringLiteral("Report"), QStringLiteral("In_T"), QStringLiteral("/data/kd_in.docx"));
    setStyle(QStringLiteral("manual_word"));
    frmInfile* w = open();
    QStringList call;
    bool hiddenDuringCall = false;
    RecordPrinting::PrintRecordToWord = [&](const QString& fields, const QString& path, const QString& table, bool visible) {
        call = {fields, path, table, visible ? QStringLiteral("visible") : QStringLiteral("hidden")};
        // The call counts as hidden if the window or its parent is not visible while it runs.
        hiddenDuringCall = !w->isVisible() || !w->parentWidget()->isVisible();
    };
    w->cmdPrintLabel_Click();
    EXPECT_EQ(call, (QStringList{QStringLiteral("inceptno,filename,issuedepart"), QStringLiteral("/data/kd_in.docx"),
                                 QStringLiteral("labelofinfile"), QStringLiteral("hidden")}));
    EXPECT_TRUE(hiddenDuringCall);
    // After the call returns, the window is visible again.
    EXPECT_TRUE(w->isVisible());
    expectNewRecordAfterPrint(w);
}

TEST_F(PrintTest, APrintedBrowsedRecordStaysOnScreenAndTheNextNewRecordLiesInItsClass)
{
    twoTypes();
    setStyle(QString());
    // Type index 1 and class index 1 select Root2 and Leaf2, so the stored number carries the
    // Co.-I-R2-L2 prefix.
    insertRows(QStringLiteral("infile"), {record({{QStringLiteral("filetype"), QStringLiteral("Root2")},
                                                  {QStringLiteral("fileclass"), QStringLiteral("Leaf2")},
                                                  {QStringLiteral("firsttypeindex"), 1},
                                                  {QStringLiteral("secondtypeindex"), 1},
                                                  {QStringLiteral("inceptno"), QStringLiteral("Co.-I-R2-L2-(2004)004")}})});
    frmInfile* w = open();
    QueryRecordName = QStringLiteral("通知");
    QueryRecordNo = QStringLiteral("Co.-I-R2-L2-(2004)004");
    w->cmdRefresh_Click();
    ASSERT_EQ(status(), QStringLiteral("浏览记录"));
    // The row id is kept to show that printing does not replace the browsed record.
    const qint64 printed = w->viewedRowId();
    w->cmdPrintLabel_Click();
    // The record printed is the one shown, as the tree still highlights it, and it can be
    // printed again.
    EXPECT_EQ(status(), QStringLiteral("浏览记录"));
    EXPECT_EQ(w->viewedRowId(), printed);
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("Co.-I-R2-L2-(2004)004"));
    EXPECT_TRUE(w->cmdPrintLabel->isEnabled());
    EXPECT_TRUE(w->cmdAdd->isEnabled());
    EXPECT_TRUE(w->cmdClose->isEnabled());
    EXPECT_FALSE(w->cmdSave->isEnabled());
    w->cmdAdd_Click();
    EXPECT_EQ(w->cobFileType->currentText(), QStringLiteral("Root2"));
    EXPECT_EQ(w->cobFileClass->currentText(), QStringLiteral("Leaf2"));
    // The next number follows the browsed record's class: 004 stored, so 005 is proposed.
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("Co.-I-R2-L2-(2004)005"));
    EXPECT_EQ(field(w, 5)->text(), QStringLiteral("Root2Leaf2"));
}
