// The handling label and the transfer sheet printed from labelofinfile: run-time cells per row,
// no row, printer errors, and the print command of the window that opens them.
#include "IncomingFixture.h"

#include "registers/incoming/rptInceptDispose_1.h"
#include "registers/incoming/rptInceptDispose_2.h"
#include "platform/Shell.h"
#include "support/FakePrinter.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace modGeneral;

// Report tests fill labelofinfile, open one of the two layouts and inspect the placed cells of the
// built document.
class ReportTest : public IncomingFixture
{
protected:
    void TearDown() override
    {
        // Both report windows are unloaded before the base teardown, so a report left open cannot
        // carry into the next test.
        Windows::unload(QStringLiteral("rptInceptDispose_1"));
        Windows::unload(QStringLiteral("rptInceptDispose_2"));
        IncomingFixture::TearDown();
    }
    QVariantMap labelRow(const QString& number, const QString& receive, const QString& issue)
    {
        return record({{QStringLiteral("inceptno"), number},
                       {QStringLiteral("inceptdate"), receive},
                       {QStringLiteral("issuedate"), issue}});
    }
    // Returns null when there is no document or the page index is past the last page; otherwise it
    // looks up the control on that page.
    static const Report::PlacedItem* cell(const Report::Document* doc, const QString& control, int page = 0)
    {
        return doc && page < doc->pageCount() ? doc->pages()[page].find(control) : nullptr;
    }
    static QString text(const Report::Document* doc, const QString& control, int page = 0)
    {
        const Report::PlacedItem* item = cell(doc, control, page);
        return item ? item->text : QStringLiteral("<none>");
    }
};

