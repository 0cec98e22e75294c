// The outgoing transfer sheet printed from labelofoutfile: its cells for the recipients, the
// documents sent and the signing box, one sheet per row, and its messages.
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Shell.h"
#include "registers/outgoing/rptIssueDispose_2.h"
#include "support/AppFixture.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>

namespace {

// Used below to turn a cell's band-local rectangle into its place on the page.
const int kPageHeader = 915;  // detail bands start below the page header

// Builds one labelofoutfile row with the columns the sheet reads. Annex columns hold two commas,
// the stored form of three empty rows, and the zero time makes only the date print. Entries in
// changes replace or add columns.
QVariantMap outRow(const QVariantMap& changes = {})
{
    QVariantMap row{
        {QStringLiteral("filetype"), QStringLiteral("函件")},
        {QStringLiteral("issueno"), QStringLiteral("FW-2004-001")},
        {QStringLiteral("issuedate"), QStringLiteral("2004-08-28 00:00:00")},
        {QStringLiteral("issuedepart"), QStringLiteral("工程部")},
        {QStringLiteral("draftsman"), QStringLiteral("王五")},
        {QStringLiteral("inceptunit"), QStringLiteral("甲")},
        {QStringLiteral("fileclass"), QStringLiteral("通知")},
        {QStringLiteral("filename"), QStringLiteral("关于进度的通知")},
        {QStringLiteral("share"), QStringLiteral("1")},
        {QStringLiteral("issueman"), QStringLiteral("李四")},
        {QStringLiteral("pages"), QStringLiteral("1")},
        {QStringLiteral("copyto"), QString()},
        {QStringLiteral("annextopic"), QStringLiteral(",,")},
        {QStringLiteral("annexno"), QStringLiteral(",,")},
        {QStringLiteral("annexpages"), QStringLiteral(",,")},
        {QStringLiteral("copyshare"), QStringLiteral("1")},
        {QStringLiteral("localyear"), QStringLiteral("2004")},
    };
    for (auto it = changes.begin(); it != changes.end(); ++it)
        row[it.key()] = it.value();
    return row;
}

// Runs the event loop a few times, so that work queued after Show(), such as deleting a replaced
// sheet, has run before the checks.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The text a control prints on a page; empty when it prints nothing.
QString textOf(const Report::Page& page, const char* control)
{
    const Report::PlacedItem* item = page.find(QLatin1String(control));
    return item ? item->text : QString();
}

class TransferSheetTest : public AppFixture
{
protected:
    // Each test starts with an open database, so labelofoutfile can be filled before the sheet is
    // shown.
    void SetUp() override
    {
        AppFixture::SetUp();
        openDatabase();
    }

    // Inserts the rows, if any, into labelofoutfile, opens the sheet through Show(), and lets
    // pending events run. An empty list shows the sheet over an empty table.
    rptIssueDispose_2* showSheet(const QList<QVariantMap>& rows)
    {
        if (!rows.isEmpty())
            insertRows(QStringLiteral("labelofoutfile"), rows);
        rptIssueDispose_2* sheet = rptIssueDispose_2::Show();
        settle();
        return sheet;
    }

