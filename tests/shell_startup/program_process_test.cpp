// The built program as a process: its command line, its end on SIGTERM, SIGHUP and SIGINT, one
// copy per data root, and the work folders that ended runs left.
#include "platform/WorkFolder.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kProgram = QStringLiteral(LK_TEST_APP_DIR "/ledgerkeeper");
const QByteArray kLoginShown("login window shown");
constexpr int kStartMs = 30000;

// One run of the program on a data root of its own (or a shared one), headless. A null value in
// extraEnvironment removes that variable.
class ProgramRun
{
public:
    explicit ProgramRun(const QString& home, const QMap<QString, QString>& extraEnvironment = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "LEDGERKEEPER_LAUNCHER"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LEDGERKEEPER_HOME"), home);
        env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("-state"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("-data"));
        for (auto it = extraEnvironment.begin(); it != extraEnvironment.end(); ++it) {
            if (it.value().isNull())
                env.remove(it.key());
            else
                env.insert(it.key(), it.value());
        }
        process.setProcessEnvironment(env);
    }
    ~ProgramRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    void start(const QStringList& arguments = {}) { process.start(kProgram, arguments); }
    // Reads stderr until it holds text or the program ended; whether it holds text.
    bool waitForError(const QByteArray& text, int ms = kStartMs)
    {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            collect();
            if (errors.contains(text))
                return true;
            if (process.state() == QProcess::NotRunning)
                break;
            process.waitForReadyRead(100);
        }
        collect();
        return errors.contains(text);
    }
    bool finish(int ms = kStartMs)
    {
        const bool done = process.waitForFinished(ms);
        collect();
        return done;
    }
    void signal(int number) { ::kill(static_cast<pid_t>(process.processId()), number); }
    void collect()
    {
        errors += process.readAllStandardError();
        output += process.readAllStandardOutput();
    }

    QProcess process;
    QByteArray errors;
    QByteArray output;
};