TEST_F(ReportTest, HandlingLabelFillsItsRunTimeCellsFromTheRow)
{
    WriteIni(QStringLiteral("Login"), QStringLiteral("UserCo"), QStringLiteral("某市建设局"));
    insertRows(QStringLiteral("labelofinfile"),
               {labelRow(QStringLiteral("Co.-I-R1-N1-(2004)007"), QStringLiteral("2004-08-28 09:05:00"),
                         QStringLiteral("2004-08-20 00:00:00"))});
    rptInceptDispose_1* label = rptInceptDispose_1::Show();
    ASSERT_NE(label, nullptr);
    const Report::Document* doc = label->document();
    ASSERT_EQ(doc->pageCount(), 1);
    // label16 comes from Login UserCo; label13 and label14 take only the date part of the receive
    // and issue times; label15 joins type and class with a hyphen; label12 writes the receive date
    // in words.
    EXPECT_EQ(text(doc, QStringLiteral("label16")), QStringLiteral("某市建设局"));
    EXPECT_EQ(text(doc, QStringLiteral("label13")), QStringLiteral("2004-08-28"));
    EXPECT_EQ(text(doc, QStringLiteral("label14")), QStringLiteral("2004-08-20"));
    EXPECT_EQ(text(doc, QStringLiteral("label15")), QStringLiteral("Root1-Node1"));
    EXPECT_EQ(text(doc, QStringLiteral("label12")), QStringLiteral("2004年08月28日"));
    EXPECT_EQ(text(doc, QStringLiteral("txtInceptNo")), QStringLiteral("Co.-I-R1-N1-(2004)007"));
    EXPECT_EQ(text(doc, QStringLiteral("txtSignContent")), QStringLiteral("同意"));
    EXPECT_EQ(text(doc, QStringLiteral("Label1")), QStringLiteral("收  文  处  理  标  签"));
    // The run-time cell keeps its place in the layout.
    EXPECT_EQ(cell(doc, QStringLiteral("label13"))->local, QRect(6660, 1590, 1875, 285));
    // The orientation is set once, to portrait.
    EXPECT_EQ(printer.orientationsSet, QList<QPageLayout::Orientation>{QPageLayout::Portrait});
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(ReportTest, TransferSheetShowsTheReceiveTimeOnlyWhenStored)
{
    struct Case {
        const char* stored;
        const char* shown;
    };
    // A stored time is shown only when it is not midnight: 09:05:00 becomes "09:05", 00:00:00
    // leaves the date alone, and an empty value stays empty.
    const Case cases[] = {
        {"2004-08-28 09:05:00", "2004-08-28 09:05"},
        {"2004-08-28 00:00:00", "2004-08-28"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rptInceptDispose_2::ReceiveDateText(QLatin1String(c.stored)), QLatin1String(c.shown)) << c.stored;
    EXPECT_EQ(rptInceptDispose_1::DateInWords(QStringLiteral("2004-08-28")), QStringLiteral("2004年08月28日"));
    // An empty date gives an empty text rather than a malformed one.
    EXPECT_EQ(rptInceptDispose_1::DateInWords(QString()), QString());
}

TEST_F(ReportTest, EveryRowOfABatchGetsItsOwnRunTimeCells)
{
    insertRows(QStringLiteral("labelofinfile"),
               {labelRow(QStringLiteral("A-001"), QStringLiteral("2004-08-28 09:05:00"), QStringLiteral("2004-08-01 00:00:00")),
                labelRow(QStringLiteral("A-002"), QStringLiteral("2004-09-02 00:00:00"), QStringLiteral("2004-09-01 00:00:00"))});
    rptInceptDispose_2* sheet = rptInceptDispose_2::Show();
    ASSERT_NE(sheet, nullptr);
    const Report::Document* doc = sheet->document();
    // Each row of labelofinfile gives its own page.
    ASSERT_EQ(doc->pageCount(), 2);
    EXPECT_EQ(text(doc, QStringLiteral("label14"), 0), QStringLiteral("2004-08-28 09:05"));
    EXPECT_EQ(text(doc, QStringLiteral("label14"), 1), QStringLiteral("2004-09-02"));
    EXPECT_EQ(text(doc, QStringLiteral("txtInceptNo"), 1), QStringLiteral("A-002"));
    EXPECT_EQ(text(doc, QStringLiteral("Label2")), QStringLiteral("Documents Transfer"));
    // The picture cell has an image loaded.
    EXPECT_FALSE(cell(doc, QStringLiteral("Image1"))->picture.isNull());

    // The sheet is unloaded before the label is built from the same two rows.
    Windows::unload(QStringLiteral("rptInceptDispose_2"));
    rptInceptDispose_1* label = rptInceptDispose_1::Show();
    QStringList words;
    for (const Report::Page& page : label->document()->pages())
        for (const Report::PlacedItem* item : page.findAll(QStringLiteral("label12")))
            words << item->text;
    // Each page gets its own date in words, in row order.
    EXPECT_EQ(words, (QStringList{QStringLiteral("2004年08月28日"), QStringLiteral("2004年09月02日")}));
}

TEST_F(ReportTest, WithoutARowTheSheetSaysSoAndTheLabelPrintsItsCaptions)
{
    rptInceptDispose_2* sheet = rptInceptDispose_2::Show();
    ASSERT_NE(sheet, nullptr);
    // With no row the sheet shows one dialog, titled 打印, and never sets an orientation.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("打印初始化错误，或未找到待打印记录！"));
    EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("打印"));
    EXPECT_TRUE(printer.orientationsSet.isEmpty());

    dialogs.clear();
    WriteIni(QStringLiteral("Login"), QStringLiteral("UserCo"), QStringLiteral("某市建设局"));
    // The label with no row raises no dialog and still builds one page of its captions.
    rptInceptDispose_1* label = rptInceptDispose_1::Show();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    const Report::Document* doc = label->document();
    ASSERT_EQ(doc->pageCount(), 1);
    EXPECT_EQ(text(doc, QStringLiteral("label16")), QStringLiteral("某市建设局"));
    EXPECT_EQ(text(doc, QStringLiteral("Label2")), QStringLiteral("接收号:"));
    for (const char* empty : {"label12", "label13", "label14", "label15", "txtInceptNo"}) {
        const Report::PlacedItem* item = cell(doc, QLatin1String(empty));
        // A run-time cell may be absent or empty, but must not carry text.
        EXPECT_TRUE(!item || item->text.isEmpty()) << empty;
    }
}

TEST_F(ReportTest, PrinterErrorsAreReportedAndTheProgramGoesOn)
{
    insertRows(QStringLiteral("labelofinfile"),
               {labelRow(QStringLiteral("A-001"), QStringLiteral("2004-08-28 00:00:00"), QStringLiteral("2004-08-01 00:00:00"))});
    // With no printer, the label preview still builds its page without a dialog.
    printer.available = false;
    rptInceptDispose_1* label = rptInceptDispose_1::Show();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "no printer is no error for a preview";
    EXPECT_EQ(label->document()->pageCount(), 1);

    dialogs.clear();
    printer.available = true;
    // A refused orientation is reported with the shared printer error text, and the program is not
    // ended.
    printer.orientationError = {Printer::kSettingRefused, QStringLiteral("refused")};
    rptInceptDispose_2* sheet = rptInceptDispose_2::Show();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(dialogs.lastText(), Report::printerErrorText());
    EXPECT_FALSE(Shell::programEnded());
    EXPECT_EQ(shell.endCount, 0);
}

TEST_F(ReportTest, PrintCommandOpensTheLayoutOfTheStyleWithTheViewedRecord)
{
    insertRows(QStringLiteral("infile"), {record({{QStringLiteral("inceptdate"), QStringLiteral("2004-08-28 09:05:00")}})});
    frmInfile* w = open();
    // The style is matched without regard to case: "Style1" opens the label layout and "STYLE2"
    // the transfer sheet.
    for (const char* style : {"Style1", "STYLE2"}) {
        QueryRecordName = QStringLiteral("通知");
        QueryRecordNo = QStringLiteral("Co.-I-R1-N1-(2004)001");
        // Each pass reloads the record, then sets the style before printing.
        w->cmdRefresh_Click();
        WriteIni(QStringLiteral("Report"), QStringLiteral("ReportStyle"), QLatin1String(style));
        w->cmdPrintLabel_Click();
        const QString name = QString::fromLatin1(style).toLower() == QLatin1String("style1") ? QStringLiteral("rptInceptDispose_1")
                                                                                            : QStringLiteral("rptInceptDispose_2");
        auto* report = qobject_cast<Report::PreviewWindow*>(Windows::find(name));
        ASSERT_NE(report, nullptr) << style;
        EXPECT_EQ(text(report->document(), QStringLiteral("txtFileName")), QStringLiteral("通知"));
        // The printed record stays on screen.
        EXPECT_EQ(status(), QStringLiteral("浏览记录"));
        EXPECT_TRUE(w->cmdPrintLabel->isEnabled());
    }
    // The sheet opened in the second pass shows the receive time with its minutes, since it is not
    // midnight.
    EXPECT_EQ(text(qobject_cast<Report::PreviewWindow*>(Windows::find(QStringLiteral("rptInceptDispose_2")))->document(),
                   QStringLiteral("label14")),
              QStringLiteral("2004-08-28 09:05"));
}

// The window manager may hand the activation to another window of the program when the print
// dialog closes; the sheet is the active window again, and Esc closes it.
TEST_F(ReportTest, TheSheetIsActiveAgainAfterItsPrintDialogAndClosesOnEsc)
{
    insertRows(QStringLiteral("labelofinfile"),
               {labelRow(QStringLiteral("A-001"), QStringLiteral("2004-08-28 00:00:00"), QStringLiteral("2004-08-01 00:00:00"))});
    // QPointer becomes null once the sheet is deleted, which the Esc check relies on.
    QPointer<rptInceptDispose_2> sheet = rptInceptDispose_2::Show();
    ASSERT_NE(sheet, nullptr);
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    QWidget other;
    other.show();
    // While the print dialog is up, the hook hands activation to another window and waits until it
    // holds it.
    dialogs.onPrinterDialog = [&other] {
        other.activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&other] { return QApplication::activeWindow() == &other; }));
    };
    // The print dialog is answered as cancelled.
    dialogs.printerAnswer(false);
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("cmdPrint")), Qt::LeftButton);
    dialogs.onPrinterDialog = nullptr;
    EXPECT_EQ(dialogs.printerDialogs, 1);
    ASSERT_FALSE(sheet.isNull());
    EXPECT_TRUE(QTest::qWaitFor([&sheet] { return QApplication::activeWindow() == sheet.data(); }));
    // Esc goes to the focused widget if any, else to the sheet itself.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet.data(), Qt::Key_Escape);
    // Closing by Esc deletes the sheet and removes it from the window registry.
    EXPECT_TRUE(QTest::qWaitFor([&sheet] { return sheet.isNull(); }));
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("rptInceptDispose_2")));
}

