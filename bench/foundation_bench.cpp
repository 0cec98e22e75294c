// Speed of the settings store, the table helpers and the compaction.
//   ReadIni of one key in a 300-line kd.ini                 goal < 0.2 ms
//   ReplaceInTable with a filter on 100,000 infile rows       goal < 100 ms, and within 1.3x of
//                                                            the same statements in the sqlite3
//                                                            shell on the same file, same run
//   CountRecords with a filter on 100,000 infile rows         goal within 1.3x of the sqlite3
//                                                            shell's same statement, same run
//   CompactDatabase of a 100,000-row file.dat (no pauses)    goal within 1.5x of the sqlite3
//                                                            shell's VACUUM INTO, same run
#include "core/modGeneral.h"
#include "platform/Database.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "support/AppFixture.h"
#include "support/Fakes.h"
#include "support/SampleData.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace modGeneral;

namespace {

constexpr int kRows = 100000;

// A temporary installation with the default user, the fakes installed, and a 100,000-row
// database made once and copied into place by the benchmarks that need it.
class Installation
{
public:
    static Installation& get()
    {
        static Installation installation;
        return installation;
    }

    QString userFolder() const { return m_home.path() + QStringLiteral("/Default"); }
    QString dbPath() const { return userFolder() + QStringLiteral("/file.dat"); }

