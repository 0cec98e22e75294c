// The batch print: its dialect of the search, filling the label table with the rows to print,
// and the kind's report layout showing one row a page.
#include "QueryFixture.h"

#include "query/frmMultiPrint.h"
#include "platform/report/PreviewWindow.h"
#include "support/RefusingDatabase.h"

#include <QGroupBox>
#include <QLabel>

using namespace modGeneral;

// Three incoming records dated 2004-01-01, 01-06 and 01-07. The second keeps its text only in
// DealResult, and the third's number holds quotes.
class MultiPrintTest : public QueryFixture
{
protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        insertRows(QStringLiteral("infile"),
                   {in(QStringLiteral("甲"), QStringLiteral("N1"), QStringLiteral("2004-01-01 00:00:00"),
                       {{QStringLiteral("brief"), QStringLiteral("摘要一")}}),
                    in(QStringLiteral("乙"), QStringLiteral("N2"), QStringLiteral("2004-01-06 00:00:00"),
                       {{QStringLiteral("DealResult"), QStringLiteral("已归档")}}),
                    in(QStringLiteral("丙"), QStringLiteral("x' OR '1'='1"), QStringLiteral("2004-01-07 00:00:00"))});
    }
    // If the shown window is not a frmMultiPrint, the EXPECT fails the test, but the null pointer
    // is still returned.
    frmMultiPrint* open()
    {
        auto* w = qobject_cast<frmMultiPrint*>(Windows::show(QStringLiteral("frmMultiPrint")));
        EXPECT_NE(w, nullptr);
        return w;
    }
    // Collects the first cell of each listed row; in this window's incoming layout that cell is
    // the record number.
    static QStringList numbers(frmMultiPrint* w)
    {
        QStringList out;
        for (const ResultList::Row& r : w->list->rows())
            out << r.cells.value(0);
        return out;
    }
    void search(frmMultiPrint* w, const QString& line)
    {
        w->txtQueryKeyWord->setText(line);
        w->cmdQuery->click();
    }
};

// The batch dialect ends the range on 2004-01-06 at midnight, so N2 dated exactly then is listed
// and N3 dated 01-07 is not. Each row shows number, name and date.
TEST_F(MultiPrintTest, ItsDialectEndsTwoDatesADayLaterAndStopsAtTheTypeIndexes)
{
    frmMultiPrint* w = open();
    EXPECT_EQ(w->list->columns()[1].caption, QStringLiteral("文件主题"));
    search(w, QStringLiteral("%2004-01-05,%2004-01-01"));
    EXPECT_EQ(numbers(w), (QStringList{QStringLiteral("N1"), QStringLiteral("N2")}));
    EXPECT_EQ(w->list->row(1).cells, (QStringList{QStringLiteral("N2"), QStringLiteral("乙"), QStringLiteral("2004-01-06")}));
    EXPECT_TRUE(w->cmdPrint->isEnabled());
    // DealResult lies after firsttypeindex: not searched here.
    search(w, QStringLiteral("已归档"));
    EXPECT_TRUE(numbers(w).isEmpty());
    EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("查询"));
    EXPECT_EQ(w->lblResultCount->text(), QStringLiteral(" 未找到匹配记录"));
    search(w, QStringLiteral("摘要"));
    EXPECT_EQ(numbers(w), QStringList{QStringLiteral("N1")});
}

// The two checked rows replace the old OLD row of labelofinfile, in list order. ReportStyle style1
// leads to the layout rptInceptDispose_1.
TEST_F(MultiPrintTest, PrintFillsTheLabelTableWithTheCheckedRecordsAndShowsOneRowAPage)
{
    WriteIni(QStringLiteral("Report"), QStringLiteral("ReportStyle"), QStringLiteral("style1"));
    insertRows(QStringLiteral("labelofinfile"), {in(QStringLiteral("旧"), QStringLiteral("OLD"), QStringLiteral("2003-01-01 00:00:00"))});
    frmMultiPrint* w = open();
    search(w, QString());
    ASSERT_EQ(w->list->count(), 3);
    w->list->setChecked(0, true);
    w->list->setChecked(2, true);
    w->cmdPrint->click();
    const auto label = tableRows(QStringLiteral("labelofinfile"));
    ASSERT_EQ(label.size(), 2);
    EXPECT_EQ(label[0].value(QStringLiteral("inceptno")).toString(), QStringLiteral("N1"));
    EXPECT_EQ(label[0].value(QStringLiteral("brief")).toString(), QStringLiteral("摘要一"));
    EXPECT_EQ(label[1].value(QStringLiteral("inceptno")).toString(), QStringLiteral("x' OR '1'='1"));
    auto* report = Windows::find<Report::PreviewWindow>(QStringLiteral("rptInceptDispose_1"));
    ASSERT_NE(report, nullptr);
    // Each printed row's band shows that row's own record.
    QMap<int, QStringList> texts;
    // Items with row -1 are not tied to a printed row and are skipped. The rest are grouped by row
    // so that each band's text can be checked against its own record.
    for (const Report::Page& page : report->document()->pages())
        for (const Report::PlacedItem& item : page.items)
            if (item.row >= 0)
                texts[item.row] << item.text;
    ASSERT_EQ(texts.size(), 2);
    for (int r = 0; r < 2; ++r) {
        EXPECT_TRUE(texts[r].contains(label[r].value(QStringLiteral("filename")).toString())) << r;
        EXPECT_FALSE(texts[r].contains(label[1 - r].value(QStringLiteral("filename")).toString())) << r;
    }
}

