// The query window as the clerk uses it: load settings, runs and their messages, the list's
// sorting, checks and auto copy, the kind switch, and closing while a query runs.
#include "QueryFixture.h"

#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "platform/Shell.h"
#include "query/QueryRows.h"
#include "support/HeldDatabase.h"
#include "support/SampleData.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <utility>

using namespace modGeneral;

namespace {

// Clicks the check box in front of row r as the user does.
void clickBox(QTreeView* view, int r, Qt::KeyboardModifiers modifiers = {})
{
    const QModelIndex index = view->model()->index(r, 0);
    view->scrollTo(index);
    QStyleOptionViewItem opt;
    opt.initFrom(view);
    opt.rect = view->visualRect(index);
    opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    opt.text = index.data().toString();
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, box.center());
}

// Clicks the row on one of its further columns.
void clickRow(QTreeView* view, int r, int column = 2)
{
    const QModelIndex index = view->model()->index(r, column);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

}  // namespace

class QueryWindowTest : public QueryFixture
{
protected:
    void fill(int n)
    {
        QList<QVariantMap> rows;
        for (int i = 1; i <= n; ++i)
            rows << in(QStringLiteral("文件%1").arg(i), QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0')),
                       QStringLiteral("2004-05-%1 00:00:00").arg(i, 2, 10, QLatin1Char('0')));
        insertRows(QStringLiteral("infile"), rows);
    }
};

TEST_F(QueryWindowTest, LoadAppliesTheSettingsAndTheIncomingColumns)
{
    WriteIni(QStringLiteral("Load"), QStringLiteral("LoadingYear"), QStringLiteral("localyear"));
    WriteIni(QStringLiteral("Other"), QStringLiteral("AutoCopyInQuery"), QStringLiteral("TRUE"));
    WriteIni(QStringLiteral("Query"), QStringLiteral("AutoCopyColumn"), QStringLiteral("3"));
    DrawingEnabled = false;
    frmQuery* w = open();
    EXPECT_TRUE(w->chkFindFrom->isChecked());
    EXPECT_TRUE(w->fraAutoCopy2Clip->isVisible());
    EXPECT_EQ(w->txtAutoCopy2Clip->text(), QStringLiteral("3"));
    EXPECT_FALSE(w->optQuerySort[2]->isVisible());
    EXPECT_EQ(w->optQuerySort[1]->y() - w->optQuerySort[0]->y(), Twips::toPixels(645 + 180) - Twips::toPixels(300 + 110));
    EXPECT_EQ(w->list->columns().first().caption, QStringLiteral("文件主题"));
    EXPECT_EQ(w->txtQueryKeyWord->text(), QStringLiteral("空值匹配全部记录，日期条件查询遵循 %2000-01(-01) 格式"));
    EXPECT_FALSE(w->cmdSave->isEnabled());

    w->optQuerySort[1]->click();
    w->optQuerySort[0]->click();
    EXPECT_EQ(w->list->columns().first().caption, QStringLiteral("文件名称"));
    EXPECT_EQ(w->list->columns().size(), 8);
}

TEST_F(QueryWindowTest, ARunListsTheRowsAndEnablesSaving)
{
    insertRows(QStringLiteral("infile"),
               {in(QStringLiteral(" 通知 "), QStringLiteral("N001"), QStringLiteral("2004-05-07 09:30:00"),
                   {{QStringLiteral("brief"), QStringLiteral("摘要ABC")}, {QStringLiteral("dealresult"), QStringLiteral("已办")}})});
    frmQuery* w = open();
    run(w, QStringLiteral("abc"));
    ASSERT_EQ(w->list->count(), 1);
    EXPECT_EQ(w->list->row(0).cells,
              (QStringList{QStringLiteral(" 通知 "), QStringLiteral("N001"), QStringLiteral("原001"), QStringLiteral("2004-05-07"),
                           QStringLiteral("摘要ABC"), QStringLiteral("已办"), QStringLiteral("Root1-Node1"),
                           QStringLiteral("(摘要ABC)")}));
    EXPECT_EQ(w->list->row(0).tooltip, QStringLiteral(" 通知 "));
    EXPECT_EQ(w->lblQueryList->text(), QStringLiteral(" 共找到记录 1 条，查看详细资料双击列表项"));
    EXPECT_TRUE(w->cmdSave->isEnabled());
    EXPECT_TRUE(w->chkSelectAll->isEnabled());
    EXPECT_TRUE(w->optSaveList[1]->isEnabled());
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // Other text disables saving and keeps the rows; an empty box clears them.
    w->txtQueryKeyWord->setText(QStringLiteral("x"));
    EXPECT_FALSE(w->cmdSave->isEnabled());
    EXPECT_EQ(w->list->count(), 1);
    w->txtQueryKeyWord->clear();
    EXPECT_EQ(w->list->count(), 0);
}