    // The single page of a one-row sheet.
    const Report::Page& onlyPage(rptIssueDispose_2* sheet)
    {
        // Records a failure when the sheet has more than one page, but still returns page 0.
        EXPECT_EQ(sheet->document()->pageCount(), 1);
        return sheet->document()->pages()[0];
    }
};

TEST_F(TransferSheetTest, BoundCellsAndFixedCaptionsAtTheirPlaces)
{
    rptIssueDispose_2* sheet = showSheet({outRow()});
    ASSERT_NE(sheet, nullptr);
    const Report::Page& page = onlyPage(sheet);

    struct Cell {
        const char* control;
        const char* text;
        QRect rect;
    };
    // Expected text and band-local rectangle of each cell before growth. Cells whose top is at or
    // below the main list's layout bottom (2370 + 270) are moved down by the list's growth.
    const Cell cells[] = {
        {"txtIssueNo", "FW-2004-001", {6045, 1470, 2625, 240}},
        {"txtIssueDepart", "工程部", {1635, 3135, 7065, 240}},
        {"txtIssueMan", "李四", {7215, 11580, 1380, 240}},
        {"Label28", "文  件  传  递", {480, 210, 8040, 390}},
        {"Label1", "传递号：", {5085, 1455, 885, 240}},
        {"Label62", "2004-08-28", {6075, 1860, 2580, 240}},
        {"Label58", "关于进度的通知", {1665, 3495, 7005, 270}},
        {"Label15", "主送:", {720, 8835, 570, 240}},
        {"Label56", "发件人：", {7065, 11595, 945, 240}},
    };
    // The main list "\r甲\r" takes three lines: what lies below it moves down by its growth.
    const Report::PlacedItem* mainList = page.find(QStringLiteral("Label63"));
    ASSERT_NE(mainList, nullptr);
    EXPECT_EQ(mainList->local.top(), 2370);
    // The list's layout height is 270. Growth is the height its extra lines added, and it is
    // positive because one unit already takes three lines.
    const int growth = mainList->local.height() - 270;
    EXPECT_GT(growth, 0);
    for (const Cell& c : cells) {
        SCOPED_TRACE(c.control);
        const Report::PlacedItem* item = page.find(QLatin1String(c.control));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text, QString::fromUtf8(c.text));
        EXPECT_EQ(item->section, QStringLiteral("Section1"));
        // For example, txtIssueMan at top 11580 lies below 2640 and moves down by growth, while
        // txtIssueNo at 1470 stays.
        const QRect local = c.rect.translated(0, c.rect.top() >= 2370 + 270 ? growth : 0);
        EXPECT_EQ(item->local, local);
        // The page rectangle is the local one moved down by the page header height.
        EXPECT_EQ(item->rect, local.translated(0, kPageHeader));
    }
    // A short sender prints at the right end of its box.
    EXPECT_EQ(page.find(QStringLiteral("txtIssueMan"))->align, Report::Align::Right);
    // Page header with its logo, and the footer text after (so over) its grey bar.
    EXPECT_EQ(page.find(QStringLiteral("Image1"))->rect, QRect(330, 90, 645, 525));
    EXPECT_FALSE(page.find(QStringLiteral("Image1"))->picture.isNull());
    EXPECT_EQ(textOf(page, "Label13"), QStringLiteral("Ledgerkeeper通用文件处理标签"));
    // Positions of the bar and the footer text in the page's item list, where -1 means not found.
    int bar = -1, footerText = -1;
    for (int i = 0; i < page.items.size(); ++i) {
        if (page.items[i].control == QLatin1String("Label12"))
            bar = i;
        if (page.items[i].control == QLatin1String("Label11"))
            footerText = i;
    }
    ASSERT_GE(bar, 0);
    EXPECT_GT(footerText, bar);
    EXPECT_TRUE(page.items[bar].opaque);
    EXPECT_EQ(page.items[bar].backColour, QColor(192, 192, 192));

