#include "shell/Application.h"

#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/WorkFolder.h"
#include "platform/report/Fonts.h"
#include "shell/CommandLine.h"
#include "shell/Termination.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Application {
namespace {

// Whether the clerk named a platform (--platform or QT_QPA_PLATFORM, which the toolkit ignores
// when empty); when not, the toolkit picks Wayland wherever a Wayland display is set or the
// session says it is one (but on a few desktops that it knows to prefer X on).
bool platformChosen(const CommandLine::Reading& line)
{
    return !line.platform.isEmpty() || !qgetenv("QT_QPA_PLATFORM").trimmed().isEmpty();
}

// On a Wayland desktop the clipboard history and window placement need X11 semantics:
// use XWayland when an X server is there, unless the user chose a platform. A Wayland desktop
// is known by its session type or by its display alone. An X display named on the command
// line asks for X as well: on a Wayland desktop the toolkit would not go there.
void preferXcb(const CommandLine::Reading& line)
{
    if (platformChosen(line))
        return;
    const bool waylandDesktop = qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
                                !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (!line.display.isEmpty() || (waylandDesktop && !qEnvironmentVariableIsEmpty("DISPLAY")))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

// Whether the toolkit has a Wayland platform plugin: a libqwayland*.so in the platforms folder
// of its own plugin folder or of one that QT_PLUGIN_PATH adds, or in QT_QPA_PLATFORM_PLUGIN_PATH.
// (Debian ships the plugins apart from the toolkit, in qt6-wayland.)
bool waylandPluginInstalled()
{
    const QString platforms = QStringLiteral("/platforms");
    QStringList folders{QLibraryInfo::path(QLibraryInfo::PluginsPath) + platforms};
    const QStringList added = qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString& folder : added)
        folders << folder + platforms;
    if (const QString named = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !named.isEmpty())
        folders << named;
    for (const QString& folder : folders)
        if (!QDir(folder).entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty())
            return true;
    return false;
}

// Only a Wayland display is there and no platform was chosen: the toolkit can only try its
// Wayland plugin. Without it the start would end in the toolkit's list of the platforms it has,
// though the clerk asked for none; it says instead which package brings the plugin.
bool refuseWithoutWaylandPlugin(const CommandLine::Reading& line, const QByteArray& typedName)
{
    if (platformChosen(line) || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        !qEnvironmentVariableIsEmpty("DISPLAY") || !line.display.isEmpty() || waylandPluginInstalled())
        return false;
    std::fprintf(stderr,
                 "%s: 缺少 Wayland 图形平台插件 (the Wayland platform plugin is not installed): "
                 "请安装 qt6-wayland (sudo apt install qt6-wayland)\n",
                 typedName.constData());
    std::fflush(stderr);
    return true;
}

// The lock lives in the data root: one running copy per installation. It is an flock() on the
// file, not the file's presence: a lock needs no byte written (a full disk still locks), and a
// copy that died holds nothing. The file itself is never removed, so every copy locks the same
// file.
int g_lockFd = -1;
QString g_lockPath;

QString lockPath()
{
    return Paths::join(Paths::dataRoot(), QStringLiteral("ledgerkeeper.lock"));
}

// Why no lock could be had, for the clerk: the folder and the cause, then what follows.
QString noLockMessage(const QString& folder, int code)
{
    QString cause;
    switch (code) {
    case EROFS:
        cause = QStringLiteral("该文件夹所在的磁盘是只读的。");
        break;
    case EACCES:
    case EPERM:
        cause = QStringLiteral("没有在该文件夹中建立文件的权限。");
        break;
    case ENOSPC:
    case EDQUOT:
        cause = QStringLiteral("该文件夹所在的磁盘已满。");
        break;
    case EISDIR:
        cause = QStringLiteral("锁文件 ledgerkeeper.lock 的位置上是一个文件夹。");
        break;
    case ENOLCK:
    case EOPNOTSUPP:
        cause = QStringLiteral("该文件夹所在的文件系统不支持文件锁。");
        break;
    case EIO:
        cause = QStringLiteral("读写该文件夹时磁盘出错。");
        break;
    default:
        // The log keeps the system's own words.
        cause = QStringLiteral("无法在该文件夹中建立或锁定锁文件 ledgerkeeper.lock。");
        break;
    }
    return QStringLiteral("无法在数据文件夹中建立运行锁：\r") + folder + QStringLiteral("\r") + cause +
           QStringLiteral("\r\r无法确认没有另一个程序实例在使用这些数据，程序将退出。");
}

// Opens the lock file, creating it when it is not there. On a data root that cannot be written
// an existing lock file still locks through a read-only descriptor. -1 with errno set (the
// first open's cause) when neither works.
int openLockFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    const int cause = errno;
    if (cause == EROFS || cause == EACCES || cause == EPERM) {
        const int readOnly = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (readOnly >= 0)
            return readOnly;
    }
    errno = cause;
    return -1;
}