TEST_F(QueryWindowTest, RefusalAndNotFoundShowTheirMessages)
{
    fill(2);
    frmQuery* w = open();
    run(w, QString());
    ASSERT_EQ(w->list->count(), 2);

    run(w, QStringLiteral("%2004-01,%2004-03,50%"));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("非法关键字：最多仅可指定两个日期型关键字！  "));
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("错误"));
    EXPECT_EQ(w->list->count(), 2);  // the list keeps its rows

    run(w, QStringLiteral("%2003"));  // a year alone is no date: one month from the zero date
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[1].text,
              QStringLiteral("未找到匹配记录。\r确定已选择正确的查询范围并输入关键字。      \r\n"
                             "如果包含日期关键字，请确定已在日期前使用了转义字符 % 。  "));
    EXPECT_EQ(dialogs.shown[1].title, QStringLiteral("查询"));
    EXPECT_EQ(dialogs.shown[1].style, Dialogs::Style::Exclamation);
    EXPECT_EQ(w->lblQueryList->text(), QStringLiteral(" 未找到匹配记录"));
    EXPECT_FALSE(w->cmdSave->isEnabled());
    EXPECT_EQ(w->list->count(), 0);

    // Too many keywords get their own message, not the database's.
    run(w, QStringList(5000, QStringLiteral("x")).join(u','));
    ASSERT_EQ(dialogs.shown.size(), 3);
    EXPECT_EQ(dialogs.shown[2].text, KeywordQuery::TooManyKeywordsText());
    EXPECT_EQ(dialogs.shown[2].title, QStringLiteral("错误"));
}

// A run that meets another program's lock on file.dat waits for it once, then says so in the
// program's words instead of a result (neither "not found" nor an empty list that looks like
// one); the same run lists the rows once the lock is gone.
TEST_F(QueryWindowTest, ARunWhileAnotherProgramHoldsTheDatabaseSaysSoInsteadOfAResult)
{
    fill(2);
    frmQuery* w = open();
    run(w, QString());
    ASSERT_EQ(w->list->count(), 2);
    {
        HeldDatabase holder(dbPath());
        ASSERT_TRUE(holder.held());
        run(w, QString());
        EXPECT_EQ(HeldDatabase::waits(), 1);
    }
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("数据库“%1”正被其他程序独占使用，查询未完成。\r"
                                                 "请关闭正在使用它的程序后再试。")
                                      .arg(dbPath()))
        << dialogs.lastText().toStdString();
    EXPECT_EQ(w->list->count(), 0);
    EXPECT_EQ(w->lblQueryList->text(), QString());
    EXPECT_FALSE(w->cmdSave->isEnabled());

    run(w, QString());
    EXPECT_EQ(w->list->count(), 2);
    EXPECT_EQ(dialogs.shown.size(), 1);
}

