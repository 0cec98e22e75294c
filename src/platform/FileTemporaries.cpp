// The temporaries: their names, what a name says of its owner, and the removal of those that a copy
// of the program that is gone left behind.
#include "platform/FileTemporaries.h"

#include "platform/FilesInternal.h"
#include "platform/PendingSets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <cerrno>
#include <csignal>
#include <limits>
#include <sys/types.h>
#include <unistd.h>

namespace Files {
using namespace detail;

namespace {

// Whether this process holds the single-instance lock of its data root (setSingleInstanceHeld).
bool g_singleInstanceHeld = false;

// Whether a process of that id exists (one that exists but belongs to another user counts).
bool processAlive(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

namespace detail {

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

bool ownerGone(qint64 pid)
{
    return pid != QCoreApplication::applicationPid() && (g_singleInstanceHeld || !processAlive(pid));
}

}  // namespace detail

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

int removeStaleTemporaries(const QString& folder)
{
    completeInterruptedCommits(folder);
    const bool onlyCopyRunning = g_singleInstanceHeld;
    const qint64 self = QCoreApplication::applicationPid();
    const QSet<QString> named = namedByJournals(folder);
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
        if (stale && !f.isSymLink() && !heldForNextStart(f.absoluteFilePath()) && !named.contains(f.absoluteFilePath()) &&
            ::unlink(native(f.absoluteFilePath()).constData()) == 0)
            ++removed;
    }
    return removed;
}

int removeOrphanedTemporaries(const QString& folder)
{
    const qint64 self = QCoreApplication::applicationPid();
    const QSet<QString> named = namedByJournals(folder);
    int removed = 0;
    const QDir dir(folder);
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*.part-*")},
                                                QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        qint64 pid = 0;
        if (temporaryOwner(f.fileName(), &pid) != Owner::Known || pid == self || processAlive(pid) || f.isSymLink() ||
            heldForNextStart(f.absoluteFilePath()) || named.contains(f.absoluteFilePath()))
            continue;
        if (::unlink(native(f.absoluteFilePath()).constData()) == 0)
            ++removed;
    }
    return removed;
}

}  // namespace Files
