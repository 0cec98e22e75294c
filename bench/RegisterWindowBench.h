#pragma once
// The installation the register window benchmarks run on: the test fixture's temporary
// installation with kTypes types of kClasses classes, 100,000 or 1,000,000 record rows of which
// a tenth lie in the current year (2004; the others in 1995 to 2003, spread over the classes),
// every year listed in Phase, no label question, and a stand-in main window to open the window
// in. A table of a size is filled once and kept in the system's temporary folder for the next
// installations and the next runs (under a name that changes with the empty database, the
// insert statement and the rows' values).
//
// Each opening is measured against its raw anchor in the same run: the statement that reads the
// rows a tree of one leaf per row shows (every row of the loaded years, in number order),
// stepped through the SQLite C API on the same file. The program's peak memory growth while
// opening is the rise of VmHWM over VmRSS, after freed heap is handed back (malloc_trim) and the
// high-water mark is reset (clear_refs 5).
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "registers/common/RegisterInfo.h"
#include "registers/common/window/RecordWindowBase.h"
#include "support/AppFixture.h"
#include "support/PaintCount.h"
#include "support/TestMainWindow.h"
#include "platform/Dialogs.h"

#include <benchmark/benchmark.h>

#include "registers/common/ClassTree.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QStringList>

#include <sqlite3.h>

#include <malloc.h>

#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <utility>

namespace RegisterWindowBench {

// Keeps a copy of the filled database at filled for later runs, copied under a temporary name
// first: a run stopped while copying leaves no half file.
inline void keepFilledCopy(const QString& database, const QString& filled)
{
    const QString part = filled + QStringLiteral(".part");
    QFile::remove(part);
    if (QFile::copy(database, part))
        QFile::rename(part, filled);
}

constexpr int kTypes = 5;
constexpr int kClasses = 10;
constexpr int kRows = 100000;
constexpr int kCurrentYearRows = 10000;
// Rows of the current year in a table of rows rows.
constexpr int currentYearRows(int rows)
{
    return rows / 10;
}
inline QString everyYear()
{
    QStringList years;
    for (int y = 1995; y <= 2004; ++y)
        years << QString::number(y);
    return years.join(u',');
}

// Where row i lies: its year, type and class, and its number (prefix "Co.-<code>-R<t>-N<c>").
struct RowPlace {
    int year;
    int type;
    int cls;
    QString number;
};
inline RowPlace placeOf(int i, const QString& code, int rows = kRows)
{
    RowPlace p;
    p.year = i < currentYearRows(rows) ? 2004 : 1995 + (i - currentYearRows(rows)) % 9;
    const int cls = i % (kTypes * kClasses);
    p.type = cls / kClasses;
    p.cls = cls % kClasses;
    p.number = QStringLiteral("Co.-%1-R%2-N%3-(%4)%5")
                   .arg(code)
                   .arg(p.type)
                   .arg(p.cls)
                   .arg(p.year)
                   .arg(i / (kTypes * kClasses) + 1, 4, 10, QChar(u'0'));
    return p;
}

// Milliseconds of each of runs runs of sql stepped to its end through the C API, one after
// another on a connection of its own: the first on its empty page cache, the others on what the
// earlier ones left there. cacheKb sets the size of that cache (0: SQLite's default).
inline QList<double> rawStatementRunsMs(const QString& path, const QByteArray& sql, int runs, int cacheKb = 0)
{
    QList<double> times;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return times;
    }
    if (cacheKb > 0)
        sqlite3_exec(db, ("PRAGMA cache_size = -" + QByteArray::number(cacheKb)).constData(), nullptr, nullptr, nullptr);
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        }
        sqlite3_finalize(st);
        times << timer.nsecsElapsed() / 1e6;
    }
    sqlite3_close(db);
    return times;
}

// Mean milliseconds of sql stepped to its end through the C API on a connection of its own.
inline double rawStatementMs(const QString& path, const QByteArray& sql, int runs)
{
    const QList<double> times = rawStatementRunsMs(path, sql, runs);
    return times.isEmpty() ? -1 : std::accumulate(times.begin(), times.end(), 0.0) / times.size();
}

// Kilobytes of a "VmRSS:"/"VmHWM:" line of /proc/self/status.
inline long procStatusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size()));
    return -1;
}
// Resets the peak resident size to the current one, after the heap has handed back what was
// freed (so memory freed by an earlier opening does not hide the growth of the next).
inline bool resetPeakMemory()
{
    malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear);
}

