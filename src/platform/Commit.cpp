// Several files replaced as one (see Commit.h): staging, the journal written at the moment of
// decision, and carrying the set through or back.
#include "platform/Commit.h"

#include "platform/CommitJournal.h"
#include "platform/FileBounds.h"
#include "platform/FileFailure.h"
#include "platform/FileNames.h"
#include "platform/FileSteps.h"
#include "platform/FileSweep.h"
#include "platform/PendingSets.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace Files {
using namespace detail;

namespace {

// Places a set decided by records and keeps its journal for finishWithRecords. When a file
// cannot be placed, the placed ones get their old content back (the records are not committed
// then), or the set is left pending for the next start, which undoes it as the mark is missing.
bool placeForRecords(const QString& name, const Journal& journal, QString* error, bool* pending)
{
    QString why;
    if (placeAll(journal, &why))
        return true;
    const Failure cause = lastFailure();
    QString ignored;
    if (!undoAll(journal, &ignored)) {
        *pending = true;
        notePending(name, journal, cause);
    } else if (!finish(name, journal)) {
        *pending = true;
        notePending(name, journal, lastFailure());
    }
    setLastFailure(cause);
    if (error)
        *error = why;
    return false;
}

}  // namespace

Commit::Commit(const QString& journalFolder)
    : m_journalFolder(cleanAbsolute(journalFolder))
{
}

Commit::~Commit()
{
    if (m_done)
        return;
    for (const auto& file : std::as_const(m_files)) {
        for (const char* side : {"", "-journal", "-wal", "-shm"})
            ::unlink(native(file.temp + QLatin1String(side)).constData());
        if (!file.old.isEmpty())
            ::unlink(native(file.old).constData());
    }
}

QString Commit::reserve(const QString& target, QString* error)
{
    if (!staysInside(target, error))
        return {};
    const QString absolute = QFileInfo(target).absoluteFilePath();
    // A folder outside the ones the start-up cleans (a backup folder the clerk chose) would
    // otherwise keep the temporaries of copies that were killed there for ever. Sets a dead
    // copy left in the journal folder are settled first, so that none of theirs is taken.
    const QString folder = QFileInfo(absolute).absolutePath();
    if (!m_cleanedFolders.contains(folder)) {
        if (m_cleanedFolders.isEmpty())
            completeInterruptedCommits(m_journalFolder);
        m_cleanedFolders << folder;
        removeOrphanedTemporaries(folder);
    }
    const QString temp = temporarySibling(absolute);
    for (auto& file : m_files) {
        if (file.target == absolute) {
            ::unlink(native(file.temp).constData());
            file.temp = temp;
            return temp;
        }
    }
    m_files.append({temp, absolute, {}, {}});
    return temp;
}

QString Commit::staged(const QString& target) const
{
    for (const auto& file : m_files)
        if (file.target == target)
            return file.temp;
    return {};
}

bool Commit::stageBytes(const QString& target, const QByteArray& bytes, QString* error)
{
    return stage(
        target,
        [&](int fd, QCryptographicHash& hash) {
            hash.addData(bytes);
            return writeAll(fd, bytes.constData(), bytes.size());
        },
        error);
}

bool Commit::stageCopy(const QString& from, const QString& target, QString* error)
{
    return stage(target, [&](int fd, QCryptographicHash& hash) { return copyInto(from, fd, error, &hash); }, error);
}

bool Commit::stage(const QString& target, const std::function<bool(int, QCryptographicHash&)>& fill, QString* error)
{
    const QString temp = reserve(target, error);
    if (temp.isEmpty())
        return false;
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    if (writeTemporary(temp, [&](int fd) { return fill(fd, hash); }, error)) {
        m_hashes.insert(temp, {stagedFileOf(temp), identityText(hash)});
        return true;
    }
    m_files.removeIf([&](const File& file) { return file.temp == temp; });
    return false;
}

// Gives every target that exists a second name, so that it can be put back when the set has to
// be undone: a hard link, or a copy on a file system without them.
bool Commit::keepOldFiles(QString* error)
{
    for (auto& file : m_files) {
        struct stat st {};
        if (::lstat(native(file.target).constData(), &st) != 0) {
            if (errno == ENOENT)
                continue;
            setError(error, file.target, errno);
            return false;
        }
        const QString old = temporarySibling(file.target);
        if (::link(native(file.target).constData(), native(old).constData()) != 0) {
            if (!S_ISREG(st.st_mode)) {
                setError(error, file.target, errno);
                return false;
            }
            const auto copy = [&](int fd) {
                return ::fchmod(fd, st.st_mode & 07777) == 0 && copyInto(file.target, fd, error);
            };
            if (!writeTemporary(old, copy, error))
                return false;
        }
        file.old = old;
    }
    return true;
}

