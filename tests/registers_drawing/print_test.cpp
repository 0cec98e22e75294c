// The print command: dispatch over the print styles, the printed record staying on screen.
#include "DrawingFixture.h"

#include "registers/common/window/RecordPrinting.h"
#include "support/RecordWindowTesting.h"

#include "platform/Printer.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFile>

using namespace modGeneral;

class PrintTest : public DrawingFixture
{
protected:
    // The printing subsystem's own hooks are set aside: these tests watch the calls.
    RecordWindowTesting::PrintingHooksSetAside m_hooks;
    void setStyle(const QString& style) { WriteIni(QStringLiteral("Report"), QStringLiteral("ReportStyle"), style); }
    // A viewed record, ready to print.
    frmDrawing* openViewed()
    {
        insertRows(QStringLiteral("drawing"), {drawing()});
        frmDrawing* w = open();
        viewLeaf(w, QStringLiteral("J01结构施工图【TZ-001<S-101>】"));
        // Dialogs shown while the record was inserted, opened and viewed are dropped, so later
        // checks of lastText and shown see only what the print click produced.
        dialogs.clear();
        return w;
    }
    // The viewed record is still shown after its print, ready to print again.
    void expectRecordStays(frmDrawing* w)
    {
        EXPECT_EQ(status(), QStringLiteral("浏览记录"));
        // Field 3 holds the drawing number, S-101 for the viewed leaf.
        EXPECT_EQ(field(w, 3)->text(), QStringLiteral("S-101"));
        EXPECT_FALSE(w->cmdSave->isEnabled());
        EXPECT_TRUE(w->cmdAdd->isEnabled());
        EXPECT_TRUE(w->cmdClose->isEnabled());
        EXPECT_TRUE(w->cmdPrint->isEnabled());
        EXPECT_FALSE(ModifyMode);
    }
};

TEST_F(PrintTest, EveryStyleButTheTemplatesShowsTheNotice)
{
    // The styles differ in letter case, or are empty or unknown, and each is expected to load the
    // notice report.
    for (const QString& style : {QStringLiteral("style1"), QStringLiteral("STYLE2"), QString(), QStringLiteral("其他")}) {
        frmDrawing* w = openViewed();
        setStyle(style);
        w->cmdPrint_Click();
        EXPECT_TRUE(Windows::isLoaded(QStringLiteral("rptInceptDrawing_2"))) << style.toStdString();
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
        // The style is kept as written, letter case included, even though the dispatch ignores
        // case.
        EXPECT_EQ(CurrentReportStyle, style);
        expectRecordStays(w);
        // The notice works from the record copied into labelofdrawing: one row, the viewed
        // drawing.
        EXPECT_EQ(rows(QStringLiteral("labelofdrawing")).size(), 1) << "the notice keeps its record";
        // Unloading both windows and emptying the drawing table lets the next pass's openViewed
        // insert its single row again.
        Windows::unload(QStringLiteral("rptInceptDrawing_2"));
        Windows::unload(QStringLiteral("frmDrawing"));
        Db::exec(DbConnection(), QStringLiteral("DELETE FROM drawing"));
    }
}

TEST_F(PrintTest, DesignedTemplateGetsTheDrawingKind)
{
    frmDrawing* w = openViewed();
    // Without the designer hooked: the missing-template message.
    setStyle(QStringLiteral("Manual_Draw"));
    // No template printer is hooked yet, so the Manual_Draw style ends in the missing-template
    // message rather than a call.
    w->cmdPrint_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("未指定打印模板，请确认 系统设置 中已指定了正确的模板。    "));
    expectRecordStays(w);

    int kind = 0;
    RecordPrinting::PrintWithTemplate = [&kind](int k) { kind = k; };
    for (const QString& style : {QStringLiteral("MANUAL_DRAW"), QStringLiteral("manual_draw")}) {
        kind = 0;
        dialogs.clear();
        setStyle(style);
        w->cmdPrint_Click();
        // Both spellings of the style reach the designed template with kind 3, the value the
        // drawing window passes.
        EXPECT_EQ(kind, 3);
        EXPECT_TRUE(dialogs.shown.isEmpty());
        expectRecordStays(w);
    }
}