QByteArray logOf(const QString& home)
{
    QFile log(home + QStringLiteral("-state/ledgerkeeper/ledgerkeeper.log"));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

TEST(ProgramProcess, TheCommandLineRefusesWhatItDoesNotKnowAndAnswersHelpAndVersion)
{
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/home");
    const struct {
        QStringList arguments;
        QString launcher;  // the name the launcher passes, if any
        int status;
        QList<QByteArray> errorLines;
        QByteArray outputStart;
    } cases[] = {
        {{QStringLiteral("--frobnicate"), QStringLiteral("-x"), QStringLiteral("extra")},
         {},
         1,
         {"Unknown option: --frobnicate", "Unknown option: -x", "Unknown option: extra"},
         {}},
        // Qt's own options are Qt's: only the rest is refused.
        {{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--frobnicate")},
         {},
         1,
         {"Unknown option: --frobnicate"},
         {}},
        // A value-taking option of the toolkit without its value is refused, not passed over.
        {{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-style")},
         {},
         1,
         {"Missing value after '-style'."},
         {}},
        // A refusal outweighs help and version, wherever they stand; an option is never another
        // option's value, and a value given to an option that takes none is refused alike for all.
        {{QStringLiteral("--bogus"), QStringLiteral("--version")}, {}, 1, {"Unknown option: --bogus"}, {}},
        {{QStringLiteral("--help"), QStringLiteral("--bogus")}, {}, 1, {"Unknown option: --bogus"}, {}},
        {{QStringLiteral("--"), QStringLiteral("--version")}, {}, 1, {"Unknown option: --"}, {}},
        {{QStringLiteral("--style"), QStringLiteral("--help")}, {}, 1, {"Missing value after '--style'."}, {}},
        {{QStringLiteral("--version=1"), QStringLiteral("--reverse=1")},
         {},
         1,
         {"Unexpected value after '--version'.", "Unexpected value after '--reverse'."},
         {}},
        {{QStringLiteral("--help")}, QStringLiteral("ledgerkeeper"), 0, {}, "Usage: ledgerkeeper [options]"},
        {{QStringLiteral("--help")}, {}, 0, {}, "Usage: " + kProgram.toLocal8Bit() + " [options]"},
        {{QStringLiteral("--version")}, QStringLiteral("ledgerkeeper"), 0, {}, "Ledgerkeeper 3.1.0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        ProgramRun run(home, c.launcher.isEmpty()
                                 ? QMap<QString, QString>{}
                                 : QMap<QString, QString>{{QStringLiteral("LEDGERKEEPER_LAUNCHER"), c.launcher}});
        run.start(c.arguments);
        ASSERT_TRUE(run.finish()) << "the program started instead of answering";
        EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.process.exitCode(), c.status);
        for (const QByteArray& line : c.errorLines)
            EXPECT_TRUE(run.errors.contains(line)) << run.errors.toStdString();
        EXPECT_FALSE(run.errors.contains("Unknown option: -platform"));
        EXPECT_FALSE(run.errors.contains("Unknown option: offscreen"));
        if (c.outputStart.isEmpty()) {
            EXPECT_TRUE(run.output.isEmpty()) << run.output.toStdString();
        } else {
            EXPECT_TRUE(run.output.startsWith(c.outputStart)) << run.output.toStdString();
        }
        EXPECT_FALSE(run.errors.contains(kLoginShown));
    }
}

// The options of --help-all, each typed as the help shows it, start the program, and each reaches
// the toolkit: the one there is no sample value for is one the help should not list. --help
// lists only the program's own.
TEST(ProgramProcess, EveryOptionTheHelpListsIsTakenAsShown)
{
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/home");
    const QString sheet = dir.filePath(QStringLiteral("look.qss"));
    QFile sheetFile(sheet);
    ASSERT_TRUE(sheetFile.open(QIODevice::WriteOnly));
    sheetFile.close();
    auto listed = [&](const char* help) {
        ProgramRun run(home);
        run.start({QLatin1String(help)});
        EXPECT_TRUE(run.finish());
        // "  -h, --help   text", "  --style <style>   text": the long name and the value's placeholder.
        static const QRegularExpression line(QStringLiteral("^\\s+(?:-\\w, )?--([a-z-]+)(?: <(\\w+)>)?"),
                                             QRegularExpression::MultilineOption);
        QMap<QString, QString> options;
        for (const QRegularExpressionMatch& m : line.globalMatch(QString::fromLocal8Bit(run.output)))
            options.insert(m.captured(1), m.captured(2));
        return options;
    };
    const QMap<QString, QString> own{{QStringLiteral("help"), QString()},
                                     {QStringLiteral("help-all"), QString()},
                                     {QStringLiteral("version"), QString()}};
    EXPECT_EQ(listed("--help"), own);
    const QMap<QString, QString> all = listed("--help-all");

    // A value for each option that takes one: the platform that needs no display, a style the
    // toolkit does not have (it says so: the value reached it), the display that is not used.
    const QMap<QString, QString> samples{{QStringLiteral("platform"), QStringLiteral("offscreen")},
                                         {QStringLiteral("platformtheme"), QStringLiteral("none")},
                                         {QStringLiteral("display"), QStringLiteral(":247")},
                                         {QStringLiteral("style"), QStringLiteral("nosuchstyle")},
                                         {QStringLiteral("stylesheet"), sheet},
                                         {QStringLiteral("session"), QStringLiteral("1a_2b")}};
    QStringList arguments;
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (own.contains(it.key()))
            continue;
        arguments << QStringLiteral("--") + it.key();
        if (it.value().isEmpty())
            continue;
        EXPECT_TRUE(samples.contains(it.key())) << "no sample value for --" << it.key().toStdString();
        arguments << samples.value(it.key());
    }
    EXPECT_TRUE(arguments.contains(QStringLiteral("--display"))) << arguments.join(u' ').toStdString();
    EXPECT_TRUE(arguments.contains(QStringLiteral("--style"))) << arguments.join(u' ').toStdString();
    ProgramRun run(home, {{QStringLiteral("QT_QPA_PLATFORM"), QString()}});
    run.start(arguments);
    ASSERT_TRUE(run.waitForError(kLoginShown)) << arguments.join(u' ').toStdString() << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("invalid style override 'nosuchstyle'")) << run.errors.toStdString();
    run.signal(SIGTERM);
    ASSERT_TRUE(run.finish());
    EXPECT_EQ(run.process.exitCode(), 0);
}