    // Showing the sheet sets the orientation exactly once, to portrait.
    EXPECT_EQ(printer.orientationsSet, QList<QPageLayout::Orientation>{QPageLayout::Portrait});
    EXPECT_LT(sheet->document()->scale(), 1.0);  // taller than A4: shrunk to one page
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(TransferSheetTest, IssueDateShowsTheTimeOnlyWhenTheRecordHasOne)
{
    // A midnight time counts as no time. Any other time prints to the minute, without seconds.
    const char* cases[][2] = {
        {"2004-08-28 10:30:00", "2004-08-28 10:30"},
        {"2004-08-28 00:00:00", "2004-08-28"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        // Builds the layout and a one-row document directly, without a window, from a recordset
        // holding only the column under test.
        Report::Layout layout = rptIssueDispose_2::SheetLayout();
        const Db::Recordset rows({QStringLiteral("issuedate")}, {{QString::fromLatin1(c[0])}});
        const Report::Document doc(layout, rows);
        EXPECT_EQ(textOf(doc.pages()[0], "Label62"), QLatin1String(c[1]));
    }
}

// The receipt grid for the recipients and their copies; every filled column shows the pages of
// the documents sent (2 + 3 = 5) as its pages per copy.
TEST_F(TransferSheetTest, ReceiptGridPlacesMainAndCopyUnitsWithTheirCopies)
{
    struct Case {
        const char* inceptunit;
        const char* copyto;
        const char* share;
        const char* copyshare;
        const char* headingB;
        const char* units[3];
        const char* copies[3];
    };
    // Column A takes the first main unit. Column B takes the second main unit when there is one,
    // otherwise the first copy unit, and heading B follows that choice. Column C takes the next
    // copy unit. A lone count with no comma applies to every unit of its list, while an empty item
    // after a comma shows nothing.
    const Case cases[] = {
        // One main unit; columns B and C stay empty even with a copy count.
        {"甲", "", "2", "1", "抄送:", {"甲", "", ""}, {"2", "", ""}},
        {"甲", "乙", "2", "4", "抄送:", {"甲", "乙", ""}, {"2", "4", ""}},
        // One copy count holds for both copy units.
        {"甲", "乙,丙", "1", "4", "抄送:", {"甲", "乙", "丙"}, {"1", "4", "4"}},
        {"甲", "乙,丙", "1", "4,5", "抄送:", {"甲", "乙", "丙"}, {"1", "4", "5"}},
        // Two main units: B takes the second under the heading "主送:".
        {"甲,乙", "", "2", "1", "主送:", {"甲", "乙", ""}, {"2", "2", ""}},
        {"甲,乙", "丙", "2", "4", "主送:", {"甲", "乙", "丙"}, {"2", "2", "4"}},
        {"甲,乙", "丙", "2,3", "4", "主送:", {"甲", "乙", "丙"}, {"2", "3", "4"}},
        {"甲,乙", "丙", "2,3", "4,5", "主送:", {"甲", "乙", "丙"}, {"2", "3", "4"}},
        // Three main units: the third is only in the main list; counts pair by position.
        {"甲,乙,丙", "", "1,2,3", "1", "主送:", {"甲", "乙", ""}, {"1", "2", ""}},
        // Full-width commas separate units and counts too; counts print as typed.
        {"甲", "乙，丙", "2份", "4，5", "抄送:", {"甲", "乙", "丙"}, {"2份", "4", "5"}},
        // Fewer counts than units: the unit without a count shows none.
        {"甲,乙", "", "2,", "1", "主送:", {"甲", "乙", ""}, {"2", "", ""}},
        // No main unit: column A stays empty, the copy units start in column B.
        {"", "乙", "", "4", "抄送:", {"", "乙", ""}, {"", "4", ""}},
        {"", "乙,丙", "", "4,5", "抄送:", {"", "乙", "丙"}, {"", "4", "5"}},
    };
    // Per column A, B and C: the unit name cell, its copy count and its pages per copy.
    const char* const unitCells[] = {"Label64", "Label17", "Label19"};
    const char* const copyCells[] = {"Label65", "Label30", "Label40"};
    const char* const pageCells[] = {"Label53", "Label54", "Label55"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.inceptunit) + " / " + c.copyto + " / " + c.share + " / " + c.copyshare);
        const QVariantMap row = outRow({
            {QStringLiteral("inceptunit"), QString::fromUtf8(c.inceptunit)},
            {QStringLiteral("copyto"), QString::fromUtf8(c.copyto)},
            {QStringLiteral("share"), QString::fromUtf8(c.share)},
            {QStringLiteral("copyshare"), QString::fromUtf8(c.copyshare)},
            {QStringLiteral("annexpages"), QStringLiteral("2,,3")},
        });
        // Empties the label table so each case's sheet reads only its own row.
        Db::exec(modGeneral::DbConnection(), QStringLiteral("DELETE FROM labelofoutfile"));
        rptIssueDispose_2* sheet = showSheet({row});
        ASSERT_NE(sheet, nullptr);
        const Report::Page& page = onlyPage(sheet);
        EXPECT_EQ(textOf(page, "Label16"), QString::fromUtf8(c.headingB));
        EXPECT_EQ(textOf(page, "Label29"), QStringLiteral("抄送:"));
        for (int col = 0; col < 3; ++col) {
            SCOPED_TRACE(col);
            EXPECT_EQ(textOf(page, unitCells[col]), QString::fromUtf8(c.units[col]));
            EXPECT_EQ(textOf(page, copyCells[col]), QString::fromUtf8(c.copies[col]));
            // Pages per copy print only under a filled column. With annexpages 2,,3 they read 5.
            EXPECT_EQ(textOf(page, pageCells[col]), *c.units[col] ? QStringLiteral("5") : QString());
        }
        EXPECT_TRUE(dialogs.shown.isEmpty());
    }
}