class Installation : public AppFixture
{
public:
    // Stores rows rows through insertSql, row i with the values rowValues(i, rows), in one
    // transaction (or copies the table filled so before).
    Installation(const QString& windowName, const modGeneral::RegisterInfo& reg, const QString& insertSql,
                 const std::function<QVariantList(int i, int rows)>& rowValues, int rows = kRows)
        : m_windowName(windowName), m_reg(reg)
    {
        using namespace modGeneral;
        SetUp();
        writeDefaultSettings();
        const QString filled = filledCopy(reg.table, rows, insertSql, rowValues);
        const bool cached = QFile::exists(filled);
        if (cached) {
            QFile::remove(dbPath());
            QFile::copy(filled, dbPath());
        }
        openDatabase();
        if (!reg.typeSection.isEmpty()) {  // registers with a class tree
            QStringList types;
            for (int t = 0; t < kTypes; ++t) {
                types << QStringLiteral("类型%1").arg(t);
                QStringList classes;
                for (int c = 0; c < kClasses; ++c)
                    classes << QStringLiteral("类别%1").arg(c);
                WriteChunkedIni(reg.classSection, reg.classKeyPrefix + QString::number(t), classes.join(u','));
            }
            WriteChunkedIni(reg.typeSection, reg.typeKey, types.join(u','));
            WriteIni(reg.typeSection, reg.countKey, QString::number(kTypes));
        }
        WriteIni(QStringLiteral("Report"), QStringLiteral("AlwaysPrintLabel"), QStringLiteral("False"));
        WriteIni(QStringLiteral("No-Rule"), QStringLiteral("NoDigitsCount"), QStringLiteral("5"));
        WriteIni(QStringLiteral("Load"), QStringLiteral("Phase"), everyYear());
        if (!cached) {
            {
                Db::Transaction t(DbConnection());
                Db::Statement insert(DbConnection(), insertSql);
                for (int i = 0; i < rows; ++i)
                    insert.exec(rowValues(i, rows));
                t.commit();
            }
            Db::exec(DbConnection(), QStringLiteral("ANALYZE"));
            CloseDbConnection();
            keepFilledCopy(dbPath(), filled);
            openDatabase();
        }
        main = std::make_unique<TestMainWindow>();
        main->show();
    }
    ~Installation() override
    {
        close();
        main.reset();
        TearDown();
    }
    void TestBody() override {}

