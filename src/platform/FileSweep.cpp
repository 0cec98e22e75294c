// The sweep of leftovers (see FileSweep.h): the sets a copy that is gone left in a folder are
// settled first, then the temporaries that no running copy owns and nothing still needs go.
#include "platform/FileSweep.h"

#include "platform/CommitJournal.h"
#include "platform/FileNames.h"
#include "platform/FileSteps.h"
#include "platform/PendingSets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <unistd.h>

namespace Files {
using namespace detail;

int removeStaleTemporaries(const QString& folder)
{
    completeInterruptedCommits(folder);
    const bool onlyCopyRunning = singleInstanceHeld();
    const qint64 self = QCoreApplication::applicationPid();
    bool unread = false;
    const QSet<QString> named = namedByJournals(folder, &unread);
    // A journal that could not be read may need any of them.
    if (unread)
        return 0;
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
        if (stale && !f.isSymLink() && !heldForNextStart(f.absoluteFilePath()) &&
            !named.contains(f.absoluteFilePath()) && ::unlink(native(f.absoluteFilePath()).constData()) == 0)
            ++removed;
    }
    return removed;
}

int removeOrphanedTemporaries(const QString& folder)
{
    const qint64 self = QCoreApplication::applicationPid();
    bool unread = false;
    const QSet<QString> named = namedByJournals(folder, &unread);
    if (unread)
        return 0;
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