TEST_F(TransferSheetTest, UnitListsHoldEveryUnitBetweenCarriageReturns)
{
    // Each unit is wrapped in carriage returns, so the list holds an empty line before every unit
    // and after the last.
    rptIssueDispose_2* sheet = showSheet({outRow({{QStringLiteral("inceptunit"), QStringLiteral("甲,乙,丙")},
                                                  {QStringLiteral("copyto"), QStringLiteral("丁")}})});
    ASSERT_NE(sheet, nullptr);
    const Report::Page& page = onlyPage(sheet);
    const Report::PlacedItem* mainList = page.find(QStringLiteral("Label63"));
    ASSERT_NE(mainList, nullptr);
    EXPECT_EQ(mainList->text, QStringLiteral("\r甲\r\r乙\r\r丙\r"));
    EXPECT_EQ(mainList->lineTexts(), (QStringList{"", "甲", "", "乙", "", "丙", ""}));
    EXPECT_EQ(textOf(page, "Label57"), QStringLiteral("\r丁\r"));
    // The grown list pushes the fields below it down.
    EXPECT_GE(page.find(QStringLiteral("Label4"))->local.top(), mainList->local.bottom());
}

TEST_F(TransferSheetTest, MoreUnitsThanTheGridWarnsAndKeepsEveryUnitOnTheSheet)
{
    // Two main units and two copy units make four in all, one more than the grid's three columns.
    const QVariantMap row = outRow({{QStringLiteral("inceptunit"), QStringLiteral("甲,乙")},
                                    {QStringLiteral("copyto"), QStringLiteral("丙,丁")},
                                    {QStringLiteral("share"), QStringLiteral("2,3")},
                                    {QStringLiteral("copyshare"), QStringLiteral("4,5")},
                                    {QStringLiteral("annexpages"), QStringLiteral("6,,")},
                                    {QStringLiteral("filename"), QStringLiteral("关于技术联系单的复函")}});
    rptIssueDispose_2* sheet = showSheet({row});
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(dialogs.shown.size(), 1);
    // The warning appears once, as information, and the sheet still opens and shows.
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("主送及抄送单位超过 3 个，打印初始化失败！\r部分信息将无法显示并打印！"));
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("提示"));
    EXPECT_EQ(dialogs.shown[0].style, Dialogs::Style::Information);
    EXPECT_TRUE(sheet->isVisible());

    const Report::Page& page = onlyPage(sheet);
    EXPECT_EQ(textOf(page, "Label63"), QStringLiteral("\r甲\r\r乙\r"));
    EXPECT_EQ(textOf(page, "Label57"), QStringLiteral("\r丙\r\r丁\r"));  // 丁 is on the sheet
    EXPECT_EQ(textOf(page, "Label64"), QStringLiteral("甲"));
    EXPECT_EQ(textOf(page, "Label65"), QStringLiteral("2"));
    EXPECT_EQ(textOf(page, "Label17"), QStringLiteral("乙"));
    EXPECT_EQ(textOf(page, "Label30"), QStringLiteral("3"));
    EXPECT_EQ(textOf(page, "Label19"), QStringLiteral("丙"));
    // B holds the second main unit, so C takes the first copy unit 丙 with its count 4, and 丁
    // appears only in the copy list.
    EXPECT_EQ(textOf(page, "Label40"), QStringLiteral("4"));
    // Annex pages 6,, sum to 6, printed under each of the three filled columns.
    for (const char* pages : {"Label53", "Label54", "Label55"})
        EXPECT_EQ(textOf(page, pages), QStringLiteral("6")) << pages;
    // The file name contains 技术联系单, so the signing box caption appears.
    EXPECT_EQ(textOf(page, "Label66"), QStringLiteral("技术联系单/签证批复版签收栏："));
    EXPECT_EQ(printer.orientationsSet, QList<QPageLayout::Orientation>{QPageLayout::Portrait});

    // One main unit and four copy units: B and C take the first two, the list all four.
    Windows::unload(QStringLiteral("rptIssueDispose_2"));
    // Unloads the sheet, clears the table and the dialogs, so the second check starts from
    // nothing.
    Db::exec(modGeneral::DbConnection(), QStringLiteral("DELETE FROM labelofoutfile"));
    dialogs.clear();
    // The default main unit 甲 plus four copy units makes five in all, so the warning shows again.
    sheet = showSheet({outRow({{QStringLiteral("copyto"), QStringLiteral("乙,丙,丁,戊")}})});
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(dialogs.shown.size(), 1);
    const Report::Page& second = onlyPage(sheet);
    EXPECT_EQ(textOf(second, "Label17"), QStringLiteral("乙"));
    EXPECT_EQ(textOf(second, "Label19"), QStringLiteral("丙"));
    EXPECT_EQ(textOf(second, "Label57"), QStringLiteral("\r乙\r\r丙\r\r丁\r\r戊\r"));
}

