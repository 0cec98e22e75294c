// The names' rules of the file layer (see FileNames.h): the temporaries' and the journals' names,
// what a name says of its owner, and whether that owner is gone.
#include "platform/FileNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <csignal>
#include <limits>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace Files {

namespace {

// Whether this process holds the single-instance lock of its data root (setSingleInstanceHeld).
bool g_singleInstanceHeld = false;

}  // namespace

QString temporarySibling(const QString& target)
{
    return target + QStringLiteral(".part-") + QString::number(QCoreApplication::applicationPid()) + u'-' +
           QUuid::createUuid().toString(QUuid::Id128);
}

void setSingleInstanceHeld(bool held)
{
    g_singleInstanceHeld = held;
}

bool singleInstanceHeld()
{
    return g_singleInstanceHeld;
}

namespace detail {

Owner temporaryOwner(const QString& name, qint64* pid)
{
    // The current form, and the database's own side files of one ("-journal", "-wal", "-shm").
    static const QRegularExpression current(
        QStringLiteral("^.+\\.part-(\\d{1,10})-[0-9a-f]{32}(-journal|-wal|-shm)?$"));
    // An earlier form without the owner.
    static const QRegularExpression earlier(QStringLiteral("^.+\\.part-[0-9a-f]{32}(-journal|-wal|-shm)?$"));
    // Settings files written by an earlier version through a library's temporary name:
    // six random letters after the file's own name. Only mixed case counts, so that a file the
    // user named like "kd.ini.backup" is never taken for one.
    static const QRegularExpression settings(
        QStringLiteral("^(kd\\.ini|kd\\.bak|qx200\\.swz|kdnotice\\.ini)\\.([A-Za-z]{6})$"),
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

bool processAlive(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    // A process that ended and is not reaped yet (its parent has not waited for it) still
    // answers, though it runs no more and holds no lock: its descriptor of a process is readable
    // once it ended. A kernel without such descriptors cannot tell: the process counts as running.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (fd < 0)
        return errno != ESRCH;
    pollfd ended{fd, POLLIN, 0};
    const bool gone = ::poll(&ended, 1, 0) == 1 && (ended.revents & POLLIN) != 0;
    ::close(fd);
    return !gone;
}

bool ownerGone(qint64 pid)
{
    return pid != QCoreApplication::applicationPid() && (g_singleInstanceHeld || !processAlive(pid));
}

const QRegularExpression& journalName()
{
    static const QRegularExpression name(QStringLiteral("^lk-commit\\.(\\d{1,10})-[0-9a-f]{32}\\.journal$"));
    return name;
}

QString newJournalName(const QString& folder)
{
    return folder + QStringLiteral("/lk-commit.") + QString::number(QCoreApplication::applicationPid()) + u'-' +
           QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".journal");
}

QList<QPair<QString, qint64>> journalsIn(const QString& folder)
{
    QList<QPair<QString, qint64>> found;
    const QDir dir(folder);
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("lk-commit.*.journal")},
                                                QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        const auto m = journalName().match(f.fileName());
        if (m.hasMatch() && !f.isSymLink())
            found.append({f.absoluteFilePath(), m.captured(1).toLongLong()});
    }
    return found;
}

}  // namespace detail

}  // namespace Files