// The name the user started the program by: the launcher's own name when it passed one, else
// argv[0] as typed. The variable is not handed on to programs started from here.
QByteArray takeTypedName(const char* argv0)
{
    QByteArray name = qgetenv(kLauncherNameVariable);
    qunsetenv(kLauncherNameVariable);
    return name.isEmpty() ? QByteArray(argv0 ? argv0 : "ledgerkeeper") : name;
}

void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Ledgerkeeper"));
    QCoreApplication::setOrganizationName(QStringLiteral("Ledgerkeeper"));
    QCoreApplication::setApplicationVersion(versionNumber());
}

// --help, --help-all and --version answer on the terminal without a window system, naming the
// program as the user typed it. --help-all adds the toolkit's options the program takes.
[[noreturn]] void answerOnTerminal(CommandLine::Answer answer, QByteArray typedName)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("收文、发文与图纸收发登记 (incoming and outgoing documents, drawings)"));
    parser.addHelpOption();
    parser.addVersionOption();
    if (answer == CommandLine::Answer::HelpAll)
        for (const CommandLine::ToolkitOption& o : CommandLine::toolkitOptions())
            parser.addOption(QCommandLineOption(QLatin1String(o.name), QLatin1String(o.description),
                                                o.valueName ? QLatin1String(o.valueName) : QString()));
    // The help text's usage line names the application object's first argument.
    char* named[] = {typedName.data(), nullptr};
    int namedCount = 1;
    QCoreApplication app(namedCount, named);
    nameApplication();
    // Each of these ends the process.
    if (answer == CommandLine::Answer::Version)
        parser.showVersion();
    parser.showHelp();
}

// Each argument the program does not take is reported and the start is refused.
bool refuseArguments(const CommandLine::Reading& line, const QByteArray& typedName)
{
    for (const QByteArray& error : line.errors)
        std::fprintf(stderr, "%s: %s\n", typedName.constData(), error.constData());
    if (!line.errors.isEmpty())
        std::fprintf(stderr, "Try '%s --help' for more information.\n", typedName.constData());
    return !line.errors.isEmpty();
}

// Why the window system the toolkit will connect to is not named, empty when it is: X11 needs
// DISPLAY or --display, Wayland WAYLAND_DISPLAY; a platform chosen by name (QT_QPA_PLATFORM or
// --platform, possibly a list of fallbacks) that is neither, such as offscreen, draws without one.
// The reason names the display that the chosen platforms need, not one they would not use.
QByteArray missingDisplay(const CommandLine::Reading& line)
{
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY") || !line.display.isEmpty();
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    const QByteArray chosen = line.platform.isEmpty() ? qgetenv("QT_QPA_PLATFORM") : line.platform;
    if (chosen.trimmed().isEmpty())
        return x11 || wayland ? QByteArray() : QByteArray("neither DISPLAY nor WAYLAND_DISPLAY is set, nor --display given");
    QList<QByteArray> needs;
    for (const QByteArray& entry : chosen.split(';')) {
        const QByteArray name = entry.split(':').first().trimmed();
        if (name == "xcb") {
            if (x11)
                return {};
            needs << "the xcb platform needs DISPLAY or --display, and neither is given";
        } else if (name.startsWith("wayland")) {
            if (wayland)
                return {};
            needs << "the " + name + " platform needs WAYLAND_DISPLAY, which is not set";
        } else if (!name.isEmpty()) {
            return {};
        }
    }
    return needs.isEmpty() ? QByteArray("neither DISPLAY nor WAYLAND_DISPLAY is set, nor --display given")
                           : needs.join("; ");
}

void reportNoDisplay(const QByteArray& typedName, const QByteArray& cause)
{
    std::fprintf(stderr, "%s: 本程序需要图形界面会话 (needs a graphical session): %s\n", typedName.constData(),
                 cause.constData());
    std::fflush(stderr);
}

// While the application object connects to the window system, the toolkit's messages wait here:
// when no window system can be reached (a display named but not there), the toolkit would end
// the process with an abort and the advice to reinstall; the program says instead, in one line,
// that it needs a graphical session, or that the platform it was asked for is not installed, and
// ends with status 1.
QByteArray g_startTypedName;
QList<std::tuple<QtMsgType, QByteArray, QByteArray, QString>> g_startMessages;
QtMessageHandler g_handlerBeforeStart = nullptr;

// The platforms asked for that the toolkit has no plugin for, from its warnings
// ("Could not find the Qt platform plugin "name" in …").
QStringList unknownPlatforms()
{
    static const QRegularExpression notFound(QStringLiteral("^Could not find the Qt platform plugin \"([^\"]*)\""));
    QStringList names;
    for (const auto& [type, category, function, text] : g_startMessages)
        if (const QRegularExpressionMatch m = notFound.match(text); type == QtWarningMsg && m.hasMatch())
            names << m.captured(1);
    return names;
}

void holdStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        if (const QStringList unknown = unknownPlatforms(); !unknown.isEmpty()) {
            // The toolkit's fatal message lists the plugins it has.
            static const QRegularExpression available(QStringLiteral("Available platform plugins are: ([^\n]*)\\."));
            QString said = unknown.join(QStringLiteral(", "));
            if (const QString installed = available.match(message).captured(1); !installed.isEmpty())
                said += QStringLiteral("; available: ") + installed;
            std::fprintf(stderr, "%s: 未知的图形平台 (unknown platform): %s\n", g_startTypedName.constData(),
                         said.toLocal8Bit().constData());
            std::fflush(stderr);
            std::_Exit(1);
        }
        // The cause is the platform plugin's first warning ("could not connect to display …").
        QByteArray cause = "no window system could be reached";
        for (const auto& [heldType, category, function, text] : g_startMessages)
            if (heldType == QtWarningMsg && category.startsWith("qt.qpa")) {
                cause = text.section(u'\n', 0, 0).toLocal8Bit();
                break;
            }
        reportNoDisplay(g_startTypedName, cause);
        std::_Exit(1);
    }
    g_startMessages.append({type, QByteArray(context.category), QByteArray(context.function), message});
}

// Hands the toolkit's held messages on as they came, once the window system was reached.
void releaseStartMessages()
{
    qInstallMessageHandler(g_handlerBeforeStart);
    for (const auto& [type, category, function, message] : g_startMessages) {
        const QMessageLogContext context(nullptr, 0, function.constData(), category.constData());
        qt_message_output(type, context, message);
    }
    g_startMessages.clear();
}

// The start-up's one line that says the first window is up (the installed-program check reads it).
void reportLoginWindow()
{
    QWidget* login = Windows::find(QStringLiteral("frmLogin"));
    if (login && login->isVisible())
        qCInfo(lkApp).noquote() << "login window shown:" << login->windowTitle();
}

// After the event loop: a database still in hand (the end came before the main window's exit
// steps ran, as on a signal during the start-up) is left as the exit leaves it; the lock goes;
// the log says how the run ended.
void endOfRun(int status)
{
    modGeneral::LeaveDatabaseInOrder();
    releaseSingleInstance();
    const int signal = Termination::signalNumber();
    qCInfo(lkApp).noquote() << "program ended"
                            << (signal ? QStringLiteral("on signal %1").arg(signal) : QStringLiteral("normally"))
                            << "with status" << status;
}

}  // namespace

QString fileDescription()
{
    return QStringLiteral("版本");
}

QString versionNumber()
{
    return QString::number(kVersionMajor) + u'.' + QString::number(kVersionMinor) + u'.' +
           QString::number(kVersionRevision);
}

bool claimSingleInstance(QString* whyNoLock)
{
    if (whyNoLock)
        whyNoLock->clear();
    const QString path = lockPath();
    // The lock this process already holds is not another instance.
    if (g_lockFd >= 0 && g_lockPath == path)
        return true;
    releaseSingleInstance();
    const QString folder = Paths::dataRoot();
    Files::makePrivateFolder(folder);
    const int fd = openLockFile(QFile::encodeName(path));
    int cause = errno;
    if (fd >= 0) {
        int locked;
        do
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        if (locked == 0) {
            g_lockFd = fd;
            g_lockPath = path;
            Files::setSingleInstanceHeld(true);
            return true;
        }
        cause = errno;
        ::close(fd);
        if (cause == EWOULDBLOCK) {
            qCInfo(lkApp).noquote() << "start refused: another copy of the program runs on the data root" << folder;
            return false;
        }
    }
    qCWarning(lkApp).noquote() << "start refused: no instance lock at" << path << ':' << std::strerror(cause);
    if (whyNoLock)
        *whyNoLock = noLockMessage(folder, cause);
    return false;
}

