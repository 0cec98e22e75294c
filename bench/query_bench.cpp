// Speed of the query window's work on 100,000 infile rows: a keyword query to a filled list
// (goal: within 2x a hand-written SQLite LIKE scan of the same columns, measured here in the
// same run, and under 300 ms), and the HTML page of 10,000 rows (goal: under 1 s, the
// writer's designed pauses left out by the fake clock).
#include "core/modGeneral.h"
#include "query/ExportListToHtml.h"
#include "query/KeywordQuery.h"
#include "query/QueryRows.h"
#include "query/ResultList.h"
#include "support/BenchInstallation.h"
#include "support/SampleData.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTreeView>

using namespace modGeneral;
using namespace KeywordQuery;

namespace {

class Installation : public BenchInstallation
{
public:
    explicit Installation(int rows) { fillInfile(DbConnection(), rows); }
};

Installation& installation()
{
    static Installation inst(100000);
    return inst;
}

// The keywords measured: one in a quarter of the rows, one in a single row.
const char* const kKeywords[] = {"省交通厅", "第00042号"};

// The raw anchor: the same columns scanned with LIKE by hand, every matching row read whole.
void BM_Query_RawLikeScan(benchmark::State& state)
{
    installation();
    const QString keyword = QString::fromUtf8(kKeywords[state.range(0)]);
    const QSqlDatabase db = DbConnection();
    const QStringList columns = Db::columnNames(db, QStringLiteral("infile"));
    QStringList tests;
    QVariantList params;
    for (int i : SearchedColumns(columns, Dialect::Query)) {
        tests << Db::quote(columns[i]) + QStringLiteral(" LIKE ?");
        params << (u'%' + keyword + u'%');
    }
    const QString sql = QStringLiteral("SELECT * FROM infile WHERE ") + tests.join(QStringLiteral(" OR "));
    int rows = 0;
    for (auto _ : state) {
        const auto rs = Db::query(db, sql, params);
        rows = rs ? rs->recordCount() : -1;
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_Query_RawLikeScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The query window's run: parse, select with the keyword test in the database, match texts,
// list rows, the list model shown in a view.
void BM_Query_KeywordToList(benchmark::State& state)
{
    installation();
    const QString keyword = QString::fromUtf8(kKeywords[state.range(0)]);
    ResultList list;
    QTreeView* view = list.createView(nullptr);
    view->resize(600, 300);
    view->show();
    list.setColumns(QueryRows::QueryColumns(Kind::Incoming));
    int rows = 0;
    for (auto _ : state) {
        list.clearRows();
        const Run run = Execute(Kind::Incoming, keyword, Dialect::Query, false, QStringLiteral("2004"),
                                QueryRows::QueryColumnsRead(Kind::Incoming));
        list.addRows(QueryRows::QueryListRows(Kind::Incoming, run));
        QCoreApplication::processEvents();
        rows = list.count();
    }
    state.counters["rows"] = rows;
    delete view;
}
BENCHMARK(BM_Query_KeywordToList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The HTML page of 10,000 listed rows, written to a file.
void BM_HtmlPage_10000Rows(benchmark::State& state)
{
    Installation& inst = installation();
    const Run run = Execute(Kind::Incoming, QString(), Dialect::Query, false, QString());
    HtmlPageInput page;
    page.title = page.heading = QStringLiteral("收文索引");
    page.columns = QueryRows::QueryColumns(Kind::Incoming);
    page.rows = QueryRows::QueryListRows(Kind::Incoming, run).mid(0, 10000);
    for (ResultList::Row& r : page.rows)
        r.checked = true;
    page.rowCount = 10000;
    page.markerImage = QStringLiteral("new.gif");
    page.today = QDate(2004, 12, 28);
    const QString path = inst.home() + QStringLiteral("/page.html");
    for (auto _ : state) {
        const bool ok = ExportListToHtml(page, path, {});
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_HtmlPage_10000Rows)->Unit(benchmark::kMillisecond);

}  // namespace