TEST_F(ReportTest, SaveWithTheLabelQuestionPrintsTheStoredRow)
{
    frmInfile* w = open();
    fillRequired(w);
    w->cobUrgentLevel->setEditText(QStringLiteral("特急"));
    // The Yes answers the question of printing the label after the save.
    dialogs.answerNext(Dialogs::Answer::Yes);
    w->cmdSave_Click();
    ASSERT_EQ(count(QStringLiteral("infile")), 1);
    QVariantMap stored = rows(QStringLiteral("infile")).first();
    QVariantMap label = rows(QStringLiteral("labelofinfile")).value(0);
    // lk_rowid is dropped from both rows, as it is the only column expected to differ between the
    // two tables.
    stored.remove(QStringLiteral("lk_rowid"));
    label.remove(QStringLiteral("lk_rowid"));
    EXPECT_EQ(label, stored) << "the label holds exactly the stored row";
    auto* report = qobject_cast<rptInceptDispose_1*>(Windows::find(QStringLiteral("rptInceptDispose_1")));
    ASSERT_NE(report, nullptr);
    // The label layout opened with the saved row, and the window moved on to a new record.
    EXPECT_EQ(text(report->document(), QStringLiteral("txtFileName")), QStringLiteral("会议通知"));
    EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
}

TEST_F(ReportTest, StoredRecordWhosePrintingFailsIsReportedAsStored)
{
    // manual_word with no template path fails to print after the row is stored.
    WriteIni(QStringLiteral("Report"), QStringLiteral("ReportStyle"), QStringLiteral("manual_word"));
    frmInfile* w = open();
    fillRequired(w);
    dialogs.answerNext(Dialogs::Answer::Yes);
    w->cmdSave_Click();
    EXPECT_EQ(count(QStringLiteral("infile")), 1);
    ASSERT_GE(dialogs.shown.size(), 3);
    EXPECT_EQ(dialogs.shown[1].text, QStringLiteral("未指定打印模板，请确认 系统设置 中已指定了正确的模板。    "));
    // The second and third dialogs give the template error and then the notice that the record was
    // stored without printing.
    EXPECT_EQ(dialogs.shown[2].text, QStringLiteral("记录已保存，但未能打印：未指定打印模板"));
    EXPECT_FALSE(ModifyMode);
}
