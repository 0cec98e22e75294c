// Speed of the query window's work on 100,000 infile rows: a keyword query to a filled list
// (goal: within 2x a raw scan of the same columns, measured here in the same run, and under
// 300 ms), and the HTML page of 10,000 rows (goal: under 1 s, the writer's designed pauses left
// out by the fake clock). The raw scan is the window's own statement (the keyword test in the
// database) stepped through the SQLite C API on a connection like the window's.
// The query window itself on 100,000 and 1,000,000 rows (a quarter of them found): from the
// button to the first screen of results (goal at 100,000: under 150 ms) and to the whole list
// with its count (goal: under 250 ms), and the longest time the window did not answer events
// meanwhile (stall_ms), beside the raw scan of the same rows; the program's resident memory
// with the list shown, cleared, and after the window has closed.
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "query/ExportListToHtml.h"
#include "query/KeywordQuery.h"
#include "query/QueryRows.h"
#include "query/ResultList.h"
#include "RegisterWindowBench.h"
#include "query/QueryWorker.h"
#include "query/frmQuery.h"
#include "support/HeldUntilAppEnds.h"
#include "support/TestMainWindow.h"
#include "support/SampleData.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <sys/resource.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDriver>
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

// The statement the query window runs for keyword on the incoming table, with its parameters:
// the keyword language's own select of the list's columns (the window's worker builds it so).
Select windowStatement(const QSqlDatabase& db, const QString& keyword, bool currentYearOnly)
{
    return BuildSelect(Kind::Incoming, Db::columnNames(db, SourceOf(Kind::Incoming).table),
                       ParseLine(keyword, Dialect::Query), currentYearOnly, CurrentYear, Dialect::Query,
                       QueryRows::QueryColumnsRead(Kind::Incoming));
}

