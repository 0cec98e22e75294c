// The drawing issue notice printed from labelofdrawing: its cells, pages, PDF, preview window
// and printer errors.
#include "core/Windows.h"
#include "platform/Shell.h"
#include "registers/drawing/rptInceptDrawing_2.h"
#include "support/AppFixture.h"
#include "support/FakePrinter.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

const int kPageHeader = 870;  // the page header's height: detail bands start below it

// Builds one labelofdrawing row in which only the requisition number and the receive date vary.
// localyear is the first four characters of indate, so "2004-03-07 00:00:00" gives "2004".
// originalrequisitionno "LL-9" appears in no bound cell, which lets a test check that issue rows
// stay off the page.
QVariantMap drawingRow(const QString& requisitionNo, const QString& indate)
{
    return {
        {QStringLiteral("specialist"), QStringLiteral("结构")},
        {QStringLiteral("drawinglocation"), QStringLiteral("J-101")},
        {QStringLiteral("drawingno"), QStringLiteral("JG-01~JG-12")},
        {QStringLiteral("drawingname"), QStringLiteral("一层结构平面图")},
        {QStringLiteral("drawingver"), QStringLiteral("第 1 版")},
        {QStringLiteral("incopy"), QStringLiteral("3")},
        {QStringLiteral("inpages"), QStringLiteral("12")},
        {QStringLiteral("indate"), indate},
        {QStringLiteral("drawingfrom"), QStringLiteral("市设计院")},
        {QStringLiteral("signman"), QStringLiteral("张三")},
        {QStringLiteral("localyear"), indate.left(4)},
        {QStringLiteral("requisitionno"), requisitionNo},
        {QStringLiteral("originalrequisitionno"), QStringLiteral("LL-9")},
        {QStringLiteral("issueman"), QStringLiteral("李四")},
        {QStringLiteral("firsttypeindex"), 0},
        {QStringLiteral("secondtypeindex"), 0},
        {QStringLiteral("briefinfo"), QStringLiteral("加急")},
    };
}

