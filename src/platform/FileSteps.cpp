// The raw durable steps (see FileSteps.h): a temporary beside its target, flushed before the
// rename, the folder flushed after it, and the single-file steps that need nothing more.
#include "platform/FileSteps.h"

#include "platform/FileBounds.h"
#include "platform/FileFailure.h"
#include "platform/FileFolders.h"
#include "platform/FileNames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Files {
using namespace detail;

namespace {

RenameFunction g_rename = ::rename;
ReadFunction g_read = ::read;

// Reads from path up to limit bytes, or to the size it had when opened, whichever is less.
bool readUpTo(const QString& path, qint64 limit, QByteArray* bytes, QString* error)
{
    bytes->clear();
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // Many callers ask for a file that need not be there: no fault to log.
        const Failure missing{path, ENOENT, true, QString(), false, QString(), QString()};
        setLastFailure(missing);
        if (error)
            *error = causeText(missing) + u'。';
        errno = 0;
        return false;
    }
    if (fd < 0) {
        setError(error, path, errno, true);
        errno = 0;
        return false;
    }
    struct stat st {};
    // A folder opens for reading too, and one whose size says nothing would read as empty.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        setError(error, path, S_ISDIR(st.st_mode) ? EISDIR : errno, true);
        ::close(fd);
        errno = 0;
        return false;
    }
    const qint64 wanted = std::min<qint64>(limit, st.st_size);
    QByteArray read;
    read.resize(wanted);
    qint64 got = 0;
    int code = 0;
    while (got < wanted) {
        const ssize_t n = g_read(fd, read.data() + got, static_cast<size_t>(wanted - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A file that came short of the size it had when opened was cut by another program
            // meanwhile, or the disk gave up: either way this is not the whole file.
            code = n < 0 ? errno : EIO;
            break;
        }
        got += n;
    }
    ::close(fd);
    if (code != 0) {
        setError(error, path, code, true);
        errno = 0;
        return false;
    }
    *bytes = std::move(read);
    return true;
}


}  // namespace

namespace detail {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

bool writeTemporary(const QString& temp, const Fill& fill, QString* error)
{
    const int fd = ::open(native(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        setError(error, temp, errno);
        return false;
    }
    errno = 0;
    const bool filled = fill(fd);
    bool ok = filled && ::fsync(fd) == 0;
    const int code = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        // A fill that failed has said which file failed and why (a copy names its source when
        // reading it failed); otherwise the temporary is the file that could not be written.
        if (filled || code != 0)
            setError(error, temp, code ? code : EIO);
        ::unlink(native(temp).constData());
    }
    return ok;
}

bool copyBetween(int in, const QString& from, int to, QString* error, QCryptographicHash* hash, qint64 limit)
{
    char buffer[1 << 16];
    bool ok = true;
    for (qint64 left = limit; left > 0;) {
        const ssize_t n = ::read(in, buffer, static_cast<size_t>(std::min<qint64>(sizeof buffer, left)));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            setError(error, from, errno, true);
            errno = 0;
            ok = false;
            break;
        }
        if (!writeAll(to, buffer, n)) {
            ok = false;
            break;
        }
        if (hash)
            hash->addData(QByteArrayView(buffer, n));
        left -= n;
    }
    return ok;
}

bool copyInto(const QString& from, int to, QString* error, QCryptographicHash* hash)
{
    const int in = ::open(native(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        setError(error, from, errno, true);
        errno = 0;
        return false;
    }
    const bool ok = copyBetween(in, from, to, error, hash);
    const int code = errno;
    ::close(in);
    errno = code;
    return ok;
}

bool syncPath(const QString& path, bool folder)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool syncFolderOf(const QString& path)
{
    return syncPath(QFileInfo(path).absolutePath(), true);
}

bool renameDurably(const QString& from, const QString& to)
{
    if (g_rename(native(from).constData(), native(to).constData()) != 0)
        return false;
    syncFolderOf(to);
    return true;
}

bool replaceWith(const QString& target, const Fill& fill, QString* error)
{
    const QString temp = temporarySibling(target);
    if (!writeTemporary(temp, fill, error))
        return false;
    if (!renameDurably(temp, target)) {
        setError(error, target, errno);
        ::unlink(native(temp).constData());
        return false;
    }
    return true;
}

}  // namespace detail

bool mayReplace(const QString& path, QString* error)
{
    // A file its owner made read-only is not replaced behind its back.
    const int probe = ::open(native(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) {
        if (errno == ENOENT)
            return true;
        setError(error, path, errno);
        return false;
    }
    ::close(probe);
    return true;
}

bool mayRead(const QString& path, QString* error)
{
    const int probe = ::open(native(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) {
        if (errno == ENOENT)
            return true;
        setError(error, path, errno, true);
        return false;
    }
    ::close(probe);
    return true;
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool placeNew(const QString& from, const QString& to, QString* error)
{
    // link() never replaces an existing name, so a file that appeared meanwhile stays. A file
    // system without links gets the rename after a check.
    bool placed = ::link(native(from).constData(), native(to).constData()) == 0;
    int code = errno;
    if (placed) {
        ::unlink(native(from).constData());
    } else if (code != EEXIST && !nameTaken(to)) {
        placed = g_rename(native(from).constData(), native(to).constData()) == 0;
        code = errno;
    }
    if (!placed) {
        setError(error, to, code);
        return false;
    }
    syncFolderOf(to);
    return true;
}

bool nameTaken(const QString& path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0;
}

bool makePrivateFolder(const QString& path)
{
    QString failed;
    if (createPrivateFolders(path, &failed))
        return true;
    // Why, for the clerk: a link in the folder's place that leads out of where it belongs is named
    // as such; any other name in the way (a file, a link that leads nowhere) is the place itself;
    // otherwise the folder it was to be made in.
    const int code = errno;
    if (!staysInside(failed, nullptr))
        return false;
    setError(nullptr, failed, code == EEXIST ? ENOTDIR : code);
    return false;
}

bool makeFolderPrivate(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink())
        return false;
    return ::chmod(native(path).constData(), 0700) == 0;
}

bool readWhole(const QString& path, QByteArray* bytes, QString* error)
{
    return readUpTo(path, std::numeric_limits<qint64>::max(), bytes, error);
}

bool readHead(const QString& path, qint64 limit, QByteArray* bytes, QString* error)
{
    return readUpTo(path, limit, bytes, error);
}

void setReadForTests(ReadFunction read)
{
    g_read = read ? read : ::read;
}

void setRenameForTests(RenameFunction rename)
{
    g_rename = rename ? rename : ::rename;
}

}  // namespace Files
