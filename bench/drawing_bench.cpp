// Speed of the drawing register window on tables of 100,000 and 1,000,000 drawing rows, a tenth
// of them in the current year (2004), over 20 job numbers and 10 specialists (goals at 100,000):
//   opening the window (tree with every stored drawing's leaf)     goal: under 300 ms
//   saving a new record (taken-number test, row, leaf, count)      goal: under 30 ms
//   viewing a record (lookup by its three keys, fields, label copy) goal: under 30 ms
// The opening is measured with the tree grouped by job number and by specialist (the window
// opens by job number; the second case adds the regrouping). A category's leaves are read when
// it is opened: that, the regrouping of an open window and the proposal of the next requisition
// number (a choice of specialist) are measured beside them. Goals at 1,000,000 rows: opening
// by job number, regrouping and the first opening on a fresh connection (first_ms; the same
// with the file out of the system's cache: cold_first_ms) under 300 ms, 300 ms and 1 s, one
// category under 100 ms; at 100,000 each under a third of that. Their anchor is the raw grouping statement (per position, its rows and
// its rows with a leaf, over the whole table) through the SQLite C API (raw_group_ms); one
// category has beside it the raw statement that reads that category's leaves (raw_category_ms).
// The proposal of the next requisition number, goal under 100 ms at 1,000,000 rows whatever the
// stored numbers look like (also with every second one suffixed), has beside it its own
// statement through the C API (raw_ms) and a pass over every row (scan_ms). The first save into
// a category not opened yet as the clerk first meets it, goal under 150 ms at 1,000,000 rows,
// close to the category's own opening; a file made before the
// requisition numbers' index: its opening by the main window, goal under 100 ms at 1,000,000
// rows, the index made by the splash's step beside it.
#include "RegisterWindowBench.h"

#include "core/LaterIndexes.h"
#include "registers/drawing/DrawingTree.h"
#include "registers/drawing/frmDrawing.h"

#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include <numeric>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

using namespace modGeneral;
using namespace RegisterWindowBench;

namespace {

constexpr int kJobs = 20;
// The page cache of the program's connection, in KiB.
constexpr int kProgramCacheKb = 65536;
constexpr int kSpecialists = 10;

QString requisitionOf(int i)
{
    return QStringLiteral("TZ-%1").arg(i + 1, 6, 10, QChar(u'0'));
}
// The numbers of a register that marks every second number with a suffix ("TZ-000002-A"): no
// serial follows the prefix there.
QString suffixedRequisitionOf(int i)
{
    return i % 2 == 1 ? requisitionOf(i) + QStringLiteral("-A") : requisitionOf(i);
}

QVariantList drawingRow(int i, int rows)
{
    const int year = i < currentYearRows(rows) ? 2004 : 1995 + (i - currentYearRows(rows)) % 9;
    return {QStringLiteral("专业%1").arg(i % kSpecialists),
            QStringLiteral("J%1").arg(i % kJobs),
            QStringLiteral("S-%1").arg(i),
            QStringLiteral("图纸%1").arg(i),
            QStringLiteral("%1-03-01 00:00:00").arg(year),
            QStringLiteral("施工队#监理"),
            QStringLiteral("1#2"),
            i % 50 == 0 ? QStringLiteral("已作废") : QString(),
            QString::number(year),
            requisitionOf(i),
            i % kJobs,
            i % kSpecialists};
}
QVariantList suffixedDrawingRow(int i, int rows)
{
    QVariantList row = drawingRow(i, rows);
    row[9] = suffixedRequisitionOf(i);
    return row;
}

QString listOf(const char* stem, int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << QString::fromUtf8(stem) + QString::number(i);
    return list.join(u',');
}

class DrawingInstallation : public Installation
{
public:
    static constexpr const char* kTable = "drawing";
    static void fillNewRecord(RecordWindowBase* base)
    {
        static int serial = 0;
        auto* w = static_cast<frmDrawing*>(base);
        w->cobLocal->setCurrentIndex(3);
        w->cobSpecialist->setCurrentIndex(4);
        w->txtInput[1]->setText(QStringLiteral("新收图纸"));
        w->txtInput[3]->setText(QStringLiteral("N-%1").arg(++serial));
        w->txtInput[9]->setText(QStringLiteral("NEW-%1").arg(serial));
    }