// Without a window system the command line is still checked first; a start then says in one
// line that it needs a graphical session and ends with status 1, whether no display is named
// or the one named is not there: never the toolkit's abort and its advice to reinstall.
TEST(ProgramProcess, WithoutADisplayTheCommandLineIsCheckedAndTheStartSaysWhy)
{
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/home");
    const QString absent = QStringLiteral(":247");
    ASSERT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X247")));
    const struct {
        const char* name;
        QStringList arguments;
        QString display;  // null: unset
        QByteArray said;
        QString waylandDisplay = {};  // null: unset
    } cases[] = {
        {"an unknown option", {QStringLiteral("--bogus")}, {}, "Unknown option: --bogus"},
        {"no display named", {}, {}, "needs a graphical session"},
        {"a display that is not there", {}, absent, "needs a graphical session"},
        // The display named is the one the chosen platform needs, not one it would not use.
        {"Wayland chosen, only an X display set",
         {QStringLiteral("--platform"), QStringLiteral("wayland")},
         absent,
         "the wayland platform needs WAYLAND_DISPLAY, which is not set"},
        {"X11 chosen, only a Wayland display set",
         {QStringLiteral("--platform"), QStringLiteral("xcb")},
         {},
         "the xcb platform needs DISPLAY or --display, and neither is given",
         QStringLiteral("wayland-47")},
        // A platform the toolkit has no plugin for is named as such, not the session (a display
        // is named here; whether it is there does not matter).
        {"an unknown platform",
         {QStringLiteral("--platform"), QStringLiteral("bogus")},
         absent,
         "unknown platform): bogus; available: "},
        // A display named on the command line is the toolkit's to reach: the start says that
        // display cannot be reached, not that none is named.
        {"a display named by the option",
         {QStringLiteral("-display"), absent},
         {},
         "could not connect to display " + absent.toLatin1()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run(home, {{QStringLiteral("QT_QPA_PLATFORM"), QString()},
                              {QStringLiteral("DISPLAY"), c.display},
                              {QStringLiteral("WAYLAND_DISPLAY"), c.waylandDisplay}});
        run.start(c.arguments);
        ASSERT_TRUE(run.finish());
        EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.process.exitCode(), 1);
        EXPECT_TRUE(run.errors.contains(c.said)) << run.errors.toStdString();
        EXPECT_FALSE(run.errors.contains("Reinstalling")) << run.errors.toStdString();
        if (!c.said.startsWith("Unknown option")) {
            EXPECT_EQ(run.errors.count('\n'), 1) << run.errors.toStdString();
        }
    }
}

