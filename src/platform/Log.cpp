#include "platform/Log.h"

#include "platform/FileFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lkDb, "lk.db", QtInfoMsg)
Q_LOGGING_CATEGORY(lkOffice, "lk.office", QtInfoMsg)
Q_LOGGING_CATEGORY(lkPrint, "lk.print", QtInfoMsg)
Q_LOGGING_CATEGORY(lkFiles, "lk.files", QtInfoMsg)
Q_LOGGING_CATEGORY(lkShell, "lk.shell", QtInfoMsg)
Q_LOGGING_CATEGORY(lkApp, "lk.app", QtInfoMsg)

namespace Log {
namespace {

std::mutex g_mutex;
QtMessageHandler g_previous = nullptr;
bool g_installed = false;
int g_fd = -1;
qint64 g_maxBytes = kDefaultMaxBytes;
thread_local bool t_writing = false;

const char* typeName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "?";
}

bool wanted(QtMsgType type, const QMessageLogContext& context)
{
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
        return true;
    return context.category && qstrncmp(context.category, "lk.", 3) == 0;
}

// The state folder (opened without following a link) and the file's name in it.
int g_folderFd = -1;
const char* const kFileName = "ledgerkeeper.log";
const char* const kOldFileName = "ledgerkeeper.log.1";

// Opens the file in the state folder without following a link: one planted at the file's name
// would make the program append to, or create, a file elsewhere. Only a plain file of this user
// with no second name is written, and it is made private.
void openFile()
{
    g_fd = -1;
    if (g_folderFd < 0)
        return;
    const int fd =
        ::openat(g_folderFd, kFileName, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1 ||
        ((st.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0)) {
        ::close(fd);
        return;
    }
    g_fd = fd;
}

// Opens the state folder, refusing a link or a folder of another user there.
void openFolder(const QString& path)
{
    g_folderFd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (g_folderFd >= 0 && (::fstat(g_folderFd, &st) != 0 || st.st_uid != ::geteuid())) {
        ::close(g_folderFd);
        g_folderFd = -1;
    }
}

void closeAll()
{
    if (g_fd >= 0)
        ::close(g_fd);
    if (g_folderFd >= 0)
        ::close(g_folderFd);
    g_fd = -1;
    g_folderFd = -1;
}

// Called with the mutex held. Plain system calls only: a Qt call that warned would come back here.
void append(const QByteArray& line)
{
    if (g_fd < 0)
        return;
    struct stat st {};
    if (::fstat(g_fd, &st) == 0 && st.st_size > 0 && st.st_size + line.size() > g_maxBytes) {
        ::close(g_fd);
        ::renameat(g_folderFd, kFileName, g_folderFd, kOldFileName);
        openFile();
        if (g_fd < 0)
            return;
    }
    const char* data = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(g_fd, data, static_cast<size_t>(left));
        if (n <= 0)
            return;
        data += n;
        left -= n;
    }
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_previous)
        g_previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    if (t_writing || !wanted(type, context))
        return;
    t_writing = true;
    QString text = message;
    text.replace(u'\n', QStringLiteral("\n    "));
    const QByteArray line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8() +
                            ' ' + typeName(type) + ' ' + (context.category ? context.category : "default") + ": " +
                            text.toUtf8() + '\n';
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        append(line);
    }
    t_writing = false;
}

}  // namespace

QString filePath()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/ledgerkeeper/ledgerkeeper.log");
}

void install()
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    closeAll();
    const QString folder = QFileInfo(filePath()).path();
    Files::createPrivateFolders(folder);
    openFolder(folder);
    openFile();
    if (!g_installed) {
        g_previous = qInstallMessageHandler(handler);
        g_installed = true;
    }
}

void uninstall()
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    if (g_installed) {
        qInstallMessageHandler(g_previous);
        g_previous = nullptr;
        g_installed = false;
    }
    closeAll();
    g_maxBytes = kDefaultMaxBytes;
}

void setMaxBytesForTests(qint64 bytes)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_maxBytes = bytes;
}

}  // namespace Log