    // suffixed: every second requisition number carries a suffix (suffixedRequisitionOf).
    explicit DrawingInstallation(int rows = kRows, bool suffixed = false)
        : Installation(QStringLiteral("frmDrawing"), DrawingRegister(),
                       QStringLiteral("INSERT INTO drawing (specialist, drawinglocation, drawingno, drawingname, drawingver, "
                                      "incopy, inpages, indate, inceptunit, inceptcopy, cancellationinfo, localyear, "
                                      "requisitionno, firsttypeindex, secondtypeindex) "
                                      "VALUES (?, ?, ?, ?, '第 1 版', '1', '1', ?, ?, ?, ?, ?, ?, ?, ?)"),
                       suffixed ? suffixedDrawingRow : drawingRow, rows)
    {
        WriteChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingLocal"), listOf("J", kJobs));
        WriteChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingSpecialist"), listOf("专业", kSpecialists));
        WriteChunkedIni(QStringLiteral("Drawing"), QStringLiteral("InceptDrawingUnit"), QStringLiteral("施工队,监理"));
        WriteIni(QStringLiteral("Drawing"), QStringLiteral("DrawingRequisitionNoStyle"), QStringLiteral("TZ-"));
    }
    frmDrawing* openDrawing() { return static_cast<frmDrawing*>(open()); }

    // The grouping anchor: the statement that groups the whole table by the position, stepped
    // through the SQLite C API on the same file.
    double rawGroupMs(bool bySpecialist) const
    {
        const char* group = bySpecialist ? "secondtypeindex" : "firsttypeindex";
        const QByteArray sql = QByteArray("SELECT ") + group +
                               ", COUNT(*), SUM(drawingname <> '' AND drawingno <> '') FROM drawing GROUP BY 1";
        return rawStatementMs(dbPath(), sql, 3);
    }
    // What the leaves of the job number at position show, read the same way runs times one after
    // another on one connection with the program's page cache size (the first on its empty cache).
    QList<double> rawCategoryRunsMs(int position, int runs) const
    {
        const QByteArray sql = "SELECT rowid, drawingname, drawingno, requisitionno, instr(cancellationinfo, '作废') > 0 "
                               "FROM drawing WHERE firsttypeindex = " +
                               QByteArray::number(position) + " AND drawingname <> '' AND drawingno <> ''";
        return rawStatementRunsMs(dbPath(), sql, runs, kProgramCacheKb);
    }
    // The largest serial after the prefix "TZ-", stepped through the SQLite C API on the same
    // file: by the program's statement, or by a pass over every row (scan).
    double rawProposalMs(bool scan) const
    {
        const QByteArray serial = "substr(requisitionno, 4) NOT GLOB '*[^0-9]*'";
        if (scan)
            return rawStatementMs(
                dbPath(),
                "SELECT MAX(CAST(substr(requisitionno, 4) AS INTEGER)) FROM drawing "
                "WHERE substr(requisitionno, 1, 3) = 'TZ-' COLLATE NOCASE AND length(requisitionno) > 3 AND " +
                    serial,
                3);
        const QByteArray stem = "rtrim(requisitionno, '0123456789') COLLATE NOCASE = 'TZ-'";
        return rawStatementMs(dbPath(),
                              "WITH RECURSIVE lengths(n) AS ("
                              " SELECT (SELECT MIN(length(requisitionno)) FROM drawing WHERE " +
                                  stem +
                                  " AND length(requisitionno) > 3)"
                                  " UNION ALL"
                                  " SELECT (SELECT MIN(length(requisitionno)) FROM drawing WHERE " +
                                  stem +
                                  " AND length(requisitionno) > n)"
                                  " FROM lengths WHERE n IS NOT NULL) "
                                  "SELECT MAX((SELECT CAST(substr(requisitionno, 4) AS INTEGER) FROM drawing WHERE " +
                                  stem +
                                  " AND length(requisitionno) = n AND requisitionno >= 'TZ-0' AND requisitionno < 'TZ-:'"
                                  " ORDER BY requisitionno DESC LIMIT 1)) FROM lengths WHERE n IS NOT NULL",
                              5);
    }
    // Opens a fresh connection to the database (its page cache empty), after dropping the file
    // from the system's cache when dropCache.
    void freshConnection(bool dropCache)
    {
        modGeneral::CloseDbConnection();
        QFile f(dbPath());
        if (dropCache && f.open(QIODevice::ReadOnly)) {
            ::fdatasync(f.handle());
            ::posix_fadvise(f.handle(), 0, 0, POSIX_FADV_DONTNEED);
        }
        openDatabase();
    }