TEST_F(TransferSheetTest, DocumentsSentKeepTheirRowsAndNumbers)
{
    struct Case {
        const char* topics;
        const char* numbers;
        const char* pages;
        const char* rowTopics[3];
        const char* rowNumbers[3];
        const char* rowNos[3];
        const char* rowPages[3];
    };
    // Each annex column splits on commas into three rows by position. Label59 to Label61 number
    // only the rows that have a topic, while the stored numbers and pages fill their own rows
    // whatever the topic column holds.
    const Case cases[] = {
        {"通知,,报告", "1,2,3", "2,,3", {"通知", "", "报告"}, {"1", "", "3"}, {"1", "2", "3"}, {"2", "", "3"}},
        // An empty first row leaves rows 2 and 3 where they are.
        {",报告,通知", ",B-2,B-3", ",4,5", {"", "报告", "通知"}, {"", "2", "3"}, {"", "B-2", "B-3"}, {"", "4", "5"}},
        // A comma inside a title: the items after the second stay whole in row 3.
        {"甲,乙,丙,丁", "1,2,3", "1,2,3,4", {"甲", "乙", "丙,丁"}, {"1", "2", "3"}, {"1", "2", "3"}, {"1", "2", "3,4"}},
        {",,", ",,", ",,", {"", "", ""}, {"", "", ""}, {"", "", ""}, {"", "", ""}},
    };
    const char* const topicCells[] = {"Label37", "Label38", "Label39"};
    const char* const numberCells[] = {"Label59", "Label60", "Label61"};
    const char* const noCells[] = {"Label42", "Label43", "Label44"};
    const char* const pageCells[] = {"Label45", "Label46", "Label47"};
    // The number, stored-number and pages cells of a row share that row's top.
    const int rowTops[] = {4725, 5085, 5415};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topics);
        Report::Layout layout = rptIssueDispose_2::SheetLayout();
        const Db::Recordset rows({QStringLiteral("AnnexTopic"), QStringLiteral("AnnexNo"), QStringLiteral("AnnexPages")},
                                 {{QString::fromUtf8(c.topics), QString::fromUtf8(c.numbers), QString::fromUtf8(c.pages)}});
        const Report::Document doc(layout, rows);
        const Report::Page& page = doc.pages()[0];
        for (int r = 0; r < 3; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(textOf(page, topicCells[r]), QString::fromUtf8(c.rowTopics[r]));
            EXPECT_EQ(textOf(page, numberCells[r]), QString::fromUtf8(c.rowNumbers[r]));
            EXPECT_EQ(textOf(page, noCells[r]), QString::fromUtf8(c.rowNos[r]));
            EXPECT_EQ(textOf(page, pageCells[r]), QString::fromUtf8(c.rowPages[r]));
            for (const char* name : {numberCells[r], noCells[r], pageCells[r]})
                EXPECT_EQ(page.find(QLatin1String(name))->local.top(), rowTops[r]) << name;
        }
    }
}