TEST_F(PrintTest, DocumentTemplatePrintsTheLabelTableOrReportsAMissingTemplate)
{
    frmDrawing* w = openViewed();
    setStyle(QStringLiteral("Manual_Word"));
    // An empty Draw_T template path stops the print before the field list is read, so the hook is
    // not called.
    WriteIni(QStringLiteral("Report"), QStringLiteral("Draw_T"), QString());
    QStringList call;
    RecordPrinting::PrintRecordToWord = [&](const QString& fields, const QString& path, const QString& table, bool visible) {
        call = {fields, path, table, visible ? QStringLiteral("visible") : QStringLiteral("hidden")};
    };
    w->cmdPrint_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("未指定打印模板，请确认 系统设置 中已指定了正确的模板。    "));
    EXPECT_TRUE(call.isEmpty());
    expectRecordStays(w);

    // A template without its field list file: the message names the file that is missing.
    QDir().mkpath(userFolder() + QStringLiteral("/Template"));
    // The field list file is removed so the second click, which now has a template path, fails on
    // that file.
    QFile::remove(userFolder() + QStringLiteral("/Template/drw_W.fmt"));
    WriteIni(QStringLiteral("Report"), QStringLiteral("Draw_T"), QStringLiteral("/data/kd_draw.docx"));
    dialogs.clear();
    w->cmdPrint_Click();
    EXPECT_TRUE(dialogs.lastText().contains(userFolder() + QStringLiteral("/Template/drw_W.fmt")))
        << dialogs.lastText().toStdString();
    EXPECT_TRUE(call.isEmpty());
    expectRecordStays(w);

    // With the field list stored in drw_W.fmt, the third click passes the fields, template path,
    // label table and a hidden document to the hook.
    WriteChunkedIni(QStringLiteral("drawing"), QStringLiteral("fields"), QStringLiteral("drawingno,drawingname"),
                    userFolder() + QStringLiteral("/Template/drw_W.fmt"));
    dialogs.clear();
    w->cmdPrint_Click();
    EXPECT_EQ(call, (QStringList{QStringLiteral("drawingno,drawingname"), QStringLiteral("/data/kd_draw.docx"),
                                 QStringLiteral("labelofdrawing"), QStringLiteral("hidden")}));
    EXPECT_TRUE(w->isVisible());
    expectRecordStays(w);
}

// The notice is printed from a save here: AlwaysPrintLabel set, style2 and a Yes answer. The
// refused orientation makes the print fail after the record is stored.
TEST_F(PrintTest, APrinterErrorOfTheNoticeIsReportedAndTheWindowGoesOn)
{
    WriteIni(QStringLiteral("Report"), QStringLiteral("AlwaysPrintLabel"), QStringLiteral("true"));
    setStyle(QStringLiteral("style2"));
    printer.orientationError = {Printer::kSettingRefused, QStringLiteral("refused")};
    frmDrawing* w = open();
    fillNew(w);
    dialogs.clear();
    dialogs.answerNext(Dialogs::Answer::Yes);
    w->cmdSave_Click();
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("异常错误，无法打印！"));
    // No end count and no program end mean the printer error is reported without closing the
    // program.
    EXPECT_EQ(shell.endCount, 0);
    EXPECT_FALSE(Shell::programEnded());
    // A save that prints goes on to the next new record.
    EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
    EXPECT_EQ(field(w, 3)->text(), QString());
    EXPECT_TRUE(w->cmdSave->isEnabled());
    // Print is off because the window has moved on to an empty new record.
    EXPECT_FALSE(w->cmdPrint->isEnabled());
}