// Runs pending events so that activation changes arrive.
void settle()
{
    // Runs several passes because handling one event can post more. The count is fixed rather than
    // waiting for an empty queue.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

class NoticeTest : public AppFixture
{
protected:
    // The base setup runs before the database opens. Each test then inserts its rows before
    // calling showNotice, because the notice reads labelofdrawing as it is shown.
    void SetUp() override
    {
        AppFixture::SetUp();
        openDatabase();
    }

    // Settles after Show so that the preview's activation and maximising have arrived before a
    // test checks the focus window, visibility or dialogs.
    rptInceptDrawing_2* showNotice()
    {
        rptInceptDrawing_2* notice = rptInceptDrawing_2::Show();
        settle();
        return notice;
    }

    // Tests set available, orientationError or jobsFail before showing or printing, and afterwards
    // read orientationsSet and jobs.
    FakePrinter printer;
};

// With one row there is one page. Each bound cell holds its column's value on a single line, at
// its design rectangle within the section, moved down by the page header on the page. For example,
// txtRequisitionNo at local top 1275 lands at page top 1275 + 870 = 2145.
TEST_F(NoticeTest, EveryBoundCellShowsItsColumnAtItsPosition)
{
    const QVariantMap row = drawingRow(QStringLiteral("TZ-2004-001"), QStringLiteral("2004-03-07 00:00:00"));
    insertRows(QStringLiteral("labelofdrawing"), {row});
    rptInceptDrawing_2* notice = showNotice();
    ASSERT_NE(notice, nullptr);
    ASSERT_EQ(notice->document()->pageCount(), 1);
    const Report::Page& page = notice->document()->pages()[0];

    struct Cell {
        const char* control;
        const char* column;
        QRect rect;
    };
    // Each entry gives a control name, the column it is bound to, and its design rectangle as x,
    // y, width and height.
    const Cell cells[] = {
        {"txtRequisitionNo", "requisitionno", {6015, 1275, 2595, 240}},
        {"txtDrawingName", "drawingname", {6030, 1665, 2595, 240}},
        {"txtSignMan", "signman", {6060, 2040, 1440, 240}},
        {"txtDrawingNo", "drawingno", {1650, 2955, 6870, 240}},
        {"txtDrawingVer", "drawingver", {1650, 3360, 3885, 240}},
        {"txtInCopy", "incopy", {6810, 3345, 405, 240}},
        {"txtInPages", "inpages", {8115, 3360, 435, 240}},
        {"txtDrawingFrom", "drawingfrom", {1650, 3780, 4395, 240}},
        {"txtIssueMan", "issueman", {7050, 3765, 1485, 240}},
        {"txtBriefInfo", "briefinfo", {1635, 4170, 6930, 240}},
    };
    for (const Cell& cell : cells) {
        SCOPED_TRACE(cell.control);
        const Report::PlacedItem* item = page.find(QLatin1String(cell.control));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text, row.value(QLatin1String(cell.column)).toString());
        // Short values must not wrap: the only line is the whole text.
        EXPECT_EQ(item->lineTexts(), QStringList{item->text});
        EXPECT_EQ(item->local, cell.rect);
        EXPECT_EQ(item->rect, cell.rect.translated(0, kPageHeader));
        EXPECT_EQ(item->section, QStringLiteral("Section1"));
    }

    // The run-time receive date and the fixed captions around it.
    const Report::PlacedItem* date = page.find(QStringLiteral("Label15"));
    ASSERT_NE(date, nullptr);
    // Only the date part of indate is shown; the time of day is dropped.
    EXPECT_EQ(date->text, QStringLiteral("2004-03-07"));
    EXPECT_EQ(date->local, QRect(6060, 2385, 1470, 255));
    EXPECT_EQ(page.find(QStringLiteral("Label28"))->text, QStringLiteral("图纸处理标签 "));
    EXPECT_EQ(page.find(QStringLiteral("Label11"))->text,
              QStringLiteral("请将上述图纸自存     套，其余下发至以下单位（人）："));
    EXPECT_EQ(page.find(QStringLiteral("Label13"))->rect, QRect(1095, 360, 7080, 285));
    EXPECT_EQ(page.find(QStringLiteral("Image1"))->rect, QRect(330, 75, 660, 525));
    EXPECT_FALSE(page.find(QStringLiteral("Image1"))->picture.isNull());
    // The issue rows are not printed.
    for (const Report::PlacedItem& item : page.items)
        EXPECT_NE(item.text, QStringLiteral("LL-9"));

    // Portrait was set on the printer, and the notice is shrunk to one page.
    EXPECT_EQ(printer.orientationsSet, QList<QPageLayout::Orientation>{QPageLayout::Portrait});
    // A scale below 1.0 is how the notice is shrunk to fit the single page.
    EXPECT_LT(notice->document()->scale(), 1.0);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(NoticeTest, ReceiveDateCellTakesTheDateOnly)
{
    struct Case {
        const char* stored;
        const char* shown;
    };
    // A stored value that is empty or not a date gives an empty cell, not an error.
    const Case cases[] = {
        {"2004-03-07 00:00:00", "2004-03-07"},
        {"2004-08-28 09:05:00", "2004-08-28"},
        {"", ""},
        {"not a date", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rptInceptDrawing_2::ReceiveDateText(QLatin1String(c.stored)), QLatin1String(c.shown)) << c.stored;
}

TEST_F(NoticeTest, LongValuesGrowTheirCellsAndPushTheRestDown)
{
    QVariantMap row = drawingRow(QStringLiteral("TZ-2004-001"), QStringLiteral("2004-03-07 00:00:00"));
    const QString longNo = QStringLiteral("JG-01,JG-02,JG-03,JG-04,JG-05,JG-06,JG-07,JG-08,JG-09,JG-10,"
                                          "JG-11,JG-12,JG-13,JG-14,JG-15,JG-16,JG-17,JG-18,JG-19,JG-20");
    const QString longRemark = QStringLiteral("本套图纸为施工图第二次修改版，替换二零零三年十二月发放的全部图纸，"
                                              "旧版图纸请于收到后一周内交回资料室登记作废，不得继续用于施工。");
    // Both long values are too wide for their one-line cells of 6870 and 6930 wide, so they must
    // wrap.
    row[QStringLiteral("drawingno")] = longNo;
    row[QStringLiteral("briefinfo")] = longRemark;
    insertRows(QStringLiteral("labelofdrawing"), {row});
    rptInceptDrawing_2* notice = showNotice();
    ASSERT_NE(notice, nullptr);
    ASSERT_EQ(notice->document()->pageCount(), 1);
    const Report::Page& page = notice->document()->pages()[0];

    for (const char* name : {"txtDrawingNo", "txtBriefInfo"}) {
        SCOPED_TRACE(name);
        const Report::PlacedItem* item = page.find(QLatin1String(name));
        ASSERT_NE(item, nullptr);
        EXPECT_GT(item->lines.size(), 1);
        // Joining the wrapped lines with no separator must rebuild the value exactly, so wrapping
        // neither drops nor adds characters.
        EXPECT_EQ(item->lineTexts().join(QString()), item->text);  // nothing cut
        EXPECT_GE(item->local.height(), item->lines.size() * item->lineHeight);
        for (const Report::TextLine& line : item->lines)
            EXPECT_LE(line.width, item->local.width());
    }
    const Report::PlacedItem* drawingNo = page.find(QStringLiteral("txtDrawingNo"));
    EXPECT_EQ(drawingNo->text, longNo);
    EXPECT_EQ(page.find(QStringLiteral("txtBriefInfo"))->text, longRemark);
    // Controls beside the grown cell stay; those below it move down past its bottom.
    EXPECT_EQ(page.find(QStringLiteral("Label3"))->local.top(), 2955);
    const int below = page.find(QStringLiteral("Label5"))->local.top();
    EXPECT_GE(below, drawingNo->local.bottom());
    // Label5 moves down by exactly the growth of txtDrawingNo. If the cell grows from 240 to 720,
    // Label5 goes from 3360 to 3840.
    EXPECT_EQ(below - 3360, drawingNo->local.height() - 240);
    const Report::PlacedItem* brief = page.find(QStringLiteral("txtBriefInfo"));
    // top plus height is used here because QRect::bottom() is one less than that.
    EXPECT_GE(page.find(QStringLiteral("Line2"))->local.top(), brief->local.top() + brief->local.height());
}

TEST_F(NoticeTest, EachRowPrintsItsOwnPage)
{
    // Two rows must give two pages, each carrying only its own row.
    insertRows(QStringLiteral("labelofdrawing"),
               {drawingRow(QStringLiteral("TZ-2004-001"), QStringLiteral("2004-03-07 00:00:00")),
                drawingRow(QStringLiteral("TZ-2004-002"), QStringLiteral("2004-04-12 00:00:00"))});
    rptInceptDrawing_2* notice = showNotice();
    ASSERT_NE(notice, nullptr);
    const Report::Document* doc = notice->document();
    ASSERT_EQ(doc->pageCount(), 2);
    const char* numbers[] = {"TZ-2004-001", "TZ-2004-002"};
    const char* dates[] = {"2004-03-07", "2004-04-12"};
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        const Report::Page& page = doc->pages()[p];
        EXPECT_EQ(page.findAll(QStringLiteral("txtRequisitionNo")).size(), 1);
        EXPECT_EQ(page.find(QStringLiteral("txtRequisitionNo"))->text, QLatin1String(numbers[p]));
        // row is the index of the data row the page was filled from, so page p shows row p.
        EXPECT_EQ(page.find(QStringLiteral("txtRequisitionNo"))->row, p);
        EXPECT_EQ(page.find(QStringLiteral("Label15"))->text, QLatin1String(dates[p]));
        EXPECT_NE(page.find(QStringLiteral("Label32")), nullptr);  // page header on every page
        // Each page repeats the header, so detail controls start kPageHeader below the top on
        // every page, not just the first.
        EXPECT_EQ(page.find(QStringLiteral("txtRequisitionNo"))->rect.top(), kPageHeader + 1275);
    }
}

TEST_F(NoticeTest, PdfOfTheNoticeHasVisibleContent)
{
    insertRows(QStringLiteral("labelofdrawing"),
               {drawingRow(QStringLiteral("TZ-2004-001"), QStringLiteral("2004-03-07 00:00:00"))});
    rptInceptDrawing_2* notice = showNotice();
    ASSERT_NE(notice, nullptr);
    const QString pdf = home() + QStringLiteral("/notice.pdf");
    Printer::Error error;
    // error is filled only on failure; its description explains a failed write in the test output.
    ASSERT_TRUE(notice->document()->writePdf(pdf, &error)) << error.description.toStdString();
    EXPECT_EQ(FakePrinter::pdfPageCount(pdf), 1);

    // Renders the PDF at 50 dpi to a single PNG named from the prefix home()/notice, so the test
    // can check what a viewer would draw.
    QProcess ppm;
    ppm.start(QStringLiteral("pdftoppm"),
              {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
               home() + QStringLiteral("/notice")});
    ASSERT_TRUE(ppm.waitForFinished(30000));
    ASSERT_EQ(ppm.exitCode(), 0) << ppm.readAllStandardError().toStdString();
    QImage png(home() + QStringLiteral("/notice.png"));
    ASSERT_FALSE(png.isNull());
    EXPECT_NEAR(png.width(), 413, 2);  // A4 at 50 dpi
    // Counts pixels darker than mid-grey. More than 500 means text and lines were drawn, not a
    // blank page.
    int dark = 0;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x)
            if (qGray(png.pixel(x, y)) < 128)
                ++dark;
    EXPECT_GT(dark, 500);

    // The text is real text in the PDF, in the layout's order.
    QProcess text;
    // The "-" argument sends the extracted text to standard output, so a match shows the PDF holds
    // selectable text rather than only drawn shapes.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString content = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(content.contains(QStringLiteral("TZ-2004-001"))) << content.toStdString();
    EXPECT_TRUE(content.contains(QStringLiteral("一层结构平面图"))) << content.toStdString();
}

