// Durable writes: the steps every write of the file layer goes through (a temporary beside its
// target, flushed before the rename, the folder flushed after it) and the single-file operations
// built on them.
#include "platform/FileWrites.h"

#include "platform/FileTemporaries.h"
#include "platform/FilesInternal.h"
#include "platform/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Files {
using namespace detail;

namespace {

RenameFunction g_rename = ::rename;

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

bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    if (!staysInside(path, error))
        return false;
    // A link inside its folder is followed: the file it points to is the one replaced.
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : path;
    if (!outsidePendingSets(target, error))
        return false;
    struct stat existing {};
    const bool existed = ::stat(native(target).constData(), &existing) == 0;
    if (existed && !mayReplace(target, error))
        return false;
    return replaceWith(
        target,
        [&](int fd) {
            if (existed && ::fchmod(fd, existing.st_mode & 07777) != 0)
                return false;
            return writeAll(fd, bytes.constData(), bytes.size());
        },
        error);
}

bool copyToNew(const QString& from, const QString& to, QString* error)
{
    if (!staysInside(to, error))
        return false;
    const QString temp = temporarySibling(to);
    if (!writeTemporary(temp, [&](int fd) { return copyInto(from, fd, error); }, error))
        return false;
    const bool placed = placeNew(temp, to, error);
    ::unlink(native(temp).constData());
    return placed;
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

bool copyAtomically(const QString& from, const QString& to, QString* error)
{
    return replaceBy(to, [&](int fd) { return copyInto(from, fd, error); }, error);
}

bool replaceBy(const QString& path, const std::function<bool(int fd)>& fill, QString* error)
{
    return mayWriteNow(path, error) && replaceWith(path, fill, error);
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

Adoption adoptFile(const QString& path, QString* error, qint64 maxBytes)
{
    // Without following a link, and a pipe or device without waiting for its other end.
    const int in = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    const int code = errno;
    if (in < 0 && code == ENOENT)
        return Adoption::Missing;
    QByteArray refusal;
    struct stat st {};
    struct stat folder {};
    if (in < 0)
        refusal =
            code == ELOOP ? QByteArray("a symbolic link") : QByteArray("cannot be opened: ") + std::strerror(code);
    else if (::fstat(in, &st) != 0)
        refusal = QByteArray("cannot be examined: ") + std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        refusal = "not a regular file";
    else if (st.st_nlink != 1)
        refusal = "a file with other names too";
    else if (st.st_uid != ::geteuid())
        refusal = "a file of another user";
    else if (::stat(native(QFileInfo(path).absolutePath()).constData(), &folder) != 0 || folder.st_dev != st.st_dev)
        refusal = "a file of another device than its folder";
    if (!refusal.isEmpty()) {
        qCWarning(lkFiles).noquote() << "refused to take the file left at" << path << ':' << refusal;
        if (in >= 0)
            ::close(in);
        return Adoption::NotOrdinary;
    }
    if (st.st_size <= 0) {
        ::close(in);
        return Adoption::Missing;
    }
    // A size beyond what the caller takes, or far beyond the blocks the file holds (a file made
    // large with a truncate), is refused unread: copying it would write what is not there.
    constexpr qint64 kDenseFloor = 1 << 20;
    const qint64 held = static_cast<qint64>(st.st_blocks) * 512;
    if (st.st_size > maxBytes || (st.st_size > kDenseFloor && held < st.st_size / 8)) {
        qCWarning(lkFiles).noquote() << "refused to take the file left at" << path << ':' << st.st_size << "bytes,"
                                     << held << "on disk, at most" << maxBytes << "taken";
        ::close(in);
        return Adoption::TooLarge;
    }
    // What is read is what was judged: the copy comes from the same descriptor, and no more of
    // it than the size judged.
    const bool copied = replaceWith(
        path, [&](int fd) { return copyBetween(in, path, fd, error, nullptr, st.st_size); }, error);
    ::close(in);
    return copied ? Adoption::Taken : Adoption::Unwritable;
}

bool replace(const QString& from, const QString& to)
{
    return outsidePendingSets(to, nullptr) && renameDurably(from, to);
}

bool makePrivateFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !makePrivateFolder(parent))
        return false;
    if (::mkdir(native(clean).constData(), 0700) == 0 || (errno == EEXIST && QFileInfo(clean).isDir()))
        return true;
    // Why, for the clerk: a link in the folder's place that leads out of where it belongs is named
    // as such; any other name in the way (a file, a link that leads nowhere) is the place itself;
    // otherwise the folder it was to be made in.
    const int code = errno;
    if (!staysInside(clean, nullptr))
        return false;
    setError(nullptr, clean, code == EEXIST ? ENOTDIR : code);
    return false;
}

bool makeFolderPrivate(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink())
        return false;
    return ::chmod(native(path).constData(), 0700) == 0;
}

void setRenameForTests(RenameFunction rename)
{
    g_rename = rename ? rename : ::rename;
}

}  // namespace Files