// A Wayland display alone, no platform chosen: the toolkit can only try its Wayland plugin. Where
// that plugin is not installed, the start says in one line which package brings it and ends with
// status 1, not with the toolkit's list of the platforms it has. An X display set beside it is
// taken, as on any Wayland desktop; a plugin in a folder the toolkit reads, or a platform the
// clerk chose, leaves the answer to the toolkit.
TEST(ProgramProcess, OnAWaylandDisplayWithoutTheToolkitsPluginTheStartSaysWhatToInstall)
{
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/home");
    const QString absent = QStringLiteral(":247");
    // A plugin folder that holds a Wayland platform plugin (the start looks only whether there is
    // one; the toolkit then finds it unusable).
    const QString plugins = dir.path() + QStringLiteral("/plugins");
    ASSERT_TRUE(QDir().mkpath(plugins + QStringLiteral("/platforms")));
    QFile plugin(plugins + QStringLiteral("/platforms/libqwayland-generic.so"));
    ASSERT_TRUE(plugin.open(QIODevice::WriteOnly));
    plugin.close();
    const bool pluginInstalled = !QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"))
                                      .entryList({QStringLiteral("libqwayland*.so")}, QDir::Files)
                                      .isEmpty();
    const QByteArray install = "请安装 qt6-wayland (sudo apt install qt6-wayland)";
    const struct {
        const char* name;
        QString display;     // null: unset
        QString pluginPath;  // QT_PLUGIN_PATH; null: unset
        QStringList arguments;
        QByteArray said;  // empty: anything but the package to install
    } cases[] = {
        {"only a Wayland display", {}, {}, {}, install},
        {"an X display too", absent, {}, {}, "could not connect to display " + absent.toLatin1()},
        {"a plugin in a folder the toolkit reads", {}, plugins, {}, {}},
        {"the Wayland platform chosen", {}, {}, {QStringLiteral("--platform"), QStringLiteral("wayland")}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.said == install && pluginInstalled)
            continue;  // this machine has the plugin: the situation cannot be made here
        // No session type or desktop is named: on some desktops the toolkit passes a Wayland
        // display by.
        ProgramRun run(home, {{QStringLiteral("QT_QPA_PLATFORM"), QString()},
                              {QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-47")},
                              {QStringLiteral("DISPLAY"), c.display},
                              {QStringLiteral("QT_PLUGIN_PATH"), c.pluginPath},
                              {QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH"), QString()},
                              {QStringLiteral("XDG_SESSION_TYPE"), QString()},
                              {QStringLiteral("XDG_CURRENT_DESKTOP"), QString()},
                              {QStringLiteral("XDG_SESSION_DESKTOP"), QString()}});
        run.start(c.arguments);
        ASSERT_TRUE(run.finish());
        EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.process.exitCode(), 1);
        if (c.said.isEmpty())
            EXPECT_FALSE(run.errors.contains("qt6-wayland")) << run.errors.toStdString();
        else
            EXPECT_TRUE(run.errors.contains(c.said)) << run.errors.toStdString();
        EXPECT_EQ(run.errors.count('\n'), 1) << run.errors.toStdString();
    }
    if (pluginInstalled)
        GTEST_SKIP() << "the toolkit's Wayland plugin is installed here: a start without it was not tried";
}

// A data root named by a relative path would hang on the folder the program was started from:
// the start is refused on stderr, in the log and in a message box, and nothing is made there.
TEST(ProgramProcess, ARelativeDataRootIsRefused)
{
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/home");
    ProgramRun run(home, {{QStringLiteral("LEDGERKEEPER_HOME"), QStringLiteral("mydata")}});
    run.process.setWorkingDirectory(dir.path());
    run.start();
    ASSERT_TRUE(run.waitForError("LEDGERKEEPER_HOME is not an absolute path: mydata")) << run.errors.toStdString();
    // The message box waits for the clerk; a signal closes it.
    EXPECT_EQ(run.process.state(), QProcess::Running);
    run.signal(SIGTERM);
    ASSERT_TRUE(run.finish());
    EXPECT_EQ(run.process.exitCode(), 2);
    EXPECT_FALSE(run.errors.contains(kLoginShown));
    EXPECT_TRUE(logOf(home).contains("LEDGERKEEPER_HOME is not an absolute path")) << logOf(home).toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/mydata")));
}

// The desktop's end (logout, shutdown, a closed terminal) and Ctrl+C in the terminal go through
// the program's own end: a log line, status 0, no death by the signal.
TEST(ProgramProcess, TermHangUpAndInterruptEndTheProgramInOrder)
{
    const struct {
        int number;
        const char* logged;
    } cases[] = {{SIGTERM, "SIGTERM received"}, {SIGHUP, "SIGHUP received"}, {SIGINT, "SIGINT received"}};
    for (const auto& [signal, logged] : cases) {
        SCOPED_TRACE(signal);
        QTemporaryDir dir;
        const QString home = dir.path() + QStringLiteral("/home");
        ProgramRun run(home);
        run.start();
        ASSERT_TRUE(run.waitForError(kLoginShown)) << run.errors.toStdString();

        run.signal(signal);
        ASSERT_TRUE(run.finish());
        EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.process.exitCode(), 0);
        const QByteArray log = logOf(home);
        EXPECT_TRUE(log.contains(logged)) << log.toStdString();
        EXPECT_TRUE(log.contains("program ended on signal")) << log.toStdString();
    }
}