// The second kind fills labelofoutfile instead. Both Manual_Word and STYLE2 lead to a layout
// ending in _2.
TEST_F(MultiPrintTest, OutgoingRecordsShowTheirTransferSheetAndStyle2PicksTheSecondLayouts)
{
    insertRows(QStringLiteral("outfile"), {{{QStringLiteral("filename"), QStringLiteral("复函")},
                                             {QStringLiteral("issueno"), QStringLiteral("O1")},
                                             {QStringLiteral("issuedate"), QStringLiteral("2004-02-01 00:00:00")}}});
    WriteIni(QStringLiteral("Report"), QStringLiteral("ReportStyle"), QStringLiteral("Manual_Word"));
    frmMultiPrint* w = open();
    w->optQuerySort[1]->click();
    search(w, QString());
    w->chkSelectAll->click();
    w->cmdPrint->click();
    EXPECT_EQ(tableRows(QStringLiteral("labelofoutfile")).size(), 1);
    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("rptIssueDispose_2")));

    WriteIni(QStringLiteral("Report"), QStringLiteral("ReportStyle"), QStringLiteral("STYLE2"));
    w->optQuerySort[0]->click();
    search(w, QStringLiteral("甲"));
    w->chkSelectAll->click();
    w->cmdPrint->click();
    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("rptInceptDispose_2")));
}

// With the second print item chosen, the print shows the batch-print prompt and leaves the one OLD
// row in place.
TEST_F(MultiPrintTest, NothingToPrintIsSaidAndTheLabelTableStays)
{
    insertRows(QStringLiteral("labelofinfile"), {in(QStringLiteral("旧"), QStringLiteral("OLD"), QStringLiteral("2003-01-01 00:00:00"))});
    frmMultiPrint* w = open();
    search(w, QString());
    w->chkSelectAll->click();
    w->optPrintItem[1]->setChecked(true);
    w->cmdPrint->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("请从列表中选择待打印记录！"));
    EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("批量打印"));
    // Another kind replaces the keyword and empties the list; the print button stays.
    w->txtQueryKeyWord->setText(QStringLiteral("甲"));
    w->optQuerySort[1]->click();
    EXPECT_EQ(w->txtQueryKeyWord->text(), QStringLiteral("空值匹配全部记录，日期遵循 %2000-01(-01) 格式"));
    EXPECT_TRUE(w->cmdPrint->isEnabled());
    EXPECT_EQ(w->list->columns()[0].caption, QStringLiteral("发文编号"));
    dialogs.clear();
    w->cmdPrint->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("请从列表中选择待打印记录！"));
    EXPECT_EQ(tableRows(QStringLiteral("labelofinfile")).size(), 1);
}

// Another program's lock, its open read or a failing disk: the search and the print wait at most
// once each and say the true cause in the program's words; a failed search is never "no records",
// and a failed read of the tables never a missing table. The label table keeps what it held and
// no layout is shown.
TEST_F(MultiPrintTest, ARefusedSearchOrPrintSaysWhyWaitingOnceAndLeavesTheLabelTable)
{
    using Fault = RefusingDatabase::Fault;
    // The OLD row is seeded so the test can see that a failed print leaves the label table as it
    // was.
    insertRows(QStringLiteral("labelofinfile"),
               {in(QStringLiteral("旧"), QStringLiteral("OLD"), QStringLiteral("2003-01-01 00:00:00"))});
    WriteIni(QStringLiteral("Report"), QStringLiteral("ReportStyle"), QStringLiteral("style1"));
    // Each fault runs on a fresh window, which is unloaded at the end of the loop so the next
    // fault starts clean.
    for (const Fault fault : RefusingDatabase::kFaults) {
        SCOPED_TRACE(RefusingDatabase::name(fault));
        frmMultiPrint* w = open();
        dialogs.clear();
        {
            // The fault lasts only while refusing is in scope, and the search may wait for it at
            // most once.
            RefusingDatabase refusing(fault, dbPath());
            ASSERT_TRUE(refusing.active());
            search(w, QString());
            EXPECT_LE(HeldDatabase::waits(), 1);
        }
        // Only a lock makes the search fail: one dialog, an empty list and print turned off. The
        // search is then repeated with the lock gone so the print step has rows. Under the other
        // faults the search still lists all three rows.
        if (fault == Fault::Locked) {
            ASSERT_EQ(dialogs.shown.size(), 1);
            EXPECT_EQ(dialogs.lastText(),
                      RefusingDatabase::expectedText(fault, dbPath(), QStringLiteral("查询未完成")));
            EXPECT_EQ(w->list->count(), 0);
            EXPECT_FALSE(w->cmdPrint->isEnabled());
            search(w, QString());
        }
        ASSERT_EQ(w->list->count(), 3);
        w->list->setChecked(0, true);
        dialogs.clear();
        {
            RefusingDatabase refusing(fault, dbPath());
            ASSERT_TRUE(refusing.active());
            w->cmdPrint->click();
            EXPECT_LE(HeldDatabase::waits(), 1);
        }
        // Under every fault the print shows exactly one dialog, keeps only the OLD row and opens
        // no layout.
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.lastText(),
                  RefusingDatabase::expectedText(fault, dbPath(), QStringLiteral("未打印任何记录")));
        const auto label = tableRows(QStringLiteral("labelofinfile"));
        ASSERT_EQ(label.size(), 1);
        EXPECT_EQ(label[0].value(QStringLiteral("inceptno")).toString(), QStringLiteral("OLD"));
        EXPECT_FALSE(Windows::isLoaded(QStringLiteral("rptInceptDispose_1")));
        Windows::unload(QStringLiteral("frmMultiPrint"));
    }
}
