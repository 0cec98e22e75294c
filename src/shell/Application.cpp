#include "shell/Application.h"

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "shell/Windows.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QLockFile>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <memory>

namespace Application {
namespace {

// On a Wayland desktop the clipboard history and window placement need X11 semantics:
// use XWayland when an X server is there, unless the user chose a platform.
void preferXcbOnWayland()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    if (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") && qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

// The lock lives in the data root: one running copy per installation. QLockFile notices a
// lock left by a copy that died (its process is gone) and takes it over.
std::unique_ptr<QLockFile> g_lock;
QString g_lockPath;

QString lockPath()
{
    return Paths::join(Paths::dataRoot(), QStringLiteral("ledgerkeeper.lock"));
}

void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Ledgerkeeper"));
    QCoreApplication::setOrganizationName(QStringLiteral("Ledgerkeeper"));
    QCoreApplication::setApplicationVersion(versionNumber());
}

// --help and --version answer on the terminal without a window system; every other argument
// is left to the application object as before.
void answerOnTerminal(int argc, char** argv)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("收文、发文与图纸收发登记 (incoming and outgoing documents, drawings)"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    parser.parse(arguments);
    const bool helpAll = parser.isSet(QStringLiteral("help-all"));
    if (!parser.isSet(help) && !parser.isSet(version) && !helpAll)
        return;
    QCoreApplication app(argc, argv);
    nameApplication();
    // Each of these ends the process.
    if (parser.isSet(version))
        parser.showVersion();
    if (helpAll)
        parser.process(app);
    parser.showHelp();
}

// The start-up's one line that says the first window is up (the installed-program check reads it).
void reportLoginWindow()
{
    QWidget* login = Windows::find(QStringLiteral("frmLogin"));
    if (login && login->isVisible())
        qCInfo(lkApp).noquote() << "login window shown:" << login->windowTitle();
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

bool claimSingleInstance()
{
    const QString path = lockPath();
    // The lock this process already holds is not another instance.
    if (g_lock && g_lockPath == path && g_lock->isLocked())
        return true;
    g_lock.reset();
    Files::setSingleInstanceHeld(false);
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);  // only a dead owner makes the lock stale, never its age
    if (!lock->tryLock(0)) {
        // Only a lock held by a running copy refuses the start; a lock that cannot be
        // written at all (a read-only data root) does not keep the user out.
        return lock->error() != QLockFile::LockFailedError;
    }
    g_lock = std::move(lock);
    g_lockPath = path;
    Files::setSingleInstanceHeld(true);
    return true;
}

void releaseSingleInstance()
{
    g_lock.reset();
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

void installLook()
{
    // Dates, sizes and file types in the standard dialogs follow the program's language too.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    installTranslations();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/ledgerkeeper.png")));
}

int run(int argc, char** argv)
{
    answerOnTerminal(argc, argv);
    preferXcbOnWayland();
    QApplication app(argc, argv);
    nameApplication();
    // Docks and task bars match the windows to the installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("ledgerkeeper"));
    Log::install();
    qCInfo(lkApp).noquote() << "version" << versionNumber() << "program folder" << Paths::programFolder() << "data root"
                            << Paths::dataRoot();
    installLook();

    // The login window is the first window; every way out of the start-up ends the program
    // explicitly, the main window's close ends it as the last window.
    if (!Windows::show(QStringLiteral("frmLogin")))
        return 1;
    QTimer::singleShot(0, &app, &reportLoginWindow);
    const int rc = app.exec();
    releaseSingleInstance();
    return rc;
}

}  // namespace Application