void releaseSingleInstance()
{
    if (g_lockFd >= 0)
        ::close(g_lockFd);  // closing the only descriptor drops the lock
    g_lockFd = -1;
    g_lockPath.clear();
    Files::setSingleInstanceHeld(false);
}

void installTranslations()
{
    // Qt's own dialogs and standard buttons speak the program's language; the translations
    // come from the system's Qt (qtbase_zh_CN), so a machine without them falls back to English.
    static QTranslator* translator = nullptr;
    if (translator)
        return;
    translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

// A relative LEDGERKEEPER_HOME refuses the start on stderr and in the log too.
bool refuseRelativeHome()
{
    const QString home = Paths::relativeHomeSetting();
    if (home.isEmpty())
        return false;
    qCWarning(lkApp).noquote() << "start refused: LEDGERKEEPER_HOME is not an absolute path:" << home;
    Dialogs::msgBox(QStringLiteral("环境变量 LEDGERKEEPER_HOME 的值“%1”不是绝对路径：数据文件夹不能随启动程序时所在的"
                                   "文件夹而变。\r请把它设为以“/”开头的完整路径，或者取消这个变量。程序将退出。")
                        .arg(home),
                    Dialogs::Style::Exclamation, QStringLiteral("错误"));
    return true;
}

void installLook()
{
    // Dates, sizes and file types in the standard dialogs follow the program's language too.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    installTranslations();
    // The windows are laid out in twips for their own face and size; the desktop's font would
    // cut their texts (or leave them small) wherever it differs.
    QApplication::setFont(Report::windowFont());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/ledgerkeeper.png")));
}

int run(int argc, char** argv)
{
    const QByteArray typedName = takeTypedName(argc > 0 ? argv[0] : nullptr);
    // The command line is checked before the window system is asked for anything, so a wrong
    // option is named as such even where there is no display.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    const CommandLine::Reading line = CommandLine::read(arguments);
    if (refuseArguments(line, typedName))
        return 1;
    if (line.answer != CommandLine::Answer::Run)
        answerOnTerminal(line.answer, typedName);
    if (const QByteArray missing = missingDisplay(line); !missing.isEmpty()) {
        reportNoDisplay(typedName, missing);
        return 1;
    }
    if (refuseWithoutWaylandPlugin(line, typedName))
        return 1;
    preferXcb(line);
    // The toolkit gets its options as it reads them, whichever way they were written.
    QList<QByteArray> toolkitArguments{QByteArray(argc > 0 ? argv[0] : "ledgerkeeper")};
    toolkitArguments << line.toolkitArguments;
    std::vector<char*> toolkitArgv;
    for (QByteArray& argument : toolkitArguments)
        toolkitArgv.push_back(argument.data());
    toolkitArgv.push_back(nullptr);
    int toolkitArgc = static_cast<int>(toolkitArguments.size());
    g_startTypedName = typedName;
    g_handlerBeforeStart = qInstallMessageHandler(&holdStartMessage);
    QApplication app(toolkitArgc, toolkitArgv.data());
    releaseStartMessages();
    nameApplication();
    // Docks and task bars match the windows to the installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("ledgerkeeper"));
    Log::install();
    Termination::install();
    installLook();
    if (refuseRelativeHome())
        return kExitStartRefused;
    qCInfo(lkApp).noquote() << "version" << versionNumber() << "program folder" << Paths::programFolder() << "data root"
                            << Paths::dataRoot();
    // What the office suite wrote for runs that ended without removing it (a crash, a kill)
    // goes now; the folders of copies still running stay.
    WorkFolders::removeStale();

    // The login window is the first window; every way out of the start-up ends the program
    // explicitly, the main window's close ends it as the last window.
    if (!Windows::show(QStringLiteral("frmLogin")))
        return 1;
    QTimer::singleShot(0, &app, &reportLoginWindow);
    const int rc = app.exec();
    endOfRun(rc);
    return rc;
}

}  // namespace Application