bool Commit::commit(QString* error)
{
    m_pending = false;
    // A set this copy left half placed is settled first: placed later, it would overtake this one.
    for (const auto& [name, pid] : journalsIn(m_journalFolder)) {
        Journal earlier;
        if (pid != QCoreApplication::applicationPid() || !readJournal(name, &earlier))
            continue;
        // One that waits for a folder out of reach cannot be overtaken by a set of other files.
        if (!missingFolderOf(earlier).isEmpty() &&
            std::none_of(earlier.files.cbegin(), earlier.files.cend(), [&](const File& f) {
                return std::any_of(m_files.cbegin(), m_files.cend(),
                                   [&](const File& mine) { return cleanAbsolute(mine.target) == f.target; });
            }))
            continue;
        if (!settledWhole(settle(name, earlier, error)))
            return false;
        noteSettled(name);
    }
    // Everything staged is on the disk before the decision is.
    for (const auto& file : std::as_const(m_files)) {
        if (!syncPath(file.temp, false)) {
            setError(error, file.temp, errno);
            return false;
        }
        if (!mayWriteNow(file.target, error))
            return false;
        // What would make a rename fail is found before the decision, not halfway through it.
        struct stat st {};
        if (::stat(native(file.target).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            setError(error, file.target, EISDIR);
            return false;
        }
        if (::access(native(QFileInfo(file.target).absolutePath()).constData(), W_OK | X_OK) != 0) {
            setError(error, file.target, errno);
            return false;
        }
    }
    if (!keepOldFiles(error))
        return false;
    // What each placed file holds: the hash taken as it was staged, unless it changed since.
    for (auto& file : m_files) {
        const StagedHash staged = m_hashes.value(file.temp);
        file.placed = !staged.hash.isEmpty() && staged.file == stagedFileOf(file.temp) ? staged.hash
                                                                                      : contentIdentity(file.temp);
    }
    Journal journal;
    journal.files = m_files;
    journal.database = m_database;
    journal.mark = m_mark;
    // A set undone when interrupted is written as being undone: a next start that finds it
    // gives every placed file back. This copy still places it now.
    journal.undoing = m_undoIfInterrupted && m_mark.isEmpty();
    const QString name = newJournalName(m_journalFolder);
    if (!writeJournal(name, journal, error))
        return false;
    // Decided: from here on the set is placed, or undone, now or at the next start.
    m_done = true;
    if (!m_mark.isEmpty()) {
        if (!placeForRecords(name, journal, error, &m_pending))
            return false;
        m_journal = name;
        return true;
    }
    journal.undoing = false;
    QString why;
    const Settled settled = settle(name, journal, &why, m_undoIfInterrupted);
    // Placed with its journal left, the set is whole but still to be settled: none of its files
    // is written until the next start has removed the journal.
    m_pending = !settledWhole(settled);
    if (m_pending)
        notePending(name, journal, lastFailure());
    if (error && !why.isEmpty())
        *error = why;
    return settled == Settled::Placed || settled == Settled::PlacedJournalLeft;
}

void Commit::decideByRecords(const QString& database)
{
    m_database = QFileInfo(database).absoluteFilePath();
    m_mark = QUuid::createUuid().toString(QUuid::Id128);
}

bool Commit::finishWithRecords(bool committed, QString* error)
{
    Journal journal;
    if (m_journal.isEmpty() || !readJournal(m_journal, &journal))
        return committed;
    QString why;
    if (committed || undoAll(journal, &why)) {
        // The files went the records' way. A journal that cannot be removed is read again by the
        // next start, which finds the mark (kept by the caller) or its absence as now.
        if (!finish(m_journal, journal, error)) {
            m_pending = true;
            notePending(m_journal, journal, lastFailure());
        }
        return true;
    }
    m_pending = true;
    notePending(m_journal, journal, lastFailure());
    if (error)
        *error = why;
    return false;
}

}  // namespace Files
