#include "platform/Files.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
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

// Flushes a file's content, or a folder's entries, to the disk.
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

// Renames from onto to and makes the new name durable.
bool renameDurably(const QString& from, const QString& to)
{
    if (::rename(native(from).constData(), native(to).constData()) != 0)
        return false;
    syncFolderOf(to);
    return true;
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

// Whether a file of the program's naming is stale: its owner is another copy of the program that
// is gone (or, while this copy holds the single-instance lock, any other copy).
bool ownerGone(qint64 pid)
{
    return pid != QCoreApplication::applicationPid() && (g_singleInstanceHeld || !processAlive(pid));
}

const QRegularExpression& journalName()
{
    static const QRegularExpression name(QStringLiteral("^lk-commit\\.(\\d{1,10})-[0-9a-f]{32}\\.journal$"));
    return name;
}

// The journal's pairs (temporary, target), each checked to be a temporary of the program's
// naming beside its target; empty when the journal is not one the program wrote.
QList<QPair<QString, QString>> readJournal(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = f.readAll().split('\n');
    if (lines.value(0) != "lk-commit 1")
        return {};
    static const QRegularExpression suffix(QStringLiteral("^\\.part-\\d{1,10}-[0-9a-f]{32}$"));
    QList<QPair<QString, QString>> pairs;
    for (qsizetype i = 1; i + 1 < lines.size(); i += 2) {
        const QString temp = QString::fromUtf8(QByteArray::fromPercentEncoding(lines[i]));
        const QString target = QString::fromUtf8(QByteArray::fromPercentEncoding(lines[i + 1]));
        const QFileInfo t(temp);
        const QFileInfo g(target);
        if (!t.isAbsolute() || !g.isAbsolute() || t.absolutePath() != g.absolutePath() ||
            !t.fileName().startsWith(g.fileName()) || !suffix.match(t.fileName().mid(g.fileName().size())).hasMatch())
            return {};
        pairs.append({temp, target});
    }
    return pairs;
}

// Renames every temporary of the journal that is still there onto its target. Returns whether
// every rename that was still to do succeeded.
bool rollForward(const QList<QPair<QString, QString>>& pairs, QString* error)
{
    bool ok = true;
    for (const auto& [temp, target] : pairs) {
        struct stat st {};
        if (::lstat(native(temp).constData(), &st) != 0)
            continue;  // placed before the interruption
        if (!S_ISREG(st.st_mode) || leadsOutOfFolder(target) || !renameDurably(temp, target)) {
            if (ok)
                setError(error, target, errno ? errno : EINVAL);
            ok = false;
            ::unlink(native(temp).constData());
        }
    }
    return ok;
}

}  // namespace

bool leadsOutOfFolder(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return false;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    QString resolved = info.canonicalFilePath();
    if (resolved.isEmpty()) {
        // A dangling link: where it would create its file.
        const QFileInfo target(info.symLinkTarget());
        const QString parent = QFileInfo(target.absolutePath()).canonicalFilePath();
        if (parent.isEmpty())
            return true;
        resolved = parent + u'/' + target.fileName();
    }
    return folder.isEmpty() || !resolved.startsWith(folder + u'/');
}

QString outOfFolderText(const QString& path)
{
    return QStringLiteral("“%1”是指向其所在文件夹之外的链接，程序不经由它写入文件。请删除该链接后重试。")
        .arg(QDir::toNativeSeparators(path));
}

QString temporarySibling(const QString& target)
{
    return target + QStringLiteral(".part-") + QString::number(QCoreApplication::applicationPid()) + u'-' +
           QUuid::createUuid().toString(QUuid::Id128);
}

bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    if (leadsOutOfFolder(path)) {
        if (error)
            *error = outOfFolderText(path);
        return false;
    }
    // A link inside its folder is followed: the file it points to is the one replaced.
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : path;
    struct stat existing {};
    const bool existed = ::stat(native(target).constData(), &existing) == 0;
    // A file its owner made read-only is not replaced behind its back.
    if (existed) {
        const int probe = ::open(native(target).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (probe < 0) {
            setError(error, target, errno);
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
        error);
    if (!written)
        return false;
    if (!renameDurably(temp, target)) {
        setError(error, target, errno);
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
        placed = ::rename(native(from).constData(), native(to).constData()) == 0;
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
    if (leadsOutOfFolder(to)) {
        if (error)
            *error = outOfFolderText(to);
        return false;
    }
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
    return renameDurably(from, to);
}

Commit::Commit(const QString& journalFolder)
    : m_journalFolder(journalFolder)
{
}

Commit::~Commit()
{
    if (m_done)
        return;
    for (const auto& file : std::as_const(m_files))
        for (const char* side : {"", "-journal", "-wal", "-shm"})
            ::unlink(native(file.first + QLatin1String(side)).constData());
}

QString Commit::reserve(const QString& target, QString* error)
{
    if (leadsOutOfFolder(target)) {
        if (error)
            *error = outOfFolderText(target);
        return {};
    }
    const QString absolute = QFileInfo(target).absoluteFilePath();
    const QString temp = temporarySibling(absolute);
    for (auto& file : m_files) {
        if (file.second == absolute) {
            ::unlink(native(file.first).constData());
            file.first = temp;
            return temp;
        }
    }
    m_files.append({temp, absolute});
    return temp;
}

QString Commit::staged(const QString& target) const
{
    for (const auto& file : m_files)
        if (file.second == target)
            return file.first;
    return {};
}

bool Commit::stageBytes(const QString& target, const QByteArray& bytes, QString* error)
{
    return stage(target, [&](int fd) { return writeAll(fd, bytes.constData(), bytes.size()); }, error);
}

bool Commit::stageCopy(const QString& from, const QString& target, QString* error)
{
    return stage(target, [&](int fd) { return copyInto(from, fd, error); }, error);
}

bool Commit::stage(const QString& target, const std::function<bool(int)>& fill, QString* error)
{
    const QString temp = reserve(target, error);
    if (temp.isEmpty())
        return false;
    if (writeTemporary(temp, fill, error))
        return true;
    m_files.removeIf([&](const QPair<QString, QString>& file) { return file.first == temp; });
    return false;
}

bool Commit::commit(QString* error)
{
    // Everything staged is on the disk before the decision is.
    QByteArray journal("lk-commit 1\n");
    for (const auto& [temp, target] : std::as_const(m_files)) {
        if (!syncPath(temp, false)) {
            setError(error, temp, errno);
            return false;
        }
        if (leadsOutOfFolder(target)) {
            if (error)
                *error = outOfFolderText(target);
            return false;
        }
        // What would make a rename fail is found before the decision, not halfway through it.
        struct stat st {};
        if (::stat(native(target).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            setError(error, target, EISDIR);
            return false;
        }
        if (::access(native(QFileInfo(target).absolutePath()).constData(), W_OK | X_OK) != 0) {
            setError(error, target, errno);
            return false;
        }
        journal += temp.toUtf8().toPercentEncoding("/") + '\n' + target.toUtf8().toPercentEncoding("/") + '\n';
    }
    const QString name = (m_journalFolder + u'/' + QStringLiteral("lk-commit.") +
                                                         QString::number(QCoreApplication::applicationPid()) + u'-' +
                                                         QUuid::createUuid().toString(QUuid::Id128) +
                                                         QStringLiteral(".journal"));
    const QString temp = temporarySibling(name);
    if (!writeTemporary(temp, [&](int fd) { return writeAll(fd, journal.constData(), journal.size()); }, error))
        return false;
    if (!renameDurably(temp, name)) {
        setError(error, name, errno);
        ::unlink(native(temp).constData());
        return false;
    }
    // Decided: from here on every file is placed, now or at the next start.
    m_done = true;
    const bool ok = rollForward(m_files, error);
    ::unlink(native(name).constData());
    syncPath(m_journalFolder, true);
    return ok;
}

int completeInterruptedCommits(const QString& folder)
{
    int finished = 0;
    const QDir dir(folder);
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("lk-commit.*.journal")},
                                                QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        const auto m = journalName().match(f.fileName());
        if (!m.hasMatch() || f.isSymLink() || !ownerGone(m.captured(1).toLongLong()))
            continue;
        rollForward(readJournal(f.absoluteFilePath()), nullptr);
        if (::unlink(native(f.absoluteFilePath()).constData()) == 0)
            ++finished;
        syncPath(folder, true);
    }
    return finished;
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
    completeInterruptedCommits(folder);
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