    // file.dat holding kRows rows of infile, the connection closed.
    bool placeLargeDatabase()
    {
        CloseDbConnection();
        if (!QFile::exists(m_large)) {
            if (!QFile::copy(builtAppFolder() + QStringLiteral("/file.dat"), m_large))
                return false;
            QFile::setPermissions(m_large, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            if (!Db::open(QStringLiteral("fill"), m_large, false))
                return false;
            const bool ok = fillInfile(Db::connection(QStringLiteral("fill")), kRows);
            Db::close(QStringLiteral("fill"));
            if (!ok)
                return false;
        }
        QFile::remove(dbPath());
        return QFile::copy(m_large, dbPath());
    }

    FakeDialogs dialogs;
    FakeClock clock;
    FakeShell shell;

private:
    Installation()
    {
        qputenv("LEDGERKEEPER_HOME", m_home.path().toUtf8());
        Paths::resetForTests();
        Paths::setProgramFolderForTests(m_home.path());
        QDir().mkpath(userFolder());
        QDir().mkpath(m_home.path() + QStringLiteral("/system"));
        QFile::copy(builtAppFolder() + QStringLiteral("/file.dat"), dbPath());
        m_large = m_home.path() + QStringLiteral("/large.dat");
        CurrentUser = QStringLiteral("default");
        UserFolder = userFolder();
        Dialogs::setBackend(&dialogs);
        Clock::setBackend(&clock);
        Shell::setBackend(&shell);
    }

    QTemporaryDir m_home;
    QString m_large;
};

// A kd.ini of 300 lines as a configured installation has it.
void writeSettings300()
{
    const QString path = Installation::get().userFolder() + QStringLiteral("/kd.ini");
    QFile::remove(path);
    IniDocument doc;
    doc.lines << QStringLiteral("#Version Ledgerkeeper 3.1#----VERY IMPORTANT:DON'T DELETE OR MODIFY THIS LINE----");
    const QStringList types = {QStringLiteral("上级来文"), QStringLiteral("平级来文"), QStringLiteral("内部文件"),
                               QStringLiteral("会议纪要"), QStringLiteral("合同协议")};
    doc.setValue(QStringLiteral("Load"), QStringLiteral("Phase"), QStringLiteral("2001,2002,2003,2004"));
    doc.setValue(QStringLiteral("Load"), QStringLiteral("LoadingYear"), QStringLiteral("ALL"));
    for (int t = 0; t < types.size(); ++t)
        for (int c = 0; c < 9; ++c) {
            doc.setValue(QStringLiteral("FileClass"), QStringLiteral("In-%1^%2").arg(t).arg(c + 1),
                         QStringLiteral("通知,通报,决定,请示,报告,批复,意见,函,纪要,规定,办法,细则,方案,计划,总结"));
            doc.setValue(QStringLiteral("No-Style"), QStringLiteral("In-%1-%2").arg(t).arg(c),
                         QStringLiteral("Co.-I-T%1-C%2").arg(t).arg(c));
            doc.setValue(QStringLiteral("No-Style"), QStringLiteral("Out-%1-%2").arg(t).arg(c),
                         QStringLiteral("Co.-O-T%1-C%2").arg(t).arg(c));
        }
    for (int i = 0; doc.lines.size() < 290; ++i)
        doc.setValue(QStringLiteral("AutoFillItem"), QStringLiteral("List^%1").arg(i + 1),
                     QStringLiteral("此件请有关部门阅处，并将办理结果报办公室。"));
    doc.setValue(QStringLiteral("Other"), QStringLiteral("AutoCompressDB"), QStringLiteral("True"));
    doc.setValue(QStringLiteral("Other"), QStringLiteral("CompressDBIntervaldate"), QStringLiteral("30"));
    while (doc.lines.size() < 299)
        doc.setValue(QStringLiteral("Other"), QStringLiteral("Key%1").arg(doc.lines.size()), QStringLiteral("False"));
    doc.setValue(QStringLiteral("Other"), QStringLiteral("ViewFileWithMe"), QStringLiteral("True"));
    doc.save(path);
}

void BM_ReadIni300Lines(benchmark::State& state)
{
    Installation::get();
    writeSettings300();
    if (IniDocument::load(SettingsPath()).lines.size() != 300) {
        state.SkipWithError("kd.ini is not 300 lines long");
        return;
    }
    for (auto _ : state) {
        const QString v = ReadIni(QStringLiteral("other"), QStringLiteral("viewfilewithme"));
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_ReadIni300Lines)->Unit(benchmark::kMicrosecond);

// Mean milliseconds of each statement of script as the sqlite3 shell times it (".timer on"), run
// over the file at path; the shell's start is not counted. -1 when the shell is missing or fails.
double shellStatementsMs(const QString& path, const QString& script, int statements)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        return -1;
    QProcess p;
    p.start(shell, {path});
    p.write((QStringLiteral(".timer on\n") + script).toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return -1;
    double total = 0;
    int timed = 0;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("Run Time: real "))
            continue;
        total += line.mid(15).split(' ').value(0).toDouble();
        ++timed;
    }
    return timed >= statements ? total * 1000 / statements : -1;
}

// A text as an SQL literal.
QString literal(const QString& text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

bool openLarge(benchmark::State& state)
{
    if (!Installation::get().placeLargeDatabase() || !Db::open(DbConnectionName, DatabasePath(), false)) {
        state.SkipWithError("cannot lay out the 100,000-row database");
        return false;
    }
    return true;
}

void BM_CountRecords100k(benchmark::State& state)
{
    if (!openLarge(state))
        return;
    const RecordFilter filter{RecordFilter::Contains, QStringLiteral("inceptno"), QStringLiteral("-01")};
    int n = 0;
    double ownMs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        n = CountRecords(QStringLiteral("infile"), state.range(0) ? filter : RecordFilter{});
        ownMs += t.nsecsElapsed() / 1e6;
        benchmark::DoNotOptimize(n);
    }
    state.counters["rows"] = n;
    if (state.range(0)) {
        // The statement CountRecords runs, in the shell on the same file (10 runs, mean).
        const QString statement =
            QStringLiteral("SELECT count(*) FROM \"infile\" WHERE \"inceptno\" LIKE '%-01%' ESCAPE '\\';\n");
        const double shell = shellStatementsMs(DatabasePath(), statement.repeated(10), 10);
        state.counters["sqlite3_ms"] = shell;
        state.counters["ratio"] = shell > 0 ? ownMs / state.iterations() / shell : 0;
    }
    CloseDbConnection();
}
BENCHMARK(BM_CountRecords100k)->Arg(0)->Arg(1)->ArgNames({"filtered"})->Unit(benchmark::kMillisecond);

// The statements ReplaceInTable runs to replace from by to (the filtered search, then one update
// per changed field, in one transaction), written out for the shell from the rows they change.
QString replaceScript(const QString& from, const QString& to)
{
    const QStringList columns = Db::columnNames(DbConnection(), QStringLiteral("infile"));
    const QStringList types = Db::columnTypes(DbConnection(), QStringLiteral("infile"));
    QStringList text;
    QStringList contains;
    for (int i = 0; i < columns.size(); ++i)
        if (types.value(i).startsWith(QStringLiteral("TEXT"))) {
            text << Db::quote(columns[i]);
            contains << QStringLiteral("instr(%1, %2) > 0").arg(Db::quote(columns[i]), literal(from));
        }
    const QString search = QStringLiteral("SELECT rowid, %1 FROM \"infile\" WHERE rowid IN (SELECT rowid FROM \"infile\" WHERE "
                                          "\"inceptno\" LIKE '%-01%' ESCAPE '\\') AND (%2)")
                               .arg(text.join(u','), contains.join(QStringLiteral(" OR ")));
    QString script = QStringLiteral("BEGIN;\n") + search + QStringLiteral(";\n");
    const auto rows = Db::query(DbConnection(), search);
    for (int r = 0; rows && r < rows->recordCount(); ++r)
        for (int c = text.size() - 1; c >= 0; --c) {
            const QString old = rows->value(r, c + 1).toString();
            if (old.contains(from))
                script += QStringLiteral("UPDATE \"infile\" SET %1 = %2 WHERE rowid = %3;\n")
                              .arg(text[c], literal(QString(old).replace(from, to)), rows->value(r, 0).toString());
        }
    return script + QStringLiteral("COMMIT;\n");
}

// Serials 01000 to 01999 pass the filter: 1,000 rows whose file names change each time. With
// fresh_connection, each run starts on a newly opened connection, as a single replace after
// start-up does (nothing of the file in the connection's cache yet). The same statements in the
// shell on the same file (there and back, the mean of one replacement) are the anchor.
void BM_ReplaceInTableFiltered100k(benchmark::State& state)
{
    if (!openLarge(state))
        return;
    const RecordFilter filter{RecordFilter::Contains, QStringLiteral("inceptno"), QStringLiteral("-01")};
    const QString a = QStringLiteral("工程项目");
    const QString b = QStringLiteral("建设项目");
    bool forward = true;
    int changed = 0;
    double ownMs = 0;
    for (auto _ : state) {
        if (state.range(0)) {
            state.PauseTiming();
            Db::open(DbConnectionName, DatabasePath(), false);
            state.ResumeTiming();
        }
        QElapsedTimer t;
        t.start();
        changed = ReplaceInTable(QStringLiteral("infile"), forward ? a : b, forward ? b : a, filter);
        ownMs += t.nsecsElapsed() / 1e6;
        forward = !forward;
    }
    state.counters["fields_changed"] = changed;
    if (changed != 1000)
        state.SkipWithError("the replacement did not change 1,000 fields");
    // The shell, on the file as the last run left it: forth, then back.
    const QString from = forward ? a : b;
    const QString to = forward ? b : a;
    const QString there = replaceScript(from, to);
    CloseDbConnection();
    double shell = shellStatementsMs(DatabasePath(), there, 1);
    Db::open(DbConnectionName, DatabasePath(), false);
    const QString returning = replaceScript(to, from);
    CloseDbConnection();
    const double shellBack = shellStatementsMs(DatabasePath(), returning, 1);
    shell = shell > 0 && shellBack > 0 ? (shell + shellBack) / 2 : -1;
    state.counters["sqlite3_ms"] = shell;
    state.counters["ratio"] = shell > 0 ? ownMs / state.iterations() / shell : 0;
}
BENCHMARK(BM_ReplaceInTableFiltered100k)->Arg(0)->Arg(1)->ArgNames({"fresh_connection"})->Unit(benchmark::kMillisecond);

// Our compaction against the sqlite3 shell's VACUUM INTO on the same file, alternating in the
// same run. The benchmark's time is ours; the shell's mean and the ratio are counters.
void BM_CompactDatabase100k(benchmark::State& state)
{
    Installation& inst = Installation::get();
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) {
        state.SkipWithError("the sqlite3 shell is not installed");
        return;
    }
    if (!inst.placeLargeDatabase()) {
        state.SkipWithError("cannot lay out the 100,000-row database");
        return;
    }
    const QString ours = inst.userFolder() + QStringLiteral("/~file.dat");
    const QString theirs = inst.userFolder() + QStringLiteral("/vacuum.dat");
    double oursTotal = 0;
    double theirsTotal = 0;
    for (auto _ : state) {
        QFile::remove(ours);
        QFile::remove(theirs);
        QElapsedTimer t;
        t.start();
        const bool ok = CompactDatabase(ours);
        const double oursSeconds = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(oursSeconds);
        t.restart();
        const int rc = QProcess::execute(shell, {inst.dbPath(), QStringLiteral("VACUUM INTO '") + theirs + u'\''});
        const double theirsSeconds = t.nsecsElapsed() / 1e9;
        if (!ok || rc != 0) {
            state.SkipWithError("a compaction failed");
            break;
        }
        oursTotal += oursSeconds;
        theirsTotal += theirsSeconds;
    }
    if (theirsTotal > 0) {
        state.counters["sqlite3_ms"] = benchmark::Counter(theirsTotal * 1000, benchmark::Counter::kAvgIterations);
        state.counters["ratio"] = oursTotal / theirsTotal;
    }
    QFile::remove(ours);
    QFile::remove(theirs);
}
BENCHMARK(BM_CompactDatabase100k)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace
