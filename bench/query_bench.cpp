// Speed of the query window's work on 100,000 infile rows: a keyword query to a filled list
// (goal: within 2x a hand-written SQLite LIKE scan of the same columns, measured here in the
// same run, and under 300 ms), and the HTML page of 10,000 rows (goal: under 1 s, the
// writer's designed pauses left out by the fake clock).
// The query window itself on 100,000 and 1,000,000 rows (a quarter of them found): from the
// button to the first screen of results (goal at 100,000: under 150 ms) and to the whole list
// with its count (goal: under 250 ms), and the longest time the window did not answer events
// meanwhile (stall_ms), beside the raw LIKE scan of the same rows; the program's resident memory
// with the list shown, cleared, and after the window has closed.
#include "core/modGeneral.h"
#include "query/ExportListToHtml.h"
#include "query/KeywordQuery.h"
#include "query/QueryRows.h"
#include "query/ResultList.h"
#include "RegisterWindowBench.h"
#include "query/QueryWorker.h"
#include "query/frmQuery.h"
#include "shell/Windows.h"
#include "support/HeldUntilAppEnds.h"
#include "support/TestMainWindow.h"
#include "support/SampleData.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

using namespace modGeneral;
using namespace KeywordQuery;

namespace {

// The installation with rows infile rows. The filled file is kept in the system's temporary
// folder for later runs, under a name that changes with the empty database.
class Installation : public AppFixture
{
public:
    explicit Installation(int rows) : rows(rows)
    {
        SetUp();
        writeDefaultSettings();
        QCryptographicHash hash(QCryptographicHash::Sha1);
        QFile empty(dbPath());
        if (empty.open(QIODevice::ReadOnly))
            hash.addData(empty.readAll());
        empty.close();
        const QString dir = QDir::tempPath() + QStringLiteral("/ledgerkeeper-bench");
        QDir().mkpath(dir);
        const QString filled =
            dir + QStringLiteral("/query-infile%1-%2.dat").arg(rows).arg(QString::fromLatin1(hash.result().toHex().left(12)));
        if (QFile::exists(filled)) {
            QFile::remove(dbPath());
            QFile::copy(filled, dbPath());
            openDatabase();
        } else {
            openDatabase();
            fillInfile(DbConnection(), rows);
            CloseDbConnection();
            RegisterWindowBench::keepFilledCopy(dbPath(), filled);
            openDatabase();
        }
        CurrentYear = QStringLiteral("2004");
    }
    ~Installation() override { TearDown(); }
    void TestBody() override {}
    using AppFixture::dbPath;
    using AppFixture::home;
    const int rows;
};

// One installation at a time (the program's state is global), of the size asked for.
Installation& installation(int rows = 100000)
{
    std::unique_ptr<Installation>& inst = BenchSupport::heldUntilAppEnds<Installation>();
    if (!inst || inst->rows != rows) {
        inst.reset();
        inst = std::make_unique<Installation>(rows);
    }
    return *inst;
}

// The keywords measured: one in a quarter of the rows, one in a single row.
const char* const kKeywords[] = {"省交通厅", "第00042号"};

// The raw anchor: the same columns scanned with LIKE by hand, every matching row read whole.
void BM_Query_RawLikeScan(benchmark::State& state)
{
    installation(static_cast<int>(state.range(1)));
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
BENCHMARK(BM_Query_RawLikeScan)
    ->ArgsProduct({{0, 1}, {100000}})
    ->ArgNames({"keyword", "rows"})
    ->Unit(benchmark::kMillisecond);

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

// The query window: the keyword typed, the button pressed, the events handled until the run
// ends, the loop sleeping while no event comes. Manual time: to the whole list with its count.
// Counters: the first screen of rows shown (first_screen_ms), the longest time meanwhile that
// the window handled no event (stall_ms), the raw LIKE scan of the same rows through the SQLite
// C API (raw_like_ms) and the whole list over it (ratio).
void BM_QueryWindow(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    Installation& inst = installation(rows);
    const QString keyword = QString::fromUtf8(kKeywords[0]);
    // The window lives in a stand-in main window for this measurement only.
    TestMainWindow mainWindow;
    mainWindow.show();
    auto* w = qobject_cast<frmQuery*>(Windows::show(QStringLiteral("frmQuery")));
    QCoreApplication::processEvents();
    const int screen = 20;  // rows the list shows at once
    double firstMs = 0;
    double stallMs = 0;
    double wholeMs = 0;
    int found = 0;
    int runs = 0;
    // A tick every few milliseconds while the run goes on: the longest gap between two ticks is
    // the longest time the window answered no event (stall_ms). Between events the loop sleeps.
    constexpr int tickMs = 5;
    QElapsedTimer timer;
    qint64 lastTick = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(tickMs);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = timer.nsecsElapsed();
        stallMs = std::max(stallMs, (now - lastTick) / 1e6 - tickMs);
        lastTick = now;
    });
    // Ends a run that never comes back, rather than waiting for ever.
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    limit.setInterval(120000);
    QObject::connect(&limit, &QTimer::timeout, [&] { timedOut = true; });
    for (auto _ : state) {
        w->list->clearRows();
        w->txtQueryKeyWord->setText(keyword);
        QCoreApplication::processEvents();
        double first = -1;
        timer.start();
        lastTick = 0;
        ticks.start();
        limit.start();
        w->cmdQuery->click();
        // Sleeps until the worker posts a part or its end, as the window's own event loop does: a
        // time limit would make this loop spin and take a core from the worker.
        while ((w->busy() || !w->cmdQuery->isEnabled()) && !timedOut) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (first < 0 && w->list->count() >= screen) {
                w->ListView1->viewport()->repaint();
                first = timer.nsecsElapsed() / 1e6;
            }
        }
        w->ListView1->viewport()->repaint();
        const double ms = timer.nsecsElapsed() / 1e6;
        ticks.stop();
        limit.stop();
        state.SetIterationTime(ms / 1000);
        if (timedOut) {
            state.SkipWithError("the run did not end");
            break;
        }
        wholeMs += ms;
        firstMs += first < 0 ? ms : first;
        found = w->list->count();
        ++runs;
    }
    // The anchor: every column the window searches, LIKE by hand, every matching row read.
    const QStringList columns = Db::columnNames(DbConnection(), QStringLiteral("infile"));
    QStringList tests;
    for (int i : SearchedColumns(columns, Dialect::Query))
        tests << Db::quote(columns[i]) + QStringLiteral(" LIKE '%") + keyword + QStringLiteral("%'");
    const double raw = RegisterWindowBench::rawStatementMs(
        inst.dbPath(), (QStringLiteral("SELECT * FROM infile WHERE ") + tests.join(QStringLiteral(" OR "))).toUtf8(), 3);
    state.counters["first_screen_ms"] = runs > 0 ? firstMs / runs : 0;
    state.counters["stall_ms"] = stallMs;
    state.counters["raw_like_ms"] = raw;
    state.counters["ratio"] = raw > 0 && runs > 0 ? wholeMs / runs / raw : 0;
    state.counters["rows"] = found;
    if (!state.error_occurred() && found != rows / 4)
        state.SkipWithError("rows are missing");
    // The program's resident memory with the last list shown, once it is cleared, and once the
    // window has closed (and what it posted is handled).
    state.counters["rss_listed_MB"] = RegisterWindowBench::procStatusKb("VmRSS:") / 1024.0;
    w->list->clearRows();
    QCoreApplication::processEvents();
    state.counters["rss_cleared_MB"] = RegisterWindowBench::procStatusKb("VmRSS:") / 1024.0;
    QueryWorker::WaitForAll();
    Windows::unload(QStringLiteral("frmQuery"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    state.counters["rss_closed_MB"] = RegisterWindowBench::procStatusKb("VmRSS:") / 1024.0;
}
BENCHMARK(BM_QueryWindow)->Arg(100000)->Arg(1000000)->ArgName("rows")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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