// A second copy on the same data root is refused while the first runs, and says so in the log.
// Where no lock can be had at all (the lock file cannot be made), no copy runs: each says why.
TEST(ProgramProcess, ASecondCopyNeverRunsOnOneDataRoot)
{
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/home");
    ProgramRun first(home);
    first.start();
    ASSERT_TRUE(first.waitForError(kLoginShown)) << first.errors.toStdString();

    ProgramRun second(home);
    second.start();
    EXPECT_TRUE(second.waitForError("another copy of the program runs")) << second.errors.toStdString();
    EXPECT_FALSE(second.errors.contains(kLoginShown));
    // The refusal's message box waits for the clerk; a signal closes it.
    second.signal(SIGTERM);
    ASSERT_TRUE(second.finish());
    EXPECT_EQ(second.process.exitCode(), 2);  // a refused start
    EXPECT_FALSE(second.errors.contains(kLoginShown));
    EXPECT_EQ(first.process.state(), QProcess::Running);
    EXPECT_TRUE(logOf(home).contains("start refused: another copy")) << logOf(home).toStdString();

    first.signal(SIGTERM);
    ASSERT_TRUE(first.finish());
}

TEST(ProgramProcess, WithoutALockNoCopyRuns)
{
    struct Case {
        const char* name;
        std::function<void(const QString& home)> prepare;
    };
    std::vector<Case> cases{{"a folder where the lock file goes",
                             [](const QString& home) { QDir().mkpath(home + QStringLiteral("/ledgerkeeper.lock")); }}};
    if (::geteuid() != 0)  // the superuser writes to a read-only folder
        cases.push_back({"a data root that cannot be written", [](const QString& home) {
                             QDir().mkpath(home);
                             QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
                         }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString home = dir.path() + QStringLiteral("/home");
        c.prepare(home);
        for (int copy = 0; copy < 2; ++copy) {
            ProgramRun run(home);
            run.start();
            EXPECT_TRUE(run.waitForError("start refused: no instance lock")) << run.errors.toStdString();
            run.signal(SIGTERM);
            ASSERT_TRUE(run.finish());
            EXPECT_EQ(run.process.exitCode(), 2);  // a refused start
            EXPECT_FALSE(run.errors.contains(kLoginShown));
        }
        QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

}  // namespace

// What the office suite wrote for a run that ended without removing it (a crash, a kill) goes
// at the next start; the work folder of a copy still running, here this test's, stays.
TEST(ProgramProcess, TheStartRemovesTheWorkFoldersOfEndedRunsAndKeepsThoseOfRunningOnes)
{
    QTemporaryDir dir;
    const QString temp = dir.path() + QStringLiteral("/tmp");
    const QString ended = temp + QStringLiteral("/lk-print-Ended1");
    ASSERT_TRUE(QDir().mkpath(ended + QStringLiteral("/converted")));
    const QByteArray noText = QFile::encodeName(ended) + "/\377\376";
    const int fd = ::open(noText.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const WorkFolder running(WorkFolder::Kind::Print, temp);
    ASSERT_TRUE(running.isValid());

    ProgramRun run(dir.path() + QStringLiteral("/home"), {{QStringLiteral("TMPDIR"), temp}});
    run.start();
    ASSERT_TRUE(run.waitForError(kLoginShown)) << run.errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(ended));
    EXPECT_TRUE(QFileInfo(running.path()).isDir());
    run.signal(SIGTERM);
    EXPECT_TRUE(run.finish());
}