    RecordWindowBase* open()
    {
        auto* w = dynamic_cast<RecordWindowBase*>(Windows::show(m_windowName));
        QCoreApplication::processEvents();
        return w;
    }
    void close()
    {
        Windows::unload(m_windowName);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The raw anchor: mean milliseconds of the statement that reads every row a one-leaf-per-row
    // tree of the loaded years shows, stepped through the SQLite C API on a connection of its
    // own to the same file (runs times).
    double rawTreeQueryMs(bool allYears, int runs = 3) const
    {
        const QString years = allYears ? QStringLiteral("'") + everyYear().replace(u',', QStringLiteral("','")) + u'\''
                                       : QStringLiteral("'2004'");
        const QByteArray sql = QStringLiteral("SELECT rowid, filename, %1, firsttypeindex, secondtypeindex, localyear FROM "
                                              "%2 WHERE localyear IN (%3) ORDER BY %1")
                                   .arg(m_reg.numberColumn, m_reg.table, years)
                                   .toUtf8();
        return rawStatementMs(dbPath(), sql, runs);
    }

    // The raw anchor of one class: the statement that reads the leaves of the current year's
    // first class, stepped through the SQLite C API on a connection of its own (runs times).
    double rawClassMs(int runs = 3) const
    {
        const QByteArray sql = QStringLiteral("SELECT rowid, filename, %1 FROM %2 WHERE localyear = '2004' AND "
                                              "firsttypeindex = 0 AND secondtypeindex = 0 AND filename <> '' ORDER BY %1, rowid")
                                   .arg(m_reg.numberColumn, m_reg.table)
                                   .toUtf8();
        return rawStatementMs(dbPath(), sql, runs);
    }

    using AppFixture::dialogs;
    std::unique_ptr<TestMainWindow> main;

private:
    // Where the filled file of table with rows rows is kept, named after what it is made of.
    static QString filledCopy(const QString& table, int rows, const QString& insertSql,
                              const std::function<QVariantList(int i, int rows)>& rowValues)
    {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        QFile empty(builtAppFolder() + QStringLiteral("/file.dat"));
        if (empty.open(QIODevice::ReadOnly))
            hash.addData(empty.readAll());
        hash.addData(insertSql.toUtf8());
        for (int i : {0, 1, rows / 2, rows - 1})
            for (const QVariant& v : rowValues(i, rows))
                hash.addData(v.toString().toUtf8() + '\x1f');
        const QString dir = QDir::tempPath() + QStringLiteral("/ledgerkeeper-bench");
        QDir().mkpath(dir);
        return dir + u'/' + table + QString::number(rows) + u'-' + QString::fromLatin1(hash.result().toHex().left(12)) +
               QStringLiteral(".dat");
    }

    QString m_windowName;
    const modGeneral::RegisterInfo& m_reg;
};

// The measurements shared by the register windows. W is an installation type with:
//   static constexpr const char* kTable;      the record table ("infile")
//   static constexpr const char* kNumberCode; the code of its numbers ("I")
//   static void fillNewRecord(RecordWindowBase*); what the clerk types before a save

// Opening the window. state.range(0): the tree reads every year listed (1, "ALL") or the current
// year only (0); state.range(1): rows in the table. Counters: the raw anchor's milliseconds
// (raw_tree_ms), the opening's mean over it (ratio), the peak memory growth of an opening
// (peak_MB), and the first opening's time and growth, page cache included (first_ms,
// first_peak_MB).
template <typename W>
void OpenWindow(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(1));
    W inst(rows);
    const bool allYears = state.range(0) != 0;
    modGeneral::WriteIni(QStringLiteral("Load"), QStringLiteral("LoadingYear"),
                         allYears ? QStringLiteral("ALL") : QStringLiteral("LocalYear"));
    inst.close();
    // The first opening on the fresh connection (its page cache empty; the file's pages in the
    // system's cache, as for the anchor): its time and memory growth are counters of their own.
    resetPeakMemory();
    const long firstBefore = procStatusKb("VmRSS:");
    QElapsedTimer first;
    first.start();
    inst.open();
    state.counters["first_ms"] = first.nsecsElapsed() / 1e6;
    state.counters["first_peak_MB"] = (procStatusKb("VmHWM:") - firstBefore) / 1024.0;
    inst.close();
    int leaves = 0;
    double ownMs = 0;
    long peakKb = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakMemory();
        const long before = procStatusKb("VmRSS:");
        QElapsedTimer timer;
        state.ResumeTiming();
        timer.start();
        RecordWindowBase* w = inst.open();
        ownMs += timer.nsecsElapsed() / 1e6;
        state.PauseTiming();
        peakKb = std::max(peakKb, procStatusKb("VmHWM:") - before);
        ++runs;
        // The current year's first class, opened by the user: its leaves are all there.
        QTreeWidgetItem* cls = w ? w->nodeByKey(modGeneral::ClassNodeKey(0, 0, QStringLiteral("2004"))) : nullptr;
        if (cls) {
            cls->setExpanded(true);
            leaves = cls->childCount();
        }
        inst.close();
        state.ResumeTiming();
    }
    const double raw = inst.rawTreeQueryMs(allYears);
    state.counters["raw_tree_ms"] = raw;
    state.counters["ratio"] = raw > 0 && runs > 0 ? ownMs / runs / raw : 0;
    state.counters["peak_MB"] = peakKb / 1024.0;
    if (leaves != currentYearRows(rows) / (kTypes * kClasses))
        state.SkipWithError("the current year's leaves are missing");
}

// Saving a new record: the row, its leaf, the count and the next number.
template <typename W>
void SaveNewRecord(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    W inst(rows);
    RecordWindowBase* w = inst.open();
    int saved = 0;
    for (auto _ : state) {
        W::fillNewRecord(w);
        w->cmdSave_Click();
        ++saved;
    }
    const int stored =
        Db::scalar(modGeneral::DbConnection(), QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(W::kTable)).toInt();
    if (stored != rows + saved)
        state.SkipWithError("not every record was stored");
}

