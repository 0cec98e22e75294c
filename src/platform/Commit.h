#pragma once
// The file layer's top piece (platform/Files.h is its entry point and gives the order of its
// pieces): several files replaced as one. Any caller may use a Commit; how an interrupted set is
// settled at the next start is in PendingSets.h, the journal it writes in CommitJournal.h.
#include "platform/CommitJournal.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QCryptographicHash;

namespace Files {

// Several files replaced as one: after a failure, or a kill at any moment followed by the next
// start, either every target holds its old content or every target its new one.
// Each new content is first staged: written in full to a temporary beside its target and
// flushed. commit() keeps a second name (a hard link, or a copy where links are not to be had)
// for every target that exists, then writes a journal naming the temporaries, their targets and
// those second names into the journal folder (that write is the moment of decision), renames
// every temporary onto its target and removes the journal and the second names. When a rename
// fails, the journal turns to undoing and every target already placed gets its old content back
// from its second name. When that cannot be done either, the journal stays:
// completeInterruptedCommits() (run by removeStaleTemporaries on the journal's folder, which the
// start-up cleans) finishes the renames, or undoes them when they still fail. So does it for a
// copy of the program that died after the decision. One that dies before it leaves only
// temporaries, which the start-up removes; the old files stand.
// The journal also records what each placed file is (a hash of its content, taken as it is
// staged: a copy of the data root keeps it, as a rename does), so that a temporary found missing
// is taken for placed only when its target holds that content; a temporary lost otherwise turns
// the set to undoing.
// A journal names its files relative to its own folder, or to the data root for a file elsewhere
// in it (the user store), so that a data root copied or moved as a whole settles its own files
// and never those of the place it came from; only a folder outside the data root (a backup folder
// the clerk chose) is named in full. A journal of an earlier form, which names every file in full,
// is followed into the data root it lies in when it came from another place; a file it names
// outside both is left alone and the set stays pending, told as such.
//
// A set that goes with records changed in a database transaction is decided by that transaction
// instead (decideByRecords): the caller writes mark() in the transaction, commit() places the
// files and keeps the journal, the caller commits the transaction (the one moment of decision
// for records and files together) and then calls finishWithRecords(). A set interrupted anywhere
// is finished by the next start when the mark is in the database, and undone when it is not.
// The database lies in the journal's folder. A mark is removed only once its journal is gone: a
// mark without a journal does no harm, while a journal without its mark is undone.
class Commit
{
public:
    explicit Commit(const QString& journalFolder);
    // Removes the temporaries of a set that was not committed.
    ~Commit();
    Commit(const Commit&) = delete;
    Commit& operator=(const Commit&) = delete;

    // Stages bytes, or a copy of the file from, as the new content of target (mode 0600). False,
    // with error set, when it cannot be written or target is a link out of its folder.
    bool stageBytes(const QString& target, const QByteArray& bytes, QString* error = nullptr);
    bool stageCopy(const QString& from, const QString& target, QString* error = nullptr);
    // A new temporary name for target that the caller creates and fills itself (for content a
    // library writes to a path); from then on it belongs to this set. Empty, with error set,
    // when target is a link out of its folder.
    QString reserve(const QString& target, QString* error = nullptr);
    // The temporary staged for target, for a caller that still changes it in place (commit()
    // flushes it again); empty when none is.
    QString staged(const QString& target) const;
    // Places every staged file (true). False, with error set, when that failed: then every
    // target holds its old content, unless pending() says that the set was left half placed,
    // to be finished or undone by the next start.
    bool commit(QString* error = nullptr);
    bool pending() const { return m_pending; }
    // Makes the set one that is placed now or not at all: interrupted (a failed rename whose
    // undo fails too, or a kill), it is undone by the next start, never finished. For a set that
    // goes with a change the caller makes elsewhere only once commit() placed it, such as
    // records renamed with the class lists: that change is lost with an interrupted set, so
    // the set has to go too. Called before commit().
    void undoIfInterrupted() { m_undoIfInterrupted = true; }

    // Makes the set one decided by a transaction of the database at database (see above); called
    // before commit(). mark() is the name the caller writes in that transaction.
    void decideByRecords(const QString& database);
    QString mark() const { return m_mark; }
    // After commit() placed the set: committed says whether the records' transaction committed.
    // When it did, the set is finished (true); when not, every file gets its old content back
    // (true), or, when that fails, the set is left pending (false, error says why) for the next
    // start to undo. When the files went the records' way but the journal could not be removed,
    // it is true and pending(): the next start finishes the set, and the caller keeps the mark.
    bool finishWithRecords(bool committed, QString* error = nullptr);

    // A file of the set as its journal names it.
    using File = detail::Journal::File;

private:
    // fill writes the content into fd and adds it to hash.
    bool stage(const QString& target, const std::function<bool(int fd, QCryptographicHash& hash)>& fill, QString* error);
    bool keepOldFiles(QString* error);

    QString m_journalFolder;
    QList<File> m_files;
    QStringList m_cleanedFolders;
    bool m_done = false;
    bool m_pending = false;
    bool m_undoIfInterrupted = false;
    // The hash of each staged file's content, taken as it was written, with what the file was
    // then (inode, size, time of last change): a file changed since is hashed again at commit().
    struct StagedHash
    {
        QByteArray file;
        QByteArray hash;
    };
    QHash<QString, StagedHash> m_hashes;
    QString m_database;  // the database whose transaction decides the set (empty: none does)
    QString m_mark;
    QString m_journal;   // the journal kept until finishWithRecords
};

}  // namespace Files
