// Speed of the database backup and restore on a file.dat with 100,000 rows in each register.
//   Backup (the window's copy, masked, with its settings copy)   goal within 1.5x of the sqlite3
//                                                                shell's VACUUM INTO, same run
//   Restore of that copy (checks, safety copy, replacement)      goal < 2 s
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "maintenance/frmBackup.h"
#include "maintenance/frmRestore.h"
#include "platform/Database.h"
#include "support/AppFixture.h"
#include "support/SampleData.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>

using namespace modGeneral;

namespace {

// Rows stored in each of the three registers: infile through fillInfile, outfile and drawing
// through the statements below, which bind it to their ? so the counter runs from 1 to kRows.
constexpr int kRows = 100000;

// Rows for outfile and drawing made by the database itself from a counter.
const char* const kFillOutfile =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
    "INSERT INTO outfile (issueno, filename, inceptunit, brief, localyear, firsttypeindex, secondtypeindex) "
    "SELECT 'Co.-O-R1-N1-' || printf('%05d', i), '关于第' || i || '号工程的通知', '某某设计研究院', "
    "'内容摘要：本文件涉及工程项目的设计变更与进度安排，请各单位遵照执行。', '2004', 0, 0 FROM n";
const char* const kFillDrawing =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
    "INSERT INTO drawing (requisitionno, drawingname, drawingno, drawingfrom, briefinfo, localyear) "
    "SELECT 'T-' || printf('%06d', i), '某工程施工图第' || i || '张', 'S-' || i, '某某设计研究院', "
    "'图纸备注：按最新版本施工。', '2004' FROM n";

class Installation : public AppFixture
{
public:
    // One installation for both benchmarks, built by the function-local static on the first call,
    // so the three registers are filled once per process.
    static Installation& get()
    {
        static Installation installation;
        return installation;
    }
    void TestBody() override {}
    QString database() const { return dbPath(); }
    QString backup() const { return userFolder() + QStringLiteral("/Backup"); }
    bool ready = false;

private:
    // ready is true only when all three fills succeed; each benchmark skips itself otherwise. The
    // backup folder is made first because both the window's copies and the shell's copy are
    // written there.
    Installation()
    {
        SetUp();
        writeDefaultSettings();
        openDatabase();
        QDir().mkpath(backup());
        const QSqlDatabase db = DbConnection();
        ready = fillInfile(db, kRows) && Db::exec(db, QString::fromUtf8(kFillOutfile), {kRows}) &&
                Db::exec(db, QString::fromUtf8(kFillDrawing), {kRows});
    }
};

void BM_Backup100kPerRegister(benchmark::State& state)
{
    Installation& inst = Installation::get();
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (!inst.ready || shell.isEmpty()) {
        state.SkipWithError("no database or no sqlite3 shell");
        return;
    }
    // The backup window is opened once and reused. Each iteration types a new name (file.b0,
    // file.b1, …), so no copy lands on an earlier file of the same name.
    auto* w = dynamic_cast<frmBackup*>(Windows::show(QStringLiteral("frmBackup")));
    const QString theirs = inst.backup() + QStringLiteral("/shell.dat");
    double oursTotal = 0;
    double theirsTotal = 0;
    int n = 0;
    for (auto _ : state) {
        const QString name = QStringLiteral("file.b") + QString::number(n++);
        w->txtDir[1]->setText(name);
        // VACUUM INTO refuses a target that already exists and is not empty, so the shell's
        // previous copy is removed first.
        QFile::remove(theirs);
        QElapsedTimer t;
        t.start();
        w->cmdOK_Click();
        const double ours = t.nsecsElapsed() / 1e9;
        // Only the window's copy is the manual iteration time; the shell's time is summed apart
        // for the ratio.
        state.SetIterationTime(ours);
        t.restart();
        const int rc = QProcess::execute(shell, {inst.database(), QStringLiteral("VACUUM INTO '") + theirs + u'\''});
        const double shellSeconds = t.nsecsElapsed() / 1e9;
        // A nonzero exit from the shell, or no file under the typed name, ends the run.
        if (rc != 0 || !QFile::exists(inst.backup() + u'/' + name)) {
            state.SkipWithError("a copy failed");
            break;
        }
        oursTotal += ours;
        theirsTotal += shellSeconds;
        // The window's copy is removed so the folder does not grow; the shell's copy is removed at
        // the start of the next iteration.
        QFile::remove(inst.backup() + u'/' + name);
    }
    state.counters["file_MB"] = QFileInfo(inst.database()).size() / 1e6;
    if (theirsTotal > 0) {
        // kAvgIterations divides the total by the iterations, giving the mean shell copy in ms.
        // Ratio example: 5 copies of 0.6 s against 5 of 0.5 s give 3.0 / 2.5 = 1.2.
        state.counters["sqlite3_ms"] = benchmark::Counter(theirsTotal * 1000, benchmark::Counter::kAvgIterations);
        state.counters["ratio"] = oursTotal / theirsTotal;
    }
    Windows::unload(QStringLiteral("frmBackup"));
}
BENCHMARK(BM_Backup100kPerRegister)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Restore100kPerRegister(benchmark::State& state)
{
    Installation& inst = Installation::get();
    if (!inst.ready) {
        state.SkipWithError("no database");
        return;
    }
    // The copy to restore is made once under a fixed name, with its header masked like the
    // window's own copies; a failure of either step skips the benchmark.
    const QString copy = inst.backup() + QStringLiteral("/file.0408281030");
    QFile::remove(copy);
    if (!Db::vacuumInto(inst.database(), copy) || !MaskDatabaseHeader(copy)) {
        state.SkipWithError("no copy to restore");
        return;
    }
    for (auto _ : state) {
        // The window is shown again in each iteration: a restore that is accepted unloads it, and
        // a window that is still loaded means refused.
        auto* w = dynamic_cast<frmRestore*>(Windows::show(QStringLiteral("frmRestore")));
        w->txtRestoreMdb->setText(copy);
        w->cmdOK_Click();
        // The check and the cleanup are kept out of the timed part.
        state.PauseTiming();
        if (Windows::isLoaded(QStringLiteral("frmRestore"))) {
            state.SkipWithError("the restore was refused");
            break;
        }
        // The safety copies pile up in the backup folder; only the copy to restore stays.
        for (const QString& f : QDir(inst.backup()).entryList({QStringLiteral("file.0408281030_*")}, QDir::Files))
            QFile::remove(inst.backup() + u'/' + f);
        // Deferred deletes are handled so the unloaded window is freed before the next restore.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Restore100kPerRegister)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