// The raw anchor: milliseconds of one run of the window's statement on a connection opened as
// the window's worker opens its own (read-only, its page cache empty and of the worker's size,
// the keyword functions installed), stepped through the SQLite C API, every value of every row
// read; rows receives the rows. -1 when the statement did not run to its end.
double rawWindowStatementMs(const QString& path, const QString& keyword, bool currentYearOnly, int* rows)
{
    const QString name = QStringLiteral("lk_bench_raw_scan");
    double ms = -1;
    *rows = 0;
    if (QueryWorker::OpenRunConnection(name, path, nullptr)) {
        const QSqlDatabase db = Db::connection(name);
        const QVariant handle = db.driver()->handle();
        sqlite3* connection = *static_cast<sqlite3* const*>(handle.data());
        if (Db::installTextFunctions(db, nullptr)) {
            const Select select = windowStatement(db, keyword, currentYearOnly);
            const QByteArray sql = select.sql.toUtf8();
            QElapsedTimer timer;
            timer.start();
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(connection, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
                // Bound as the program binds texts.
                for (int i = 0; i < select.params.size(); ++i) {
                    const QString text = select.params[i].toString();
                    sqlite3_bind_text16(st, i + 1, text.utf16(), int(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
                }
                int rc;
                while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                    for (int c = 0; c < sqlite3_column_count(st); ++c)
                        benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                    ++*rows;
                }
                if (rc == SQLITE_DONE)
                    ms = timer.nsecsElapsed() / 1e6;
            }
            sqlite3_finalize(st);
        }
    }
    Db::close(name);
    return ms;
}

// The program's page faults served without reading a file (memory touched for the first time).
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Rows holding each keyword measured, in a table of rows rows.
int expectedRows(int keyword, int rows)
{
    return keyword == 0 ? rows / 4 : 1;
}

// The raw anchor alone: the window's statement, as its worker runs it, on a fresh connection
// each time (the window searching every year, as the installation's settings leave it). Manual
// time: the statement from its preparation to its last row.
void BM_Query_RawScan(benchmark::State& state)
{
    const int tableRows = static_cast<int>(state.range(1));
    Installation& inst = installation(tableRows);
    const QString keyword = QString::fromUtf8(kKeywords[state.range(0)]);
    int rows = 0;
    for (auto _ : state) {
        const double ms = rawWindowStatementMs(inst.dbPath(), keyword, false, &rows);
        if (ms < 0 || rows != expectedRows(static_cast<int>(state.range(0)), tableRows)) {
            state.SkipWithError("the statement failed or found other rows");
            break;
        }
        state.SetIterationTime(ms / 1000);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_Query_RawScan)
    ->ArgsProduct({{0, 1}, {100000}})
    ->ArgNames({"keyword", "rows"})
    ->UseManualTime()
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
// ends, the loop sleeping while no event comes. Manual time: to the whole list with its count,
// the window's first run left out and reported apart (first_run_ms). Counters: the first screen
// of rows shown (first_screen_ms), the longest time in any run that the window handled no event
// (stall_ms), the raw scan of the same rows (raw_scan_ms, the mean of three) and the whole list
// over it (ratio), the page faults of a run (faults; first_run_faults for the first).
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
    // One run: the list of the run before cleared, the keyword typed, the button pressed and the
    // events handled until the run ends and its list is painted. Returns the milliseconds from
    // the button (-1 when the run did not end); firstScreenMs receives those to the first screen
    // of rows painted.
    const auto runQuery = [&](double* firstScreenMs) {
        w->list->clearRows();
        w->txtQueryKeyWord->setText(keyword);
        QCoreApplication::processEvents();
        *firstScreenMs = -1;
        timer.start();
        lastTick = 0;
        ticks.start();
        limit.start();
        w->cmdQuery->click();
        // Sleeps until the worker posts a part or its end, as the window's own event loop does: a
        // time limit would make this loop spin and take a core from the worker.
        while ((w->busy() || !w->cmdQuery->isEnabled()) && !timedOut) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (*firstScreenMs < 0 && w->list->count() >= screen) {
                w->ListView1->viewport()->repaint();
                *firstScreenMs = timer.nsecsElapsed() / 1e6;
            }
        }
        w->ListView1->viewport()->repaint();
        const double ms = timer.nsecsElapsed() / 1e6;
        ticks.stop();
        limit.stop();
        if (*firstScreenMs < 0)
            *firstScreenMs = ms;
        return timedOut ? -1.0 : ms;
    };
    // The window's first run: its worker's rows fill memory the program touches for the first
    // time, which costs a multiple of a later run (page faults, on a virtual machine above all).
    // The clerk meets that once, at the first query after the program starts: it is reported
    // apart (first_run_ms; its first screen first_run_screen_ms), the runs after it timed.
    double firstRunScreenMs = 0;
    const long firstRunFaults = minorFaults();
    const double firstRunMs = runQuery(&firstRunScreenMs);
    if (firstRunMs < 0)
        state.SkipWithError("the run did not end");
    state.counters["first_run_ms"] = firstRunMs;
    state.counters["first_run_screen_ms"] = firstRunScreenMs;
    state.counters["first_run_faults"] = minorFaults() - firstRunFaults;
    const long faultsBefore = minorFaults();
    for (auto _ : state) {
        double screenMs = 0;
        const double ms = runQuery(&screenMs);
        if (ms < 0) {
            state.SkipWithError("the run did not end");
            break;
        }
        state.SetIterationTime(ms / 1000);
        wholeMs += ms;
        firstMs += screenMs;
        found = w->list->count();
        ++runs;
    }
    state.counters["faults"] = runs > 0 ? double(minorFaults() - faultsBefore) / runs : 0;
    // The anchor: the window's statement run raw as its worker runs it (BM_Query_RawScan).
    constexpr int anchorRuns = 3;
    double raw = 0;
    for (int r = 0, anchorRows = 0; r < anchorRuns && raw >= 0; ++r) {
        const double ms = rawWindowStatementMs(inst.dbPath(), keyword, w->chkFindFrom->isChecked(), &anchorRows);
        raw = ms < 0 ? -1 : raw + ms / anchorRuns;
    }
    state.counters["first_screen_ms"] = runs > 0 ? firstMs / runs : 0;
    state.counters["stall_ms"] = stallMs;
    state.counters["raw_scan_ms"] = raw;
    state.counters["ratio"] = raw > 0 && runs > 0 ? wholeMs / runs / raw : 0;
    state.counters["rows"] = found;
    if (!state.error_occurred() && found != expectedRows(0, rows))
        state.SkipWithError("rows are missing");
    if (!state.error_occurred() && raw < 0)
        state.SkipWithError("the anchor's statement failed");
    // The program's resident memory with the last list shown, once it is cleared, and once the
    // window has closed (and what it posted is handled).
    state.counters["rss_listed_MB"] = RegisterWindowBench::procStatusKb("VmRSS:") / 1024.0;
    w->list->clearRows();
    QCoreApplication::processEvents();
    state.counters["rss_cleared_MB"] = RegisterWindowBench::procStatusKb("VmRSS:") / 1024.0;
    // The window closed with a full list (close_ms: until the clerk's next event is answered).
    double unused = 0;
    if (runQuery(&unused) < 0)
        state.SkipWithError("the run did not end");
    QueryWorker::WaitForAll();
    QElapsedTimer closing;
    closing.start();
    Windows::unload(QStringLiteral("frmQuery"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    state.counters["close_ms"] = closing.nsecsElapsed() / 1e6;
    QueryWorker::WaitForAll();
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
