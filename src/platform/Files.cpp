#include "platform/Files.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Files {
namespace {

bool g_singleInstanceHeld = false;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

void setError(QString* error, const QString& path, int code)
{
    qCWarning(lkFiles).noquote() << "writing a file failed at" << path << ':' << std::strerror(code);
    if (error)
        *error = path + QStringLiteral("：") + QString::fromLocal8Bit(std::strerror(code));
}

bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Creates temp (which must not exist) with mode 0600, fills it by fill(fd) and flushes it to
// the disk; on any failure temp is gone again.
template <typename Fill>
bool writeTemporary(const QString& temp, Fill fill, QString* error)
{
    const int fd = ::open(native(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        setError(error, temp, errno);
        return false;
    }
    bool ok = fill(fd) && ::fsync(fd) == 0;
    const int code = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        setError(error, temp, code);
        ::unlink(native(temp).constData());
    }
    return ok;
}

bool copyInto(const QString& from, int to, QString* error)
{
    const int in = ::open(native(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        setError(error, from, errno);
        return false;
    }
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (!writeAll(to, buffer, n)) {
            ok = false;
            break;
        }
    }
    if (!ok)
        setError(error, from, errno);
    ::close(in);
    return ok;
}

// Whether a process of that id exists (one that exists but belongs to another user counts).
bool processAlive(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

enum class Owner { None, Known, Unknown };

// Whether name is one of the program's temporaries, and what it says about its owner.
Owner temporaryOwner(const QString& name, qint64* pid)
{
    // The current form, and the database's own side files of one ("-journal", "-wal", "-shm").
    static const QRegularExpression current(QStringLiteral("^.+\\.part-(\\d{1,10})-[0-9a-f]{32}(-journal|-wal|-shm)?$"));
    // An earlier form without the owner.
    static const QRegularExpression earlier(QStringLiteral("^.+\\.part-[0-9a-f]{32}(-journal|-wal|-shm)?$"));
    // Settings files written by an earlier version through a library's temporary name:
    // six random letters after the file's own name. Only mixed case counts, so that a file the
    // user named like "kd.ini.backup" is never taken for one.
    static const QRegularExpression settings(QStringLiteral("^(kd\\.ini|kd\\.bak|qx200\\.swz|kdnotice\\.ini)\\.([A-Za-z]{6})$"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (const auto m = current.match(name); m.hasMatch()) {
        *pid = m.captured(1).toLongLong();
        return Owner::Known;
    }
    if (earlier.match(name).hasMatch())
        return Owner::Unknown;
    if (const auto m = settings.match(name); m.hasMatch()) {
        int upper = 0;
        int lower = 0;
        for (const QChar c : m.captured(2))
            (c.isUpper() ? upper : lower) += 1;
        if (upper >= 2 && lower >= 2)
            return Owner::Unknown;
    }
    return Owner::None;
}

}  // namespace

QString temporarySibling(const QString& target)
{
    return target + QStringLiteral(".part-") + QString::number(QCoreApplication::applicationPid()) + u'-' +
           QUuid::createUuid().toString(QUuid::Id128);
}

bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    // A link is followed: the file it points to is the one replaced.
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : path;
    struct stat existing {};
    const bool existed = ::stat(native(target).constData(), &existing) == 0;
    // A file its owner made read-only is not replaced behind its back.
    if (existed) {
        const int probe = ::open(native(target).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (probe < 0) {
            setError(nullptr, target, errno);
            return false;
        }
        ::close(probe);
    }
    const QString temp = temporarySibling(target);
    const bool written = writeTemporary(
        temp,
        [&](int fd) {
            if (existed && ::fchmod(fd, existing.st_mode & 07777) != 0)
                return false;
            return writeAll(fd, bytes.constData(), bytes.size());
        },
        nullptr);
    if (!written)
        return false;
    if (::rename(native(temp).constData(), native(target).constData()) != 0) {
        setError(nullptr, target, errno);
        ::unlink(native(temp).constData());
        return false;
    }
    return true;
}

bool copyToNew(const QString& from, const QString& to, QString* error)
{
    const QString temp = temporarySibling(to);
    if (!writeTemporary(temp, [&](int fd) { return copyInto(from, fd, error); }, error))
        return false;
    // link() never replaces an existing name, so a file that appeared meanwhile stays. A file
    // system without links gets the rename after a check.
    bool placed = ::link(native(temp).constData(), native(to).constData()) == 0;
    int code = errno;
    if (!placed && code != EEXIST && !QFileInfo::exists(to) && !QFileInfo(to).isSymLink()) {
        placed = ::rename(native(temp).constData(), native(to).constData()) == 0;
        code = errno;
    }
    if (!placed)
        setError(error, to, code);
    ::unlink(native(temp).constData());
    return placed;
}

bool copyAtomically(const QString& from, const QString& to, QString* error)
{
    const QString temp = temporarySibling(to);
    if (!writeTemporary(temp, [&](int fd) { return copyInto(from, fd, error); }, error))
        return false;
    if (!replace(temp, to)) {
        setError(error, to, errno);
        ::unlink(native(temp).constData());
        return false;
    }
    return true;
}

bool replace(const QString& from, const QString& to)
{
    return ::rename(native(from).constData(), native(to).constData()) == 0;
}

bool makePrivateFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !makePrivateFolder(parent))
        return false;
    return ::mkdir(native(clean).constData(), 0700) == 0 || (errno == EEXIST && QFileInfo(clean).isDir());
}

bool makeFolderPrivate(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink())
        return false;
    return ::chmod(native(path).constData(), 0700) == 0;
}

void setSingleInstanceHeld(bool held)
{
    g_singleInstanceHeld = held;
}

bool singleInstanceHeld()
{
    return g_singleInstanceHeld;
}

int removeStaleTemporaries(const QString& folder)
{
    const bool onlyCopyRunning = g_singleInstanceHeld;
    const qint64 self = QCoreApplication::applicationPid();
    int removed = 0;
    const QDir dir(folder);
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        qint64 pid = 0;
        const Owner owner = temporaryOwner(f.fileName(), &pid);
        bool stale = false;
        if (owner == Owner::Known)
            stale = pid != self && (onlyCopyRunning || !processAlive(pid));
        else if (owner == Owner::Unknown)
            stale = onlyCopyRunning;
        if (stale && !f.isSymLink() && ::unlink(native(f.absoluteFilePath()).constData()) == 0)
            ++removed;
    }
    return removed;
}

}  // namespace Files