    // The raw anchor: the statement that reads every row a one-leaf-per-row tree of the grouping
    // shows, stepped through the SQLite C API on the same file.
    double rawTreeMs(bool bySpecialist) const
    {
        const char* group = bySpecialist ? "secondtypeindex" : "firsttypeindex";
        const QByteArray sql = QByteArray("SELECT rowid, drawingname, drawingno, drawingver, requisitionno, "
                                          "cancellationinfo, ") +
                               group + " FROM drawing ORDER BY " + group + ", requisitionno";
        return rawStatementMs(dbPath(), sql, 3);
    }
};

// Opening the window; state.range(0): grouped by job number (0) or by specialist (1).
void BM_OpenDrawingWindow(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(1));
    DrawingInstallation inst(rows);
    const bool bySpecialist = state.range(0) == 1;
    if (!bySpecialist) {
        // The first opening on a fresh connection, the file in the system's cache (first_ms) and
        // out of it (cold_first_ms).
        for (const auto& [dropCache, counter] : {std::pair{false, "first_ms"}, std::pair{true, "cold_first_ms"}}) {
            inst.close();
            inst.freshConnection(dropCache);
            QElapsedTimer first;
            first.start();
            inst.openDrawing();
            state.counters[counter] = first.nsecsElapsed() / 1e6;
        }
        inst.close();
    }
    int counted = 0;
    int categories = 0;
    long peakKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakMemory();
        const long before = procStatusKb("VmRSS:");
        state.ResumeTiming();
        frmDrawing* w = inst.openDrawing();
        if (bySpecialist)
            w->optLoadStyle[1]->setChecked(true);  // a second load, as a click on the option does
        state.PauseTiming();
        peakKb = std::max(peakKb, procStatusKb("VmHWM:") - before);
        counted = w->StoredDrawingCount;
        categories = w->TreeView1->topLevelItemCount();
        inst.close();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peakKb / 1024.0;
    state.counters["raw_tree_ms"] = inst.rawTreeMs(bySpecialist);
    state.counters["raw_group_ms"] = inst.rawGroupMs(bySpecialist);
    if (counted != rows || categories != (bySpecialist ? kSpecialists : kJobs))
        state.SkipWithError("rows or categories are missing");
}

// Opening one category as the clerk first meets it: the window just opened on a fresh
// connection (its page cache empty, the file in the system's cache), the heap handed back to
// the system (the memory the leaves take is touched for the first time), the category's leaves
// read (5,000 at 100,000 rows), laid out and shown. Manual time: from the click to the painted
// view. Counters: the same category opened again in a window opened anew on the same
// connection, its pages in the connection's cache and the memory of the leaves freed with the
// last window at hand (warm_ms); the raw statement of a category's leaves on a fresh connection
// (raw_category_first_ms) and run again on it (raw_category_warm_ms).
void BM_ExpandCategory(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    DrawingInstallation inst(rows);
    // Opens the window and the category at position; the milliseconds of the category's opening.
    const auto openCategory = [&](int position, bool firstMet) {
        inst.close();
        frmDrawing* w = inst.openDrawing();
        PaintCount painted(w->TreeView1->viewport());
        settle(painted);
        if (firstMet)
            resetPeakMemory();
        QTreeWidgetItem* category = w->TreeView1->topLevelItem(position);
        const double ms = expandAndShow(category, painted);
        if (ms < 0)
            state.SkipWithError("the opened category was not painted");
        else if (category->childCount() != rows / kJobs)
            state.SkipWithError("leaves are missing");
        return ms;
    };
    int i = 0;
    double warmMs = 0;
    int runs = 0;
    for (auto _ : state) {
        const int position = i++ % kJobs;
        inst.close();
        inst.freshConnection(false);
        const double ms = openCategory(position, true);
        state.SetIterationTime(std::max(ms, 0.0) / 1000);
        if (state.error_occurred())
            break;
        state.PauseTiming();
        warmMs += openCategory(position, false);
        ++runs;
        state.ResumeTiming();
        if (state.error_occurred())
            break;
    }
    state.counters["warm_ms"] = runs > 0 ? warmMs / runs : 0;
    state.counters["raw_group_ms"] = inst.rawGroupMs(false);
    const QList<double> raw = inst.rawCategoryRunsMs(0, 4);
    state.counters["raw_category_first_ms"] = raw.value(0);
    state.counters["raw_category_warm_ms"] =
        raw.size() > 1 ? std::accumulate(raw.begin() + 1, raw.end(), 0.0) / (raw.size() - 1) : 0;
}

