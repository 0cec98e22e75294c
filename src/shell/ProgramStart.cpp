#include "shell/ProgramStart.h"

#include "core/UserStore.h"
#include "platform/Dialogs.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/report/Fonts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <utility>

namespace ProgramStart {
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

void nameApplication(const Identity& identity)
{
    QCoreApplication::setApplicationName(identity.applicationName);
    QCoreApplication::setOrganizationName(QStringLiteral("Ledgerkeeper"));
    QCoreApplication::setApplicationVersion(identity.version);
}

// --help, --help-all and --version answer on the terminal without a window system, naming the
// program as the user typed it. --help lists the program's own options, --help-all adds the
// toolkit's options the program takes.
[[noreturn]] void answerOnTerminal(CommandLine::Answer answer, const Identity& identity)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(identity.description);
    parser.addHelpOption();
    parser.addVersionOption();
    const auto addOption = [&parser](const CommandLine::ToolkitOption& o) {
        parser.addOption(QCommandLineOption(QLatin1String(o.name), QLatin1String(o.description),
                                            o.valueName ? QLatin1String(o.valueName) : QString()));
    };
    for (const CommandLine::ToolkitOption& o : identity.ownOptions)
        addOption(o);
    if (answer == CommandLine::Answer::HelpAll)
        for (const CommandLine::ToolkitOption& o : CommandLine::toolkitOptions())
            addOption(o);
    // The help text's usage line names the application object's first argument.
    QByteArray typedName = identity.typedName;
    char* named[] = {typedName.data(), nullptr};
    int namedCount = 1;
    QCoreApplication app(namedCount, named);
    nameApplication(identity);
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
            std::_Exit(kExitNoStart);
        }
        // The cause is the platform plugin's first warning ("could not connect to display …").
        QByteArray cause = "no window system could be reached";
        for (const auto& [heldType, category, function, text] : g_startMessages)
            if (heldType == QtWarningMsg && category.startsWith("qt.qpa")) {
                cause = text.section(u'\n', 0, 0).toLocal8Bit();
                break;
            }
        reportNoDisplay(g_startTypedName, cause);
        std::_Exit(kExitNoStart);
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

}  // namespace

Start::Start(int argc, char** argv, Identity identity)
    : m_identity(std::move(identity))
{
    // The command line is checked before the window system is asked for anything, so a wrong
    // option is named as such even where there is no display.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    m_reading = CommandLine::read(arguments, m_identity.ownOptions);
    if (m_identity.ownValueRefusal)
        for (auto it = m_reading.ownValues.cbegin(); it != m_reading.ownValues.cend(); ++it)
            if (const QByteArray refusal = m_identity.ownValueRefusal(it.key(), it.value()); !refusal.isEmpty())
                m_reading.errors << refusal;
    if (refuseArguments(m_reading, m_identity.typedName)) {
        m_refused = true;
        return;
    }
    if (m_reading.answer != CommandLine::Answer::Run)
        answerOnTerminal(m_reading.answer, m_identity);
    if (const QByteArray missing = missingDisplay(m_reading); !missing.isEmpty()) {
        reportNoDisplay(m_identity.typedName, missing);
        m_refused = true;
        return;
    }
    if (refuseWithoutWaylandPlugin(m_reading, m_identity.typedName)) {
        m_refused = true;
        return;
    }
    preferXcb(m_reading);
    // The toolkit gets its options as it reads them, whichever way they were written.
    m_arguments << QByteArray(argc > 0 ? argv[0] : m_identity.typedName.constData());
    m_arguments << m_reading.toolkitArguments;
    for (QByteArray& argument : m_arguments)
        m_argv.push_back(argument.data());
    m_argv.push_back(nullptr);
    m_argc = static_cast<int>(m_arguments.size());
    g_startTypedName = m_identity.typedName;
    g_handlerBeforeStart = qInstallMessageHandler(&holdStartMessage);
}

void Start::applicationMade()
{
    releaseStartMessages();
    nameApplication(m_identity);
}

bool refuseRelativeHome()
{
    // A relative LEDGERKEEPER_HOME refuses the start on stderr and in the log too.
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
    modGeneral::SetUserStoreWaiter(&Process::waitBesideWindows);
}

}  // namespace ProgramStart