// Viewing a record as the query window opens it: lookup, fields, label copy.
template <typename W>
void ViewRecord(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    W inst(rows);
    RecordWindowBase* w = inst.open();
    int i = 0;
    for (auto _ : state) {
        const int row = (i++ * 7919) % currentYearRows(rows);
        modGeneral::QueryRecordName = QStringLiteral("文件%1").arg(row);
        modGeneral::QueryRecordNo = placeOf(row, QLatin1String(W::kNumberCode), rows).number;
        w->cmdRefresh_Click();
    }
    if (modGeneral::GetStatusText(2) != QStringLiteral("浏览记录"))
        state.SkipWithError("the record was not shown");
}

// Opens the node (a class, a category) as a click on its indicator does and handles the events
// that follow until the view has laid out, measured its columns and painted. Returns the
// milliseconds, or -1 when the view painted nothing.
inline double expandAndShow(QTreeWidgetItem* category, PaintCount& painted)
{
    QElapsedTimer timer;
    timer.start();
    const int before = painted.paints;
    category->setExpanded(true);
    settle(painted);
    const double ms = timer.nsecsElapsed() / 1e6;
    return painted.paints > before ? ms : -1;
}

// Opening a class node, the first in a window just opened with every year loaded (the current
// year's first class: 200 leaves at 100,000 rows, 2,000 at 1,000,000). Manual time: from the
// click to the painted view, the column measured. Counter: the raw statement that reads the
// class's leaves (raw_class_ms).
template <typename W>
void OpenClass(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    W inst(rows);
    modGeneral::WriteIni(QStringLiteral("Load"), QStringLiteral("LoadingYear"), QStringLiteral("ALL"));
    for (auto _ : state) {
        inst.close();
        RecordWindowBase* w = inst.open();
        PaintCount painted(w->TreeView1->viewport());
        settle(painted);
        QTreeWidgetItem* cls = w->nodeByKey(modGeneral::ClassNodeKey(0, 0, QStringLiteral("2004")));
        if (!cls) {
            state.SkipWithError("the class node is missing");
            break;
        }
        for (QTreeWidgetItem* up = cls->parent(); up; up = up->parent())
            up->setExpanded(true);
        settle(painted);
        const double ms = expandAndShow(cls, painted);
        state.SetIterationTime(std::max(ms, 0.0) / 1000);
        if (ms < 0 || cls->childCount() != currentYearRows(rows) / (kTypes * kClasses)) {
            state.SkipWithError("the class's leaves were not shown");
            break;
        }
    }
    state.counters["raw_class_ms"] = inst.rawClassMs();
}

// The plain-tree anchor of the expand-all: a QTreeWidget of the same shape as tree (the same
// nodes with the same texts, nothing else) is built and expanded with the view's own
// expandAll(). Returns the milliseconds of both; expandMs receives those of the expandAll().
inline double plainTreeExpandMs(const QTreeWidget* shape, double* expandMs)
{
    QTreeWidget plain;
    plain.setHeaderHidden(true);
    plain.setUniformRowHeights(true);
    plain.resize(shape->size());
    plain.show();
    QElapsedTimer timer;
    timer.start();
    const std::function<QList<QTreeWidgetItem*>(const QTreeWidgetItem*)> copy = [&](const QTreeWidgetItem* from) {
        QList<QTreeWidgetItem*> items;
        items.reserve(from->childCount());
        for (int i = 0; i < from->childCount(); ++i) {
            auto* item = new QTreeWidgetItem(QStringList{from->child(i)->text(0)});
            item->addChildren(copy(from->child(i)));
            items << item;
        }
        return items;
    };
    plain.addTopLevelItems(copy(shape->invisibleRootItem()));
    QElapsedTimer expand;
    expand.start();
    plain.expandAll();
    QCoreApplication::processEvents();
    *expandMs = expand.nsecsElapsed() / 1e6;
    return timer.nsecsElapsed() / 1e6;
}

// A click of the left button on the node's row, as the clerk makes it: the row is scrolled into
// view and clicked at the middle of its visible part (the viewport may be narrower than the
// row). False when no part of the row can be seen.
inline bool clickNode(QTreeWidget* tree, QTreeWidgetItem* node)
{
    tree->scrollToItem(node);
    const QRect visible = tree->visualItemRect(node).intersected(tree->viewport()->rect());
    if (visible.isEmpty() || tree->itemAt(visible.center()) != node)
        return false;
    const QPoint at = visible.center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &event);
    }
    return true;
}