// Regrouping an open window (a click on the other option).
void BM_RegroupDrawingTree(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    DrawingInstallation inst(rows);
    frmDrawing* w = inst.openDrawing();
    int i = 0;
    for (auto _ : state)
        w->optLoadStyle[++i % 2]->setChecked(true);
    state.counters["raw_group_ms"] = inst.rawGroupMs(true);
    if (w->StoredDrawingCount != rows)
        state.SkipWithError("rows are missing");
}

void BM_ViewDrawingRecord(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    DrawingInstallation inst(rows);
    frmDrawing* w = inst.openDrawing();
    int i = 0;
    for (auto _ : state) {
        const int row = (i++ * 7919) % rows;
        QueryRecordName = QStringLiteral("图纸%1").arg(row);
        QueryRecordNo = QStringLiteral("S-%1").arg(row);
        QueryRequisitionNo = requisitionOf(row);
        w->cmdRefresh_Click();
    }
    if (GetStatusText(2) != QStringLiteral("浏览记录") || w->lvw->topLevelItemCount() != 2)
        state.SkipWithError("the record was not shown");
}

// The proposal of the next requisition number (a choice of specialist in an open window), every
// stored number under the prefix; state.range(1): every second number carries a suffix (1), so
// that half the stored numbers hold no serial, or none does (0). Counters: the first proposal on a fresh connection (first_ms);
// the program's statement stepped through the SQLite C API on the same file (raw_ms), and the
// same number found by a pass over every row (scan_ms: the prefix compared and the rest cast
// row by row, as no index can serve).
void BM_ProposeRequisitionNo(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const bool suffixed = state.range(1) != 0;
    DrawingInstallation inst(rows, suffixed);
    frmDrawing* w = inst.openDrawing();
    inst.freshConnection(false);
    QElapsedTimer first;
    first.start();
    w->cobSpecialist_Click();
    state.counters["first_ms"] = first.nsecsElapsed() / 1e6;
    for (auto _ : state)
        w->cobSpecialist_Click();
    // With suffixes the last number (an even count of rows) is suffixed: the one before holds
    // the largest serial.
    if (w->txtInput[9]->text() != requisitionOf(suffixed ? rows - 1 : rows))
        state.SkipWithError("wrong proposal");
    state.counters["raw_ms"] = inst.rawProposalMs(false);
    state.counters["scan_ms"] = inst.rawProposalMs(true);
}

// The first save of a drawing into a job number whose category has not been opened (5,000
// stored leaves at 100,000 rows, 50,000 at 1,000,000), as the clerk first meets it: the window
// just opened on a fresh connection (its page cache empty, the file in the system's cache), the
// heap handed back to the system (the memory the save uses is touched for the first time), the
// record typed. Manual time: from the click on 保存 to the painted view (the taken-number test,
// the row, the category read with the new leaf, scrolled to it, the next record's proposal).
// Counters: the first of them, the first save of the process when the benchmark runs alone
// (first_ms); the same save in a window opened anew on the same connection, its pages in the
// connection's cache and the memory freed with the last window at hand (warm_ms). Compare with
// BM_ExpandCategory, the category's own opening.
void BM_SaveIntoUnopenedCategory(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    DrawingInstallation inst(rows);
    int saved = 0;
    // Saves a new drawing into the unread category at position of a window opened anew; the
    // milliseconds of the save.
    const auto saveInto = [&](int position, bool firstMet) {
        inst.close();
        frmDrawing* w = inst.openDrawing();
        PaintCount painted(w->TreeView1->viewport());
        DrawingInstallation::fillNewRecord(w);
        w->cobLocal->setCurrentIndex(position);
        settle(painted);
        QTreeWidgetItem* category = w->TreeView1->topLevelItem(position);
        if (!category || !DrawingTree::IsPending(category)) {
            state.SkipWithError("the category was open already");
            return 0.0;
        }
        const QString number = w->txtInput[3]->text();
        if (firstMet)
            resetPeakMemory();
        QElapsedTimer timer;
        timer.start();
        const int before = painted.paints;
        w->cmdSave_Click();
        settle(painted);
        const double ms = timer.nsecsElapsed() / 1e6;
        ++saved;
        // Every stored leaf of the category is there, the new one among them and in view.
        const int stored =
            Db::scalar(DbConnection(), QStringLiteral("SELECT COUNT(*) FROM drawing WHERE firsttypeindex = ?"),
                       {position})
                .toInt();
        QTreeWidgetItem* leaf = nullptr;
        for (int c = 0; c < category->childCount() && !leaf; ++c)
            if (category->child(c)->data(0, DrawingTree::NumberRole).toString() == number)
                leaf = category->child(c);
        const QRect row = leaf ? w->TreeView1->visualItemRect(leaf) : QRect();
        if (painted.paints == before)
            state.SkipWithError("the save was not painted");
        else if (category->childCount() != stored || !leaf || row.top() < 0 ||
                 row.bottom() >= w->TreeView1->viewport()->height())
            state.SkipWithError("the new leaf is not shown in view among the category's leaves");
        return std::max(ms, 0.0);
    };
    int i = 0;
    double warmMs = 0;
    int runs = 0;
    for (auto _ : state) {
        const int position = i++ % kJobs;
        inst.close();
        inst.freshConnection(false);
        const double ms = saveInto(position, true);
        if (i == 1)
            state.counters["first_ms"] = ms;
        state.SetIterationTime(ms / 1000);
        if (state.error_occurred())
            break;
        state.PauseTiming();
        warmMs += saveInto(position, false);
        ++runs;
        state.ResumeTiming();
        if (state.error_occurred())
            break;
    }
    state.counters["warm_ms"] = runs > 0 ? warmMs / runs : 0;
    const int stored = Db::scalar(DbConnection(), QStringLiteral("SELECT COUNT(*) FROM drawing")).toInt();
    if (!state.error_occurred() && stored != rows + saved)
        state.SkipWithError("not every drawing was stored");
}