TEST_F(QueryWindowTest, KindRowsJoinTheirListsWithBlanks)
{
    DrawingEnabled = true;
    insertRows(QStringLiteral("outfile"), {{{QStringLiteral("filename"), QStringLiteral("函")},
                                             {QStringLiteral("issueno"), QStringLiteral("O1")},
                                             {QStringLiteral("issuedate"), QStringLiteral("2004-05-07 00:00:00")},
                                             {QStringLiteral("AnnexTopic"), QStringLiteral("甲,乙")},
                                             {QStringLiteral("AnnexNo"), QStringLiteral("1,2,3")}}});
    insertRows(QStringLiteral("drawing"), {{{QStringLiteral("drawingname"), QStringLiteral("总图")},
                                             {QStringLiteral("drawingno"), QStringLiteral("D-1")},
                                             {QStringLiteral("RequisitionNo"), QStringLiteral("R1")},
                                             {QStringLiteral("indate"), QStringLiteral("2004-05-07 00:00:00")},
                                             {QStringLiteral("inceptman"), QStringLiteral("张三#李四")},
                                             {QStringLiteral("DrawingLocation"), QStringLiteral("J1")},
                                             {QStringLiteral("Specialist"), QStringLiteral("结构")}}});
    frmQuery* w = open();
    w->optQuerySort[1]->click();
    run(w, QString());
    ASSERT_EQ(w->list->count(), 1);
    EXPECT_EQ(w->list->text(0, 2), QStringLiteral("甲 乙"));
    EXPECT_EQ(w->list->text(0, 3), QStringLiteral("1 2 3"));
    EXPECT_EQ(w->list->text(0, 4), QStringLiteral("2004-05-07"));
    w->optQuerySort[2]->click();
    EXPECT_EQ(w->list->count(), 0);
    run(w, QStringLiteral("结构"));
    ASSERT_EQ(w->list->count(), 1);
    EXPECT_EQ(w->list->text(0, 5), QStringLiteral("张三  李四"));
    EXPECT_EQ(w->list->text(0, 7), QStringLiteral("J1-结构"));
    EXPECT_EQ(w->list->text(0, 8), QStringLiteral("(结构)"));
}

TEST_F(QueryWindowTest, HeaderClicksSortBothWaysAndMoveTheMark)
{
    fill(3);
    frmQuery* w = open();
    run(w, QString());
    auto caption = [w](int c) { return w->list->columns()[c].caption; };
    w->ListView1_ColumnClick(1);
    EXPECT_EQ(column(w, 1), (QStringList{QStringLiteral("N001"), QStringLiteral("N002"), QStringLiteral("N003")}));
    EXPECT_EQ(caption(1), QStringLiteral("▲ 收文编号"));
    w->ListView1->header()->sectionClicked(1);
    EXPECT_EQ(column(w, 1), (QStringList{QStringLiteral("N003"), QStringLiteral("N002"), QStringLiteral("N001")}));
    EXPECT_EQ(caption(1), QStringLiteral("▼ 收文编号"));
    w->ListView1_ColumnClick(4);
    EXPECT_EQ(caption(1), QStringLiteral("收文编号"));
    EXPECT_EQ(caption(4), QStringLiteral("▲ 备注或提要"));
    EXPECT_EQ(w->MarkedColumn, 5);
    // The sort stays in force for the next run's rows.
    w->ListView1_ColumnClick(0);  // descending by name
    run(w, QString());
    EXPECT_EQ(column(w, 0), (QStringList{QStringLiteral("文件3"), QStringLiteral("文件2"), QStringLiteral("文件1")}));
}

TEST_F(QueryWindowTest, ShiftTicksInvertTheRowsBetweenTheEnds)
{
    fill(8);
    frmQuery* w = open();
    run(w, QString());
    clickBox(w->ListView1, 2, Qt::ShiftModifier);  // row 3: the anchor
    clickBox(w->ListView1, 6, Qt::ShiftModifier);  // row 7
    EXPECT_EQ(checks(w), (QList<bool>{false, false, true, true, true, true, true, false}));
    EXPECT_EQ(w->CheckAnchorRow, 0);

    // Without Shift the anchor is forgotten: the next Shift tick only becomes the anchor.
    clickBox(w->ListView1, 0);
    clickBox(w->ListView1, 7, Qt::ShiftModifier);
    EXPECT_EQ(checks(w), (QList<bool>{true, false, true, true, true, true, true, true}));

    // Select all checks every row, those checked by hand included; unticking it checks none.
    w->chkSelectAll->click();
    EXPECT_EQ(checks(w), QList<bool>(8, true));
    w->chkSelectAll->click();
    EXPECT_EQ(checks(w), QList<bool>(8, false));
}