TEST_F(NoticeTest, NoRowGivesTheMessageAndAnEmptyNotice)
{
    // No rows are inserted, so the notice finds nothing to print.
    rptInceptDrawing_2* notice = showNotice();
    ASSERT_NE(notice, nullptr);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("打印初始化错误，或未找到待打印记录！"));
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("打印"));
    EXPECT_EQ(dialogs.shown[0].style, Dialogs::Style::Information);
    // With no rows, no orientation is set on the printer, yet the preview still opens with one
    // empty page that has no receive-date cell.
    EXPECT_TRUE(printer.orientationsSet.isEmpty());
    EXPECT_TRUE(notice->isVisible());
    ASSERT_EQ(notice->document()->pageCount(), 1);
    EXPECT_EQ(notice->document()->pages()[0].find(QStringLiteral("Label15")), nullptr);
}

TEST_F(NoticeTest, WithoutAPrinterThePreviewOpensAndPrintsToAPdfFile)
{
    insertRows(QStringLiteral("labelofdrawing"),
               {drawingRow(QStringLiteral("TZ-2004-001"), QStringLiteral("2004-03-07 00:00:00"))});
    // With no printer the notice must still build its pages and open the preview without a
    // message.
    printer.available = false;
    rptInceptDrawing_2* notice = showNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->document()->pages()[0].find(QStringLiteral("Label15"))->text, QStringLiteral("2004-03-07"));

    // Print from the preview: the print dialog opens on its file output; a cancel prints nothing.
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("通知单.pdf"));
    // No answer has been set for this first dialog, so it is cancelled and no file is written.
    click(child<QPushButton>(notice, QStringLiteral("cmdPrint")));
    settle();
    EXPECT_EQ(dialogs.printerDialogs, 1);
    // The print job is named after the preview's window title.
    EXPECT_EQ(dialogs.printerDocNames.last(), notice->windowTitle());
    EXPECT_FALSE(QFile::exists(pdf));

    // Accepted with a file named: the pages are in that PDF, and nothing went to a queue.
    dialogs.printerAnswer(true, pdf);
    click(child<QPushButton>(notice, QStringLiteral("cmdPrint")));
    settle();
    EXPECT_EQ(dialogs.printerDialogs, 2);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_EQ(FakePrinter::pdfPageCount(pdf), notice->document()->pageCount());
    // Output to a file bypasses the printer, so no job is recorded and the preview stays loaded.
    EXPECT_TRUE(printer.jobs.isEmpty());
    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("rptInceptDrawing_2")));
}