// 展开所有节点 on a window opened with every year loaded. state.range(0): rows in the table.
// Measured (manual time): the expand-all, the view's layout included. Counters: the plain-tree
// anchor (plain_ms; plain_expand_ms its expandAll alone) and the ratio over it; the peak memory
// growth (peak_MB); and after the expand-all: collapsing all (collapse_ms), expanding again and
// scrolling to the last leaf (scroll_ms), clicking a leaf and viewing its record (click_ms).
template <typename W>
void ExpandAll(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    W inst(rows);
    modGeneral::WriteIni(QStringLiteral("Load"), QStringLiteral("LoadingYear"), QStringLiteral("ALL"));
    inst.close();
    double ownMs = 0;
    double plainMs = 0;
    double plainExpandMs = 0;
    double collapseMs = 0;
    double scrollMs = 0;
    double clickMs = 0;
    long peakKb = 0;
    int leaves = 0;
    int runs = 0;
    for (auto _ : state) {
        RecordWindowBase* w = inst.open();
        QTreeWidget* tree = w->TreeView1;
        resetPeakMemory();
        const long before = procStatusKb("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        modGeneral::ExpandAllNodes(tree);
        QCoreApplication::processEvents();
        const double ms = timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000);
        ownMs += ms;
        peakKb = std::max(peakKb, procStatusKb("VmHWM:") - before);
        ++runs;
        leaves = 0;
        QTreeWidgetItem* last = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->childCount() == 0 && (*it)->parent()) {
                ++leaves;
                last = *it;
            }
        double expand = 0;
        plainMs += plainTreeExpandMs(tree, &expand);
        plainExpandMs += expand;

        timer.restart();
        modGeneral::CollapseAllNodes(tree);
        QCoreApplication::processEvents();
        collapseMs = std::max(collapseMs, timer.nsecsElapsed() / 1e6);
        modGeneral::ExpandAllNodes(tree);
        QCoreApplication::processEvents();
        timer.restart();
        if (last)
            tree->scrollToItem(last);
        tree->viewport()->repaint();
        scrollMs = std::max(scrollMs, timer.nsecsElapsed() / 1e6);
        // The click's handler asks whether to view the record (answered yes), then shows it.
        inst.dialogs.answerNext(Dialogs::Answer::Yes);
        const qsizetype asked = inst.dialogs.shown.size();
        timer.restart();
        const bool clicked = last && clickNode(tree, last);
        QCoreApplication::processEvents();
        clickMs = std::max(clickMs, timer.nsecsElapsed() / 1e6);
        if (!clicked || inst.dialogs.shown.size() != asked + 1) {
            state.SkipWithError("the click on the last leaf did not reach its handler");
            inst.close();
            break;
        }
        inst.close();
    }
    state.counters["plain_ms"] = plainMs / runs;
    state.counters["plain_expand_ms"] = plainExpandMs / runs;
    state.counters["ratio"] = plainMs > 0 ? ownMs / plainMs : 0;
    state.counters["peak_MB"] = peakKb / 1024.0;
    state.counters["collapse_ms"] = collapseMs;
    state.counters["scroll_ms"] = scrollMs;
    state.counters["click_ms"] = clickMs;
    state.counters["leaves"] = leaves;
    if (!state.error_occurred() && leaves < rows)
        state.SkipWithError("leaves are missing");
}

// The expand-all of installation W at 100,000 and 1,000,000 rows, a few runs each.
template <typename W>
void registerExpandAllBenchmark(const char* name)
{
    benchmark::RegisterBenchmark(name, ExpandAll<W>)
        ->Arg(100000)
        ->Arg(1000000)
        ->ArgName("rows")
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}

// Registers the four measurements of installation W, the opening under openName.
template <typename W>
void registerWindowBenchmarks(const char* openName)
{
    benchmark::RegisterBenchmark(openName, OpenWindow<W>)
        ->ArgsProduct({{1, 0}, {100000, 1000000}})
        ->ArgNames({"all_years", "rows"})
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::RegisterBenchmark("BM_OpenClass", OpenClass<W>)
        ->Arg(100000)
        ->Arg(1000000)
        ->ArgName("rows")
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    using Measure = void (*)(benchmark::State&);
    const std::pair<const char*, Measure> measures[] = {{"BM_SaveNewRecord", &SaveNewRecord<W>}, {"BM_ViewRecord", &ViewRecord<W>}};
    for (const auto& [name, measure] : measures)
        benchmark::RegisterBenchmark(name, measure)
            ->Arg(100000)
            ->Arg(1000000)
            ->ArgName("rows")
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
}

}  // namespace RegisterWindowBench