TEST_F(TransferSheetTest, PagesPerCopyIsTheSumOfTheDocumentsPages)
{
    // Example for 30000,30000,7: 30000 is added, adding the second 30000 would pass 32767 so that
    // step is skipped, and 7 brings the total to 30007.
    const char* cases[][2] = {
        {"2,,3", "5"},
        {",,", "0"},
        {"2.5,0.5,", "2"},   // each addition rounds half to even: 2.5 → 2, 2 + 0.5 → 2
        {"3页,1,", "4"},     // a count with text counts its leading number
        {"约五页,2,", "2"},  // no leading number counts 0
        {" 1 2,3,", "15"},   // blanks inside the number are passed over
        {"30000,30000,7", "30007"},  // a step beyond the 16-bit range is skipped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        Report::Layout layout = rptIssueDispose_2::SheetLayout();
        const Db::Recordset rows({QStringLiteral("inceptunit"), QStringLiteral("annexpages")},
                                 {{QStringLiteral("甲"), QString::fromUtf8(c[0])}});
        const Report::Document doc(layout, rows);
        EXPECT_EQ(textOf(doc.pages()[0], "Label53"), QLatin1String(c[1]));
    }
}

TEST_F(TransferSheetTest, SigningBoxCaptionFollowsTheFileName)
{
    // 技术联系单, 联络笺 or 签证 in the name give the first caption, and 施工方案 gives the second. The first
    // caption wins when both kinds occur. Any other name leaves the box off the page.
    const char* cases[][2] = {
        {"关于技术联系单的答复", "技术联系单/签证批复版签收栏："},
        {"监理联络笺第3号", "技术联系单/签证批复版签收栏："},
        {"现场签证单", "技术联系单/签证批复版签收栏："},
        {"主体施工方案", "施工方案最终批复版签收栏："},
        {"签证与施工方案", "技术联系单/签证批复版签收栏："},
        {"关于进度的通知", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        Report::Layout layout = rptIssueDispose_2::SheetLayout();
        const Db::Recordset rows({QStringLiteral("FileName")}, {{QString::fromUtf8(c[0])}});
        const Report::Document doc(layout, rows);
        const Report::PlacedItem* box = doc.pages()[0].find(QStringLiteral("Label66"));
        if (!c[1]) {
            EXPECT_EQ(box, nullptr);
            continue;
        }
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text, QString::fromUtf8(c[1]));
        // Whenever present, the box has a fixed rectangle and a bold font.
        EXPECT_EQ(box->local, QRect(600, 12180, 2985, 270));
        EXPECT_TRUE(box->font.bold());
    }
}