TEST_F(NoticeTest, OtherPrinterErrorsAreReportedAndTheProgramGoesOn)
{
    insertRows(QStringLiteral("labelofdrawing"),
               {drawingRow(QStringLiteral("TZ-2004-001"), QStringLiteral("2004-03-07 00:00:00"))});
    // A refused orientation setting is reported with the generic printer message rather than
    // ending the program.
    printer.orientationError = {Printer::kSettingRefused, QStringLiteral("refused")};
    rptInceptDrawing_2* notice = showNotice();
    ASSERT_NE(notice, nullptr);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("异常错误，无法打印！"));
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("打印错误"));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_FALSE(Shell::programEnded());
    EXPECT_EQ(shell.endCount, 0);

    // A job that cannot start: reported, the preview stays, the program goes on.
    dialogs.clear();
    printer.jobsFail = true;
    dialogs.printerAnswer(true);
    click(child<QPushButton>(notice, QStringLiteral("cmdPrint")));
    settle();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("异常错误，无法打印！"));
    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("rptInceptDrawing_2")));
    EXPECT_EQ(shell.endCount, 0);
}

TEST_F(NoticeTest, PrintCommandPrintsEveryPageAfterTheDialog)
{
    insertRows(QStringLiteral("labelofdrawing"),
               {drawingRow(QStringLiteral("TZ-2004-001"), QStringLiteral("2004-03-07 00:00:00")),
                drawingRow(QStringLiteral("TZ-2004-002"), QStringLiteral("2004-04-12 00:00:00"))});
    rptInceptDrawing_2* notice = showNotice();
    ASSERT_NE(notice, nullptr);

    // Cancelled: nothing printed.
    click(child<QPushButton>(notice, QStringLiteral("cmdPrint")));
    EXPECT_EQ(dialogs.printerDialogs, 1);
    ASSERT_EQ(printer.jobs.size(), 1);
    EXPECT_FALSE(QFile::exists(printer.jobs[0]));

    dialogs.printerAnswer(true);
    click(child<QPushButton>(notice, QStringLiteral("cmdPrint")));
    EXPECT_EQ(dialogs.printerDialogs, 2);
    ASSERT_EQ(printer.jobs.size(), 2);
    // One accepted job holds both rows' pages.
    EXPECT_EQ(FakePrinter::pdfPageCount(printer.jobs[1]), 2);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Dialogs whose print dialog is a real window that takes the activation while it is open.
class ActivatingDialogs : public FakeDialogs
{
public:
    // Shows a real dialog and gives it the activation, as a system print dialog would. It records
    // whether the dialog actually got the focus, closes it, and then answers as the base dialogs
    // do.
    bool printer(QWidget* parent, QPrinter* p) override
    {
        QDialog dialog(parent);
        dialog.show();
        dialog.activateWindow();
        settle();
        dialogWasActive = QGuiApplication::focusWindow() == dialog.windowHandle();
        dialog.close();
        return FakeDialogs::printer(parent, p);
    }
    bool dialogWasActive = false;
};

TEST_F(NoticeTest, PreviewSurvivesItsOwnDialogsButClosesWhenAnotherWindowIsActivated)
{
    insertRows(QStringLiteral("labelofdrawing"),
               {drawingRow(QStringLiteral("TZ-2004-001"), QStringLiteral("2004-03-07 00:00:00"))});
    ActivatingDialogs activating;
    Dialogs::setBackend(&activating);
    // Puts the fixture's dialogs back as the backend when the test leaves, even when an ASSERT
    // returns early.
    struct Restore {
        FakeDialogs* fake;
        ~Restore() { Dialogs::setBackend(fake); }
    } restore{&dialogs};
    // Another window of the program, used later to pull the activation away from the preview.
    auto* other = new QWidget;  // the fixture deletes the windows left open
    other->show();
    settle();

    // QPointer turns null once the preview is deleted, which is how the test sees the preview
    // close.
    QPointer<rptInceptDrawing_2> notice = showNotice();
    ASSERT_TRUE(notice);
    ASSERT_EQ(QGuiApplication::focusWindow(), notice->windowHandle());
    EXPECT_TRUE(notice->windowState() & Qt::WindowMaximized);

    // Its print dialog takes the activation: the preview stays.
    click(child<QPushButton>(notice, QStringLiteral("cmdPrint")));
    settle();
    // The dialog really held the focus, so the preview survived losing the activation to its own
    // dialog.
    EXPECT_TRUE(activating.dialogWasActive);
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());

    // A message box while another window comes forward: the preview stays too.
    activating.onMessage = [&](const FakeDialogs::Shown&) {
        other->activateWindow();
        settle();
    };
    printer.jobsFail = true;
    activating.printerAnswer(true);
    click(child<QPushButton>(notice, QStringLiteral("cmdPrint")));
    settle();
    EXPECT_TRUE(activating.sawText(Report::printerErrorText()));
    ASSERT_TRUE(notice);
    activating.onMessage = nullptr;

    // Another window of the program becomes active: the preview closes and its connection goes.
    notice->activateWindow();
    settle();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(Db::connection(rptEnvironment::ConnectionName).isOpen());
    other->activateWindow();
    settle();
    // Activating the other window closed and deleted the preview, unloaded it, and closed its
    // report connection.
    EXPECT_FALSE(notice);
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("rptInceptDrawing_2")));
    EXPECT_FALSE(Db::connection(rptEnvironment::ConnectionName).isOpen());
}

}  // namespace
