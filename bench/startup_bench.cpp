// Start-up speed: the work from the login window's OK to the main window shown, with a
// database of 100,000 rows per register. The splash's own timeline (nine 300 ms steps) is passed
// by the fake clock at once, so the measured time is the work alone; the timeline adds 2.7 s.
// The main window's load opens the database; that step is measured with the hand-over here.
// The start after a clean exit (the program's exit ended the run before) and the one after a run
// that did not end cleanly (which checks every page of file.dat) are measured apart.
//   The splash's database step alone (leftover temporaries removed, file.dat checked) with
//   100,000 and 1,000,000 rows per register: after a clean exit (the file's header and schema
//   read)                                        goal at 1,000,000 rows < 300 ms
//   after a run that did not end cleanly (every page checked): beside its anchor, SQLite's
//   PRAGMA quick_check through the C API on the same file, run as the program runs it (one
//   sequential pass over the file first, the check's page cache).
#include "BenchRun.h"
#include "support/AppFixture.h"

#include "core/SettingsFile.h"
#include "core/StaleTemporaries.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Database.h"
#include "platform/Paths.h"
#include "shell/Application.h"
#include "shell/frmLogin.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMainWindow>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QCryptographicHash>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace modGeneral;

namespace {

constexpr int kRows = 100000;

// The SQLite C API's PRAGMA quick_check on the file as the program's check runs it, in
// milliseconds (-1 when it fails): one sequential pass over the file first, then the check on a
// connection with the check's page cache.
double rawQuickCheckMs(const QString& path)
{
    sqlite3* db = nullptr;
    QElapsedTimer timer;
    timer.start();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        std::vector<char> buffer(1 << 20);
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        ::close(fd);
    }
    bool ok = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    const QByteArray cache = "PRAGMA cache_size = " + QByteArray::number(Db::kCheckCachePages);
    ok = ok && sqlite3_exec(db, cache.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* st = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &st, nullptr) == SQLITE_OK &&
         sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok ? timer.nsecsElapsed() / 1e6 : -1;
}

struct Installation {
    QTemporaryDir home;
    FakeDialogs dialogs;
    FakeClock clock;
    FakeShell shell;

    QString user() const { return home.path() + QStringLiteral("/Default"); }
    int filledRows = 0;

    // A database with rows rows per register, made from the program's empty one once and kept
    // in the system's temporary folder for later runs (named after the empty file's content).
    QString filledDatabase(int rows) const
    {
        const QString empty = home.path() + QStringLiteral("/file.dat");
        QCryptographicHash hash(QCryptographicHash::Sha1);
        QFile f(empty);
        if (f.open(QIODevice::ReadOnly))
            hash.addData(f.readAll());
        const QString dir = QDir::tempPath() + QStringLiteral("/ledgerkeeper-bench");
        QDir().mkpath(dir);
        const QString filled =
            dir + QStringLiteral("/startup%1-%2.dat").arg(rows).arg(QString::fromLatin1(hash.result().toHex().left(12)));
        if (QFile::exists(filled))
            return filled;
        const QString part = filled + QStringLiteral(".part");
        QFile::remove(part);
        if (!QFile::copy(empty, part))
            return {};
        {
            if (!Db::open(QStringLiteral("fill"), part, false))
                return {};
            QSqlDatabase db = Db::connection(QStringLiteral("fill"));
            Db::Transaction t(db);
            const bool ok =
                fillRegister(db, QStringLiteral("INSERT INTO infile (filetype, inceptno, inceptdate, filename, localyear, "
                                                "firsttypeindex, secondtypeindex) VALUES (?, ?, ?, ?, ?, 0, 0)"), 1, rows) &&
                fillRegister(db, QStringLiteral("INSERT INTO outfile (filetype, issueno, issuedate, filename, localyear, "
                                                "firsttypeindex, secondtypeindex) VALUES (?, ?, ?, ?, ?, 0, 0)"), 2, rows) &&
                fillRegister(db, QStringLiteral("INSERT INTO drawing (specialist, requisitionno, indate, drawingname, "
                                                "localyear) VALUES (?, ?, ?, ?, ?)"), 3, rows);
            if (!ok || !t.commit())
                return {};
        }
        Db::close(QStringLiteral("fill"));
        return QFile::rename(part, filled) ? filled : QString();
    }