TEST_F(QueryWindowTest, RowClickCopiesTheChosenColumnAndTogglesTheRow)
{
    WriteIni(QStringLiteral("Other"), QStringLiteral("AutoCopyInQuery"), QStringLiteral("true"));
    fill(2);
    frmQuery* w = open();
    run(w, QStringLiteral("文件2"));
    w->txtAutoCopy2Clip->setText(QStringLiteral("2"));
    w->chkAutoCopy2Clip->setChecked(true);
    clickRow(w->ListView1, 0);
    EXPECT_EQ(Shell::clipboardText(), QStringLiteral("N002"));
    EXPECT_EQ(checks(w), QList<bool>{true});
    w->txtAutoCopy2Clip->setText(QStringLiteral("8"));
    clickRow(w->ListView1, 0);
    EXPECT_EQ(Shell::clipboardText(), QStringLiteral("(文件2)"));

    w->txtAutoCopy2Clip->setText(QStringLiteral("9"));
    clickRow(w->ListView1, 0);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("指定了无效列，无法复制列内容到剪贴板。   "));
    EXPECT_EQ(checks(w), QList<bool>{false});  // unchanged by the refused click
    // The column box is remembered when it loses the focus.
    w->txtAutoCopy2Clip->setText(QStringLiteral("4"));
    w->txtAutoCopy2Clip->setFocus();
    w->txtQueryKeyWord->setFocus();
    EXPECT_EQ(ReadIni(QStringLiteral("Query"), QStringLiteral("AutoCopyColumn")), QStringLiteral("4"));
}

TEST_F(QueryWindowTest, ClosingWhileAQueryRunsIsHarmless)
{
    fill(3);
    QueryWindowOpen = true;
    frmQuery* w = open();
    w->txtQueryKeyWord->setText(QString());
    w->cmdQuery->click();
    EXPECT_TRUE(w->busy() || w->list->count() == 3);
    w->cmdClose->click();
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmQuery")));
    EXPECT_FALSE(QueryWindowOpen);
    QueryWorker::WaitForAll();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// A long result comes to the window in parts as it is read (a first screenful, then larger
// parts), the same rows in the same order as a run read whole, before the run's end.
TEST_F(QueryWindowTest, ALongResultArrivesInPartsBeforeTheEnd)
{
    ASSERT_TRUE(fillInfile(DbConnection(), 1000));  // one row in four names the unit below
    const QString line = QStringLiteral("省交通厅");
    const QStringList wanted = QueryRows::QueryColumnsRead(KeywordQuery::Kind::Incoming);
    QObject receiver;
    QList<QVector<ResultList::Row>> parts;
    bool ended = false;
    int partsAtEnd = -1;
    QueryWorker::Start(
        &receiver, KeywordQuery::Kind::Incoming, line, KeywordQuery::Dialect::Query, false, QStringLiteral("2004"), wanted,
        [](const KeywordQuery::Run& part) { return QueryRows::QueryListRows(KeywordQuery::Kind::Incoming, part); },
        [&](QVector<ResultList::Row> rows) { parts << rows; },
        [&](KeywordQuery::Run run) {
            EXPECT_FALSE(run.failed || run.refused);
            ended = true;
            partsAtEnd = static_cast<int>(parts.size());
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }));
    QList<int> sizes;
    QStringList listed;
    for (const auto& part : parts) {
        sizes << static_cast<int>(part.size());
        for (const ResultList::Row& r : part)
            listed << r.cells.join(u'|');
    }
    EXPECT_EQ(sizes, (QList<int>{QueryWorker::kFirstPartRows, 250 - QueryWorker::kFirstPartRows}));
    EXPECT_EQ(partsAtEnd, 2);
    const KeywordQuery::Run whole =
        KeywordQuery::Execute(KeywordQuery::Kind::Incoming, line, KeywordQuery::Dialect::Query, false, QStringLiteral("2004"), wanted);
    QStringList expected;
    for (const ResultList::Row& r : QueryRows::QueryListRows(KeywordQuery::Kind::Incoming, whole))
        expected << r.cells.join(u'|');
    EXPECT_EQ(listed, expected);
}

