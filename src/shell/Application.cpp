#include "shell/Application.h"

#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/WorkFolder.h"
#include "shell/ProgramStart.h"
#include "shell/Termination.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Application {
namespace {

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

int run(int argc, char** argv)
{
    ProgramStart::Start start(argc, argv,
                              {takeTypedName(argc > 0 ? argv[0] : nullptr), QStringLiteral("Ledgerkeeper"),
                               QStringLiteral("收文、发文与图纸收发登记 (incoming and outgoing documents, drawings)"),
                               versionNumber()});
    if (start.refused())
        return ProgramStart::kExitNoStart;
    QApplication app(start.argc(), start.argv());
    start.applicationMade();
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