// A file made before the requisition numbers' index: the database opened as the main window's
// load opens it (the mean), and apart, the splash's step that makes the index before it
// (index_step_ms, the index made on a connection of its own; raw_index_ms, the same statement
// through the SQLite C API).
void BM_OpenOlderFile(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    DrawingInstallation inst(rows);
    inst.close();
    const auto older = [] {
        if (!DbConnectionOpen())
            OpenDatabase();
        for (const char* index : {"drawing_requisitionno_length", "drawing_requisition_serial"})
            Db::exec(DbConnection(), QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(index)));
        CloseDbConnection();
    };
    double stepMs = 0;
    int steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        older();
        QElapsedTimer step;
        step.start();
        if (LaterIndexes::due(DatabasePath()) && !LaterIndexes::make(DatabasePath()).isEmpty())
            state.SkipWithError("the index was not made");
        stepMs += step.nsecsElapsed() / 1e6;
        ++steps;
        older();
        state.ResumeTiming();
        if (!OpenDatabase()) {
            state.SkipWithError("the database did not open");
            break;
        }
    }
    state.counters["index_step_ms"] = steps > 0 ? stepMs / steps : 0;
    CloseDbConnection();
    QElapsedTimer raw;
    raw.start();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(DatabasePath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        const int made = sqlite3_exec(db,
                                      "CREATE INDEX drawing_requisition_serial ON drawing (rtrim(requisitionno, "
                                      "'0123456789') COLLATE NOCASE, length(requisitionno), requisitionno)",
                                      nullptr, nullptr, nullptr);
        state.counters["raw_index_ms"] = raw.nsecsElapsed() / 1e6;
        if (made != SQLITE_OK)
            state.SkipWithError(sqlite3_errmsg(db));
    }
    sqlite3_close(db);
    OpenDatabase();
}

constexpr int kMillion = 1000000;
BENCHMARK(BM_OpenDrawingWindow)
    ->ArgsProduct({{0, 1}, {kRows, kMillion}})
    ->ArgNames({"by_specialist", "rows"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_ExpandCategory)->Arg(kRows)->Arg(kMillion)->ArgName("rows")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RegroupDrawingTree)->Arg(kRows)->Arg(kMillion)->ArgName("rows")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(SaveNewRecord, DrawingInstallation)
    ->Name("BM_SaveNewDrawing")
    ->Arg(kRows)
    ->Arg(kMillion)
    ->ArgName("rows")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
const bool expandRegistered = (registerExpandAllBenchmark<DrawingInstallation>("BM_ExpandAllDrawing"), true);
BENCHMARK(BM_ViewDrawingRecord)->Arg(kRows)->Arg(kMillion)->ArgName("rows")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ProposeRequisitionNo)
    ->ArgsProduct({{kRows, kMillion}, {0, 1}})
    ->ArgNames({"rows", "suffixed"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_SaveIntoUnopenedCategory)
    ->Arg(kRows)
    ->Arg(kMillion)
    ->ArgName("rows")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_OpenOlderFile)->Arg(kRows)->Arg(kMillion)->ArgName("rows")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
