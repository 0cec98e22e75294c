// Speed of the settings window: opening it on a kd.ini with 50 incoming and 50 outgoing types of
// 50 classes each, as the clerk waits for it: built, loaded, shown and painted (goal: under
// 200 ms; closing it is reported apart), the first showing of each other page (the class-code
// page has a row per name: 2,550 rows), its Apply (goal: under 100 ms), a class rename carried
// into 100,000 incoming records (goal: under 1 s), and widening the serials of 100,000 incoming
// and 100,000 outgoing record numbers in one transaction (goal: under 5 s), and the repair
// window's rebuild of the type list and one class list over 100,000 rows (goal: under 1 s); and
// each step of the class-code page at 2,500, 10,000 and 20,000 class rows.
#include "config/ClassLists.h"
#include "config/OptionPages.h"
#include "config/Renumbering.h"
#include "config/frmOptions.h"
#include "config/frmRepair.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Profile.h"
#include "BenchHome.h"
#include "support/PaintCount.h"
#include "support/TestMainWindow.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeWidget>

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>

using namespace modGeneral;

namespace {

constexpr int kTypes = 50;
constexpr int kClasses = 50;
constexpr int kRows = 100000;

double msSince(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The processor time this thread has used, in ms.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

class Installation : public BenchHome
{
public:
    // kTypes incoming and kTypes outgoing types of classesPerType classes each, the same class names on
    // both sides: kTypes × classesPerType class-code rows.
    explicit Installation(int classesPerType = kClasses)
    {
        up();
        writeDefaultSettings();
        openDatabase();
        QStringList types;
        QStringList codes;
        for (int t = 0; t < kTypes; ++t) {
            types << QStringLiteral("类型%1").arg(t);
            codes << QStringLiteral("T%1").arg(t);
            QStringList classes;
            for (int c = 0; c < classesPerType; ++c)
                classes << QStringLiteral("类别%1-%2").arg(t).arg(c);
            WriteChunkedIni(QStringLiteral("FileClass"), QStringLiteral("in-") + QString::number(t), classes.join(u','));
            WriteChunkedIni(QStringLiteral("FileClass"), QStringLiteral("out-") + QString::number(t), classes.join(u','));
        }
        WriteChunkedIni(QStringLiteral("FileType"), QStringLiteral("InceptType"), types.join(u','));
        WriteChunkedIni(QStringLiteral("FileType"), QStringLiteral("IssueType"), types.join(u','));
        WriteIni(QStringLiteral("FileType"), QStringLiteral("InceptTypeCount"), QString::number(kTypes));
        WriteIni(QStringLiteral("FileType"), QStringLiteral("IssueTypeCount"), QString::number(kTypes));
        WriteChunkedIni(QStringLiteral("No-Rule"), QStringLiteral("Type"), codes.join(u','));
        main = std::make_unique<TestMainWindow>();
        main->show();
    }
    ~Installation() override
    {
        close();
        main.reset();
        down();
    }

    // rows records of table with the number column, all of type 0 and class 0 (spread over the
    // 50 types and classes and 10 years when spread is set).
    void fill(const QString& table, const QString& numberColumn, const QString& code, bool spread = false,
              int rows = kRows)
    {
        if (spread) {
            Db::Transaction t(DbConnection());
            Db::Statement insert(DbConnection(), QStringLiteral("INSERT INTO %1 (filename, %2, filetype, fileclass, firsttypeindex, "
                                                                "secondtypeindex, localyear) VALUES (?, ?, ?, ?, ?, ?, ?)")
                                                     .arg(table, numberColumn));
            for (int i = 0; i < kRows; ++i) {
                const int type = i % kTypes, cls = (i / kTypes) % kClasses;
                insert.exec({QStringLiteral("文件%1").arg(i), QStringLiteral("Co.-%1-(2004)%2").arg(code).arg(i % 1000, 3, 10, QChar(u'0')),
                             QStringLiteral("类型%1").arg(type), QStringLiteral("类别%1-%2").arg(type).arg(cls), type, cls,
                             QString::number(1995 + i % 10)});
            }
            t.commit();
            return;
        }
        Db::Transaction t(DbConnection());
        Db::Statement insert(DbConnection(), QStringLiteral("INSERT INTO %1 (filename, %2, filetype, fileclass, firsttypeindex, "
                                                            "secondtypeindex, localyear) VALUES (?, ?, ?, ?, 0, 0, '2004')")
                                                 .arg(table, numberColumn));
        for (int i = 0; i < rows; ++i)
            insert.exec({QStringLiteral("文件%1").arg(i),
                         QStringLiteral("Co.-%1-T0-C0-(2004)%2").arg(code).arg(i % 1000, 3, 10, QChar(u'0')),
                         QStringLiteral("类型0"), QStringLiteral("类别0-0")});
        t.commit();
    }
    frmOptions* open()
    {
        auto* w = qobject_cast<frmOptions*>(Windows::show(QStringLiteral("frmOptions")));
        QCoreApplication::processEvents();
        return w;
    }
    void close()
    {
        Windows::unload(QStringLiteral("frmOptions"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Closes the window, timed for the close_ms counter.
    void timedClose()
    {
        QElapsedTimer timer;
        timer.start();
        close();
        m_closeMs += msSince(timer);
        ++m_closes;
    }
    // The mean of the timed closes as the close_ms counter.
    void reportCloses(benchmark::State& state) const
    {
        if (m_closes > 0)
            state.counters["close_ms"] = m_closeMs / m_closes;
    }

    std::unique_ptr<TestMainWindow> main;

private:
    double m_closeMs = 0;
    int m_closes = 0;
};

// Manual time: from the command to the painted window, events handled until a round paints
// nothing more. Counter: closing the window and deleting it (close_ms).
void BM_OpenSettingsWindow(benchmark::State& state)
{
    Installation inst;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto* w = qobject_cast<frmOptions*>(Windows::show(QStringLiteral("frmOptions")));
        if (!w) {
            state.SkipWithError("the window did not open");
            break;
        }
        PaintCount painted(w);
        settle(painted);
        state.SetIterationTime(msSince(timer) / 1000);
        if (painted.paints == 0) {
            state.SkipWithError("the window painted nothing");
            break;
        }
        inst.timedClose();
    }
    inst.reportCloses(state);
}
BENCHMARK(BM_OpenSettingsWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

// Manual time: from the click on a page's node (the argument: the page's number, 3 the
// class-code page with its 2,550 rows; page 0 shows with the window), in a window just opened
// and painted, to the painted page. Counter: closing the window after it (close_ms).
void BM_ShowPage(benchmark::State& state)
{
    const int pageNo = static_cast<int>(state.range(0));
    Installation inst;
    for (auto _ : state) {
        frmOptions* w = inst.open();
        OptionsPage* page = w->fraNew[static_cast<size_t>(pageNo)];
        PaintCount painted(page);
        settle(painted);
        const int before = painted.paints;
        QElapsedTimer timer;
        timer.start();
        w->ShowPage(pageNo);
        settle(painted);
        state.SetIterationTime(msSince(timer) / 1000);
        const auto* firstRow = w->findChild<QLineEdit*>(QStringLiteral("txtClassSymbol(0)"));
        if (painted.paints == before || !page->isVisible() ||
            (pageNo == frmOptions::ClassCodePageNo && !(firstRow && firstRow->isVisible()))) {
            state.SkipWithError("the page was not shown");
            break;
        }
        inst.timedClose();
    }
    inst.reportCloses(state);
}
BENCHMARK(BM_ShowPage)->DenseRange(1, 8)->UseManualTime()->Unit(benchmark::kMillisecond);

// Manual time: the steps of the class-code page with the argument's number of class rows, one
// after another as the clerk takes them, each until a round of events paints nothing more (goal:
// under 100 ms a step at 10,000 rows, growing linearly). Counters, in ms: opening the window
// (open_ms), showing the page (show_ms), scrolling the class list to its end (end_ms) and back
// to its middle (middle_ms), showing the page again after another one (again_ms), 应用
// (apply_ms) and closing the window (close_ms), and the processor time of each (open_cpu …).
// The iteration time is the sum of the steps.
void BM_ClassCodePageSteps(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    Installation inst(rows / kTypes);
    std::map<std::string, double> sums;
    // Times action and the events after it until the widget it returns (if any) paints no more;
    // the processor time of the step is counted apart (<step>_cpu), since the machine is shared.
    const auto timed = [&sums](const std::string& step, const std::function<QWidget*()>& action) {
        const double cpuBefore = threadCpuMs();
        QElapsedTimer timer;
        timer.start();
        if (QWidget* watched = action()) {
            PaintCount painted(watched);
            settle(painted);
        }
        const double ms = msSince(timer);
        sums[step + "_ms"] += ms;
        sums[step + "_cpu"] += threadCpuMs() - cpuBefore;
        return ms;
    };
    for (auto _ : state) {
        double total = 0;
        frmOptions* w = nullptr;
        total += timed("open", [&] { return w = qobject_cast<frmOptions*>(Windows::show(QStringLiteral("frmOptions"))); });
        if (!w) {
            state.SkipWithError("the window did not open");
            break;
        }
        OptionsPage* page = w->fraNew[frmOptions::ClassCodePageNo];
        total += timed("show", [&] {
            w->ShowPage(frmOptions::ClassCodePageNo);
            return page;
        });
        // Found by name: the list's bar, as the page has always named it.
        auto* bar = w->findChild<QScrollBar*>(QStringLiteral("FlatScrollBar(0)"));
        auto* list = w->findChild<QWidget*>(QStringLiteral("pic1(0)"));
        total += timed("end", [&] {
            bar->setValue(bar->maximum());
            return list;
        });
        const auto* last = w->findChild<QLineEdit*>(QStringLiteral("txtClassSymbol(%1)").arg(rows - 1));
        if (!last || !last->isVisible()) {
            state.SkipWithError("the last row does not show at the end");
            break;
        }
        total += timed("middle", [&] {
            bar->setValue(bar->maximum() / 2);
            return list;
        });
        w->ShowPage(frmOptions::NumberingPageNo);
        QCoreApplication::processEvents();
        total += timed("again", [&] {
            w->ShowPage(frmOptions::ClassCodePageNo);
            return page;
        });
        total += timed("apply", [&] {
            if (!w->cmdApply_Click())
                state.SkipWithError("应用 failed");
            return page;
        });
        total += timed("close", [&]() -> QWidget* {
            inst.close();
            return nullptr;
        });
        state.SetIterationTime(total / 1000);
    }
    for (const auto& [step, sum] : sums)
        state.counters[step] = sum / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ClassCodePageSteps)->Arg(2500)->Arg(10000)->Arg(20000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ApplySettingsWindow(benchmark::State& state)
{
    Installation inst;
    frmOptions* w = inst.open();
    for (auto _ : state)
        benchmark::DoNotOptimize(w->cmdApply_Click());
}
BENCHMARK(BM_ApplySettingsWindow)->Unit(benchmark::kMillisecond);

void BM_RenameClassIn100kRecords(benchmark::State& state)
{
    Installation inst;
    inst.fill(QStringLiteral("infile"), QStringLiteral("inceptno"), QStringLiteral("I"));
    frmOptions* w = inst.open();
    w->classTreePage->RenameBackedUp = true;  // the backup copy is not what is measured
    w->classTreePage->TreeView1->setCurrentItem(ClassLists::FindNode(w->classTreePage->TreeView1, QStringLiteral("IN-0-0")));
    int n = 0;
    for (auto _ : state) {
        inst.dialogs.inputNext(QStringLiteral("新类别%1").arg(++n));
        w->classTreePage->cmdRenameNode_Click();
    }
}
BENCHMARK(BM_RenameClassIn100kRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

// The renumbering pass over range(0) incoming and as many outgoing records.
void BM_RenumberIncomingAndOutgoing(benchmark::State& state)
{
    Installation inst;
    const int rows = static_cast<int>(state.range(0));
    inst.fill(QStringLiteral("infile"), QStringLiteral("inceptno"), QStringLiteral("I"), false, rows);
    inst.fill(QStringLiteral("outfile"), QStringLiteral("issueno"), QStringLiteral("O"), false, rows);
    int width = 3;
    for (auto _ : state) {
        // The settings with the new count are saved with the records, as the settings window does.
        IniDocument ini = IniDocument::load(SettingsPath());
        ini.setValue(QStringLiteral("No-Rule"), QStringLiteral("NoDigitsCount"), QString::number(width + 1));
        const auto save = [&](const std::function<bool()>& commitRecords) {
            return SaveSettingsWithRecords(ini, commitRecords);
        };
        if (Renumbering::RenumberAllRecords(width, width + 1, save) != Renumbering::Outcome::Renumbered)
            state.SkipWithError("renumbering failed");
        ++width;
    }
}
BENCHMARK(BM_RenumberIncomingAndOutgoing)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RepairRebuildOver100kRows(benchmark::State& state)
{
    Installation inst;
    inst.fill(QStringLiteral("infile"), QStringLiteral("inceptno"), QStringLiteral("I"), true);
    auto* w = qobject_cast<frmRepair*>(Windows::show(QStringLiteral("frmRepair")));
    w->optSort[0]->setChecked(true);
    for (auto _ : state) {
        w->optSort_Click(0);  // fills the type list from the records
        w->cmdSaveFirstType_Click();
        w->List1->setCurrentRow(0);
        w->cmdRefresh_Click();  // the class list of one type
        if (w->List1->count() != kTypes || w->List2->count() != kClasses)
            state.SkipWithError("unexpected lists");
    }
    Windows::unload(QStringLiteral("frmRepair"));
}
BENCHMARK(BM_RepairRebuildOver100kRows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
