#include "UnreadableFiles.h"

#include "platform/FileSteps.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <climits>
#include <string>
#include <unistd.h>

namespace {

// The files' real paths, set before the read below is put in and cleared after it is taken out,
// so the worker threads that read meanwhile only look at it.
QList<QByteArray> g_unreadable;

// The real path of a named file; for one that is not there yet, its folder's real path and its name.
QByteArray unreadableRealPath(const QString& path)
{
    const QFileInfo info(path);
    const QString real = info.exists() ? info.canonicalFilePath()
                                       : QFileInfo(info.absolutePath()).canonicalFilePath() + u'/' + info.fileName();
    return QFile::encodeName(real);
}

ssize_t unreadableRead(int fd, void* buffer, size_t size)
{
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    if (length > 0 && g_unreadable.contains(QByteArray(target, static_cast<int>(length)))) {
        errno = EIO;
        return -1;
    }
    return ::read(fd, buffer, size);
}

}  // namespace

UnreadableFiles::UnreadableFiles(const QStringList& paths)
{
    g_unreadable.clear();
    for (const QString& path : paths)
        g_unreadable << unreadableRealPath(path);
    Files::setReadForTests(unreadableRead);
}

UnreadableFiles::~UnreadableFiles()
{
    Files::setReadForTests(nullptr);
    g_unreadable.clear();
}