TEST_F(TransferSheetTest, EachRowPrintsItsOwnSheet)
{
    // Two rows in labelofoutfile print as two pages, one per row, with different units, annexes
    // and captions.
    const QVariantMap first = outRow({{QStringLiteral("issueno"), QStringLiteral("FW-2004-001")},
                                      {QStringLiteral("issuedate"), QStringLiteral("2004-08-28 10:30:00")},
                                      {QStringLiteral("filename"), QStringLiteral("主体施工方案")},
                                      {QStringLiteral("inceptunit"), QStringLiteral("甲,乙")},
                                      {QStringLiteral("share"), QStringLiteral("2,3")},
                                      {QStringLiteral("annextopic"), QStringLiteral("方案,,")},
                                      {QStringLiteral("annexpages"), QStringLiteral("12,,")}});
    const QVariantMap second = outRow({{QStringLiteral("issueno"), QStringLiteral("FW-2004-002")},
                                       {QStringLiteral("issuedate"), QStringLiteral("2004-09-01 00:00:00")},
                                       {QStringLiteral("filename"), QStringLiteral("关于进度的通知")},
                                       {QStringLiteral("inceptunit"), QStringLiteral("丙")},
                                       {QStringLiteral("copyto"), QStringLiteral("丁")},
                                       {QStringLiteral("copyshare"), QStringLiteral("7")},
                                       {QStringLiteral("annextopic"), QStringLiteral(",图纸,")},
                                       {QStringLiteral("annexpages"), QStringLiteral(",3,")}});
    rptIssueDispose_2* sheet = showSheet({first, second});
    ASSERT_NE(sheet, nullptr);
    const Report::Document* doc = sheet->document();
    ASSERT_EQ(doc->pageCount(), 2);

    struct Expected {
        const char* control;
        const char* texts[2];
    };
    // On the second page, A holds the main unit 丙 and B the copy unit 丁, so heading B reads 抄送:.
    // Row numbers appear only beside rows with a topic.
    const Expected cells[] = {
        {"txtIssueNo", {"FW-2004-001", "FW-2004-002"}},
        {"Label62", {"2004-08-28 10:30", "2004-09-01"}},
        {"Label58", {"主体施工方案", "关于进度的通知"}},
        {"Label63", {"\r甲\r\r乙\r", "\r丙\r"}},
        {"Label57", {"", "\r丁\r"}},
        {"Label37", {"方案", ""}},
        {"Label59", {"1", ""}},
        {"Label38", {"", "图纸"}},
        {"Label60", {"", "2"}},
        {"Label64", {"甲", "丙"}},
        {"Label65", {"2", "1"}},
        {"Label53", {"12", "3"}},
        {"Label16", {"主送:", "抄送:"}},
        {"Label17", {"乙", "丁"}},
        {"Label30", {"3", "7"}},
        {"Label54", {"12", "3"}},
        {"Label66", {"施工方案最终批复版签收栏：", ""}},
    };
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        const Report::Page& page = doc->pages()[p];
        // txtIssueNo on each page carries the index of the row it came from.
        EXPECT_EQ(page.find(QStringLiteral("txtIssueNo"))->row, p);
        EXPECT_NE(page.find(QStringLiteral("Label32")), nullptr);  // page header on every page
        for (const Expected& c : cells)
            EXPECT_EQ(textOf(page, c.control), QString::fromUtf8(c.texts[p])) << c.control;
    }
    // The second file name matches no caption, so its page has no signing box.
    EXPECT_EQ(doc->pages()[1].find(QStringLiteral("Label66")), nullptr);
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // The print command prints both sheets.
    dialogs.printerAnswer(true);
    // Accepts the print dialog. The single job must hold both sheets as a two-page PDF.
    click(child<QPushButton>(sheet, QStringLiteral("cmdPrint")));
    ASSERT_EQ(printer.jobs.size(), 1);
    EXPECT_EQ(FakePrinter::pdfPageCount(printer.jobs[0]), 2);
}

