#include "platform/Log.h"

#include "platform/Files.h"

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
QByteArray g_path;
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

void openFile()
{
    g_fd = ::open(g_path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

// Called with the mutex held. Plain system calls only: a Qt call that warned would come back here.
void append(const QByteArray& line)
{
    if (g_fd < 0)
        return;
    struct stat st {};
    if (::fstat(g_fd, &st) == 0 && st.st_size > 0 && st.st_size + line.size() > g_maxBytes) {
        ::close(g_fd);
        ::rename(g_path.constData(), (g_path + ".1").constData());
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
    if (g_fd >= 0)
        ::close(g_fd);
    const QString path = filePath();
    Files::makePrivateFolder(QFileInfo(path).path());
    g_path = QFile::encodeName(path);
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
    if (g_fd >= 0)
        ::close(g_fd);
    g_fd = -1;
    g_maxBytes = kDefaultMaxBytes;
}

void setMaxBytesForTests(qint64 bytes)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_maxBytes = bytes;
}

}  // namespace Log