    static bool fillRegister(QSqlDatabase& db, const QString& sql, int kind, int rows)
    {
        QSqlQuery q(db);
        if (!q.prepare(sql))
            return false;
        for (int i = 0; i < rows; ++i) {
            const QString n = QString::number(i + 1).rightJustified(6, u'0');
            q.bindValue(0, QStringLiteral("Root1"));
            q.bindValue(1, QStringLiteral("Co.-%1-R1-N1-(2004)").arg(kind) + n);
            q.bindValue(2, QStringLiteral("2004-05-07 00:00:00"));
            q.bindValue(3, QStringLiteral("关于第%1号文件的处理意见").arg(i));
            q.bindValue(4, QString::number(2000 + i % 5));
            if (!q.exec())
                return false;
        }
        return true;
    }

    bool setUp()
    {
        if (!home.isValid())
            return false;
        qputenv("LEDGERKEEPER_HOME", home.path().toUtf8());
        Paths::resetForTests();
        Paths::setProgramFolderForTests(home.path());
        if (!copyTree(builtAppFolder(), home.path()))
            return false;
        QFile::remove(home.path() + QStringLiteral("/ledgerkeeper"));
        QDir().mkpath(user());
        if (!QFile::copy(filledDatabase(kRows), user() + QStringLiteral("/file.dat")))
            return false;
        QFile::setPermissions(user() + QStringLiteral("/file.dat"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        filledRows = kRows;

        ResetState();
        UserFolder = user();
        CurrentUser = QStringLiteral("default");
        // The settings a user has after the first start.
        Dialogs::setBackend(&dialogs);
        Clock::setBackend(&clock);
        Shell::setBackend(&shell);
        WriteUserList({QStringLiteral("Default")});
        WriteUserInfo(QStringLiteral("Default"), QStringLiteral("Login"), QString());
        dialogs.answerNext(Dialogs::Answer::Yes);
        if (!CreateDefaultIni())
            return false;
        WriteIni(QStringLiteral("Tips"), QStringLiteral("Show"), QStringLiteral("0"));
        return true;
    }
};

Installation* g_installation = nullptr;

// One start-up from OK to the main window shown; returns the seconds of work. cleanExit: the
// run before ended through the program's exit (file.dat masked and its clean exit noted, so the
// start reads its header and schema), else it ended without it (every page is checked).
double startOnce(const QString& password, bool cleanExit)
{
    if (cleanExit) {
        MaskDatabaseHeader(DatabasePath());
        MarkCleanExit();
    }
    FirstRunOptions = false;
    auto* login = dynamic_cast<frmLogin*>(Windows::show(QStringLiteral("frmLogin")));
    login->txtUserName->setText(QStringLiteral("默认"));
    login->txtPassword->setText(password);

    QElapsedTimer t;
    t.start();
    login->lblButton_Click(0);
    g_installation->clock.advance(2700);  // the nine steps; the last one shows the main window
    OpenDatabase();                       // the main window's load opens the database
    const double seconds = t.nsecsElapsed() / 1e9;

    QWidget* main = Windows::showMainWindow();
    if (!main || !main->isVisible() || !DbConnectionOpen() || g_installation->shell.endCount != 0)
        std::fprintf(stderr, "start-up did not reach the main window\n");
    g_installation->clock.advance(1500);  // the splash closes
    CloseDbConnection();
    main->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return seconds;
}

// state.range(0): 1 with a login password; state.range(1): 1 when the run before ended through
// the program's exit, 0 when it did not (the start then checks every page of file.dat).
void BM_LoginToMainWindow(benchmark::State& state)
{
    const bool withPassword = state.range(0) != 0;
    const bool cleanExit = state.range(1) != 0;
    const QString password = withPassword ? QStringLiteral("secret") : QString();
    WriteUserInfo(QStringLiteral("Default"), QStringLiteral("Login"), EncodePassword(password));
    for (auto _ : state)
        state.SetIterationTime(startOnce(password, cleanExit));
    state.SetLabel(std::string(withPassword ? "login password (Argon2id check)" : "no login password") +
                   (cleanExit ? ", after a clean exit" : ", after a run that did not end cleanly"));
}
BENCHMARK(BM_LoginToMainWindow)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"password", "clean_exit"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// The share of the login password check (the stored hash's own cost parameters).
void BM_VerifyLoginPassword(benchmark::State& state)
{
    const QString stored = EncodePassword(QStringLiteral("secret"));
    for (auto _ : state)
        benchmark::DoNotOptimize(VerifyPassword(QStringLiteral("secret"), stored));
}
BENCHMARK(BM_VerifyLoginPassword)->Unit(benchmark::kMillisecond)->Iterations(20);

// The splash's database step: the leftovers of interrupted writes (a compaction's full-size
// copy and journal, a settings file's temporary) are laid out before each run, then removed,
// and file.dat is checked. state.range(0): 1 first drops file.dat from the page cache, as
// after a reboot; 0 measures with the file cached, as on a repeated start. state.range(1): rows
// per register. state.range(2): 1 when the run before ended cleanly, 0 after one that did not.
// Counter: the anchor, PRAGMA quick_check through the C API on the same file as the program's
// check runs it (raw_check_ms, the median of three runs).
void BM_DatabaseStep(benchmark::State& state)
{
    const bool cold = state.range(0) != 0;
    const int rows = static_cast<int>(state.range(1));
    const bool clean = state.range(2) != 0;
    const QString database = DatabasePath();
    if (g_installation->filledRows != rows) {
        QFile::remove(database);
        if (!QFile::copy(g_installation->filledDatabase(rows), database)) {
            state.SkipWithError("cannot lay out the database");
            return;
        }
        QFile::setPermissions(database, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        g_installation->filledRows = rows;
    }
    const QString owner = QStringLiteral(".part-999999999-0123456789abcdef0123456789abcdef");
    const QString backup = Paths::join(UserFolder, QStringLiteral("Backup"));
    QDir().mkpath(backup);
    const QByteArray leftover(8 * 1024 * 1024, 'x');
    const auto dropFromCache = [&database] {
        QFile f(database);
        if (f.open(QIODevice::ReadOnly)) {
            ::fdatasync(f.handle());
            ::posix_fadvise(f.handle(), 0, 0, POSIX_FADV_DONTNEED);
        }
    };
    for (auto _ : state) {
        state.PauseTiming();
        for (const QString& f : {backup + QStringLiteral("/file.dat") + owner,
                                 backup + QStringLiteral("/file.dat") + owner + QStringLiteral("-journal"),
                                 UserFolder + QStringLiteral("/kd.ini") + owner}) {
            QFile out(f);
            if (out.open(QIODevice::WriteOnly))
                out.write(leftover);
        }
        if (clean)
            MarkCleanExit();
        if (cold)
            dropFromCache();
        state.ResumeTiming();
        const int removed = RemoveStaleTemporaries();
        const bool sound = CheckDatabase();
        if (removed != 3 || !sound)
            state.SkipWithError("the step did not remove the leftovers or refused the database");
    }
    // The anchor's median of three runs, each on a file as the step found it.
    QList<double> raw;
    for (int r = 0; r < 3; ++r) {
        if (cold)
            dropFromCache();
        raw << rawQuickCheckMs(database);
    }
    std::sort(raw.begin(), raw.end());
    state.counters["raw_check_ms"] = raw[1];
    state.SetLabel(QStringLiteral("%1 MB file.dat, %2, %3").arg(QFileInfo(database).size() / 1e6, 0, 'f', 1)
                       .arg(cold ? QStringLiteral("not cached") : QStringLiteral("cached"))
                       .arg(clean ? QStringLiteral("after a clean exit") : QStringLiteral("after a run that did not end cleanly"))
                       .toStdString());
}
BENCHMARK(BM_DatabaseStep)
    ->ArgsProduct({{0, 1}, {kRows, 1000000}, {1, 0}})
    ->ArgNames({"cold", "rows", "clean_exit"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Installation installation;
    if (!installation.setUp()) {
        std::fprintf(stderr, "cannot lay out the benchmark installation\n");
        return 1;
    }
    g_installation = &installation;
    const int status = BenchSupport::runBenchmarks(&argc, argv);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->parentWidget())
            w->close();
    Application::releaseSingleInstance();
    Dialogs::setBackend(nullptr);
    Clock::setBackend(nullptr);
    Shell::setBackend(nullptr);
    return status;
}