TEST_F(TransferSheetTest, NoRowGivesTheMessageAndLeavesThePrinterAlone)
{
    // An empty table gives one information message and no orientation call. The sheet still opens,
    // with one page that has no file name cell.
    rptIssueDispose_2* sheet = showSheet({});
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("打印初始化错误，或未找到待打印记录！"));
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("打印"));
    EXPECT_EQ(dialogs.shown[0].style, Dialogs::Style::Information);
    EXPECT_TRUE(printer.orientationsSet.isEmpty());
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_EQ(sheet->document()->pageCount(), 1);
    EXPECT_EQ(sheet->document()->pages()[0].find(QStringLiteral("Label58")), nullptr);
}

TEST_F(TransferSheetTest, PrinterErrorsAreReportedAndTheProgramGoesOn)
{
    // No printer: the sheet opens without a word (printing it offers the PDF output).
    printer.available = false;
    // Having no printer is not an error for opening: no message appears and the sheet shows its
    // row.
    rptIssueDispose_2* sheet = showSheet({outRow()});
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(textOf(onlyPage(sheet), "Label64"), QStringLiteral("甲"));

    // Any other error: its number and description, and the sheet stays.
    Windows::unload(QStringLiteral("rptIssueDispose_2"));
    dialogs.clear();
    printer.available = true;
    // An orientation error shows the error's number and description run together, then the fixed
    // text, as an exclamation.
    printer.orientationError = {Printer::kSettingRefused, QStringLiteral("refused")};
    // Shown over an empty table, only the orientation error is reported, not the no-row message.
    sheet = showSheet({});
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("483refused:异常错误，无法打印！"));
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("打印错误"));
    EXPECT_EQ(dialogs.shown[0].style, Dialogs::Style::Exclamation);

    // A job that cannot start, from the Print command.
    dialogs.clear();
    // A job that fails to start gives a message beginning 484. The sheet stays loaded and the
    // program does not end.
    printer.jobsFail = true;
    dialogs.printerAnswer(true);
    click(child<QPushButton>(sheet, QStringLiteral("cmdPrint")));
    settle();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(QStringLiteral("484")));
    EXPECT_TRUE(dialogs.shown[0].text.endsWith(QStringLiteral(":异常错误，无法打印！")));
    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("rptIssueDispose_2")));
    EXPECT_FALSE(Shell::programEnded());
    EXPECT_EQ(shell.endCount, 0);
}

TEST_F(TransferSheetTest, ShowOpensAFreshSheetAndClosingReleasesTheConnection)
{
    // The sheet is registered by name, so isLoaded and unload can reach it.
    ASSERT_TRUE(Windows::isRegistered(QStringLiteral("rptIssueDispose_2")));
    QPointer<rptIssueDispose_2> first = showSheet({outRow()});
    ASSERT_TRUE(first);
    // While a sheet is shown, its own report connection is open.
    EXPECT_TRUE(Db::connection(rptEnvironment::ConnectionName).isOpen());

    // The window shows a new record: Show() replaces the open sheet with one on the new row.
    Db::exec(modGeneral::DbConnection(), QStringLiteral("DELETE FROM labelofoutfile"));
    // A second Show() binds a new sheet to the current row, and the first one is gone once events
    // have run.
    QPointer<rptIssueDispose_2> second = showSheet({outRow({{QStringLiteral("filename"), QStringLiteral("第二份")}})});
    ASSERT_TRUE(second);
    settle();
    EXPECT_FALSE(first);
    EXPECT_EQ(textOf(onlyPage(second), "Label58"), QStringLiteral("第二份"));

    // Closing the last sheet unloads it and closes the report connection.
    second->close();
    settle();
    EXPECT_FALSE(second);
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("rptIssueDispose_2")));
    EXPECT_FALSE(Db::connection(rptEnvironment::ConnectionName).isOpen());
}

}  // namespace
