// The checked writes of one file (see FileWrites.h): the raw steps of FileSteps.h, each after the
// checks its target calls for.
#include "platform/FileWrites.h"

#include "platform/FileBounds.h"
#include "platform/FileNames.h"
#include "platform/FileSteps.h"
#include "platform/Log.h"
#include "platform/PendingSets.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Files {
using namespace detail;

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

bool copyAtomically(const QString& from, const QString& to, QString* error)
{
    return replaceBy(to, [&](int fd) { return copyInto(from, fd, error); }, error);
}

bool replaceBy(const QString& path, const std::function<bool(int fd)>& fill, QString* error)
{
    return mayWriteNow(path, error) && replaceWith(path, fill, error);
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

}  // namespace Files