// Rows joining the list while the clerk looks at it leave the current row and the scroll place
// as they were.
TEST_F(QueryWindowTest, RowsJoiningTheListKeepTheCurrentRowAndScrollPlace)
{
    ASSERT_TRUE(fillInfile(DbConnection(), 400));
    frmQuery* w = open();
    w->ListView1->resize(400, 200);
    run(w, QStringLiteral("省交通厅"));
    ASSERT_EQ(w->list->count(), 100);
    w->ListView1->setCurrentIndex(w->list->index(40, 0));
    w->ListView1->scrollTo(w->list->index(40, 0), QAbstractItemView::PositionAtTop);
    const int scrolled = w->ListView1->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);

    w->list->addRows(QVector<ResultList::Row>(50, w->list->row(0)));
    QCoreApplication::processEvents();
    EXPECT_EQ(w->list->count(), 150);
    EXPECT_EQ(w->ListView1->currentIndex().row(), 40);
    EXPECT_EQ(w->ListView1->verticalScrollBar()->value(), scrolled);
}

// A double click on a row asks to open its record and leaves the row's tick as it was, ticked
// or not; a click on its own still ticks the row.
TEST_F(QueryWindowTest, ADoubleClickOnARowLeavesItsTickAsItWas)
{
    fill(2);
    frmQuery* w = open();
    run(w, QString());
    ASSERT_EQ(w->list->count(), 2);
    const auto doubleClickRow = [w](int r) {
        const QModelIndex index = w->list->index(r, 2);
        const QPoint at = w->ListView1->visualRect(index).center();
        QTest::mouseClick(w->ListView1->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(w->ListView1->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(w->ListView1->viewport(), Qt::LeftButton, {}, at);
    };
    for (const bool ticked : {false, true}) {
        SCOPED_TRACE(ticked);
        w->list->setChecked(0, ticked);
        dialogs.clear();
        dialogs.answerNext(Dialogs::Answer::No);
        doubleClickRow(0);
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("确定查看记录【")));
        EXPECT_EQ(checks(w), (QList<bool>{ticked, false}));
    }
    clickRow(w->ListView1, 1);
    EXPECT_EQ(checks(w), (QList<bool>{true, true}));
}

TEST_F(QueryWindowTest, AnIncomingNumberShowsWholeAndTheListSaysADoubleClickOpensARecord)
{
    const QString number = QStringLiteral("市府办〔2026〕15号");
    insertRows(QStringLiteral("infile"),
               {in(QStringLiteral("通知"), QStringLiteral("N001"), QStringLiteral("2026-12-15 00:00:00"),
                   {{QStringLiteral("originalno"), number}})});
    frmQuery* w = open();
    run(w, QString());
    ASSERT_EQ(w->list->count(), 1);
    ASSERT_EQ(w->list->text(0, 2), number);
    const QTreeView* view = w->ListView1;
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    EXPECT_LE(view->fontMetrics().horizontalAdvance(number) + margin, view->header()->sectionSize(2));
    // The list's title and its count line name the same click.
    EXPECT_EQ(w->fraResult->title(), QStringLiteral("查询结果列表，查看详细资料双击列表项"));
}

// The allocator keeps the lists' freed memory while the window is open, between runs too, and
// goes back to its own settings, handing the memory back, once the window and its last run are
// gone.
TEST_F(QueryWindowTest, TheListsMemoryIsKeptWhileTheWindowIsOpenAndHandedBackAfter)
{
    static QList<bool> told;
    told.clear();
    const auto real = std::exchange(QueryWorker::ApplyHeapSettings, [](bool keep) { told << keep; });
    const auto putBack = qScopeGuard([real] { QueryWorker::ApplyHeapSettings = real; });
    fill(3);
    frmQuery* w = open();
    EXPECT_EQ(told, QList<bool>{true});
    w->txtQueryKeyWord->setText(QString());
    w->cmdQuery->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->busy(); }));
    EXPECT_EQ(w->list->count(), 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(told, QList<bool>{true});
    // Closed with a second run under way: handed back once, when both are gone.
    w->cmdQuery->click();
    w->cmdClose->click();
    QueryWorker::WaitForAll();
    EXPECT_TRUE(QTest::qWaitFor([] { return told.size() >= 2; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(told, (QList<bool>{true, false}));
}
