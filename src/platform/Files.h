#pragma once
// Files the program writes in steps. Each is first written under a temporary name beside its
// target and then renamed into place, so a crash never leaves a half-written file where the
// program looks for a whole one. Every temporary has the one form "<target>.part-<pid>-<32 hex
// digits>": the process id names the copy of the program that owns it, so leftovers of a copy
// that died are told apart from files a running copy is still writing.
// Files the program creates are private (0600), folders that hold user data too (0700).
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>

class QCryptographicHash;

namespace Files {

// A new temporary name beside target, owned by this process.
QString temporarySibling(const QString& target);

// Whether writing path would go through a symbolic link that leads out of where it belongs:
// path itself a link out of the folder it stands in (or nowhere that can be told), or a folder of
// the data root on the way to it a link out of the data root. The program never writes through
// such a link: a file it replaces, or the folder holding it, could otherwise be planted as a link
// to any place its user may write.
bool leadsOutOfFolder(const QString& path);
// The link that makes it so (path itself or a folder on the way to it); empty when there is none.
QString linkOutOf(const QString& path);
// The message for a file refused for that reason; it names the link.
QString outOfFolderText(const QString& path);

// The last failure of a function of this module in this thread: the file it could not write (or
// read, when a copy's source failed), the errno, the link it refused to write through, and
// whether it refused a file of a set left half replaced (see pendingSets).
struct Failure {
    QString path;
    int code = 0;
    bool reading = false;
    QString link;
    bool pendingSet = false;
    // A cause that no errno names (a database another program holds, a journal that names a place
    // outside the data root), worded already, and what to do about it; empty otherwise.
    QString told;
    QString advice;
};
Failure lastFailure();
// A failure's cause in the program's words, naming the file where the file itself refused (a
// settings file made read-only) and otherwise the folder it was to be written in, never a
// temporary's or a journal's name nor the system's English: "没有写入“…/Default”的权限".
QString causeText(const Failure& failure);
// The clerk's message for a failed write: which folder (or file), which cause, followed by
// outcome (what was not done), e.g. "设置未保存", and what the clerk can do.
QString failureText(const Failure& failure, const QString& outcome);
// The same for the last failure of this thread.
QString lastFailureText(const QString& outcome);
// The error text that the functions below give is that cause as one sentence ("<cause>。"); the
// log keeps the file's own name and the system's words.

// Whether the file at path may be replaced: true when there is none or it could be written
// (false, error and lastFailure() say why, for a file its owner made read-only).
bool mayReplace(const QString& path, QString* error = nullptr);
// Whether the file at path can be read: true when there is none or it could be opened for reading
// (false, error and lastFailure() say why).
bool mayRead(const QString& path, QString* error = nullptr);

// Writes bytes atomically: the temporary is flushed to the disk before the rename, and the
// folder after it. A new file gets mode 0600, an existing one keeps its mode; an existing file
// that cannot be written is left alone (false). A link inside its folder is followed; a link
// out of its folder is refused (false, error says why).
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Copies from into the new file to (mode 0600), which must not exist yet: an existing file,
// or a link, is never overwritten. The copy appears complete or not at all.
bool copyToNew(const QString& from, const QString& to, QString* error = nullptr);
// Copies from over to (mode 0600): the copy is written beside to and renamed into place. False,
// with nothing changed at to, when the copy or the rename fails, or to is a link out of its
// folder.
bool copyAtomically(const QString& from, const QString& to, QString* error = nullptr);
// What adoptFile made of the file another program left at a path.
enum class Adoption {
    Taken,        // the name holds the program's own copy of what was there
    Missing,      // nothing is there, or an empty file
    NotOrdinary,  // a link, a folder, a pipe or device, a file with another name too, of another
                  // user or on another device than its folder: nothing of it was read
    Unwritable,   // the copy could not be written (error says why); the name stands as it was
    TooLarge,     // larger than the caller takes, or a file with a size far beyond the space it
                  // takes on disk (a sparse file): nothing of it was read
};
// Makes the file that another program left at path, in a folder that program could write, a
// file of this program's own, or refuses it. The file is opened without following a link and
// judged on that descriptor: a regular file with content, of this user, with no other name, on
// the device of its folder. Its content is copied from the same descriptor into a new file (mode
// 0600) that then replaces the name, so path holds what was judged whatever the other program
// made of the name meanwhile. A file above maxBytes, or one above a mebibyte of which less than
// an eighth lies on the disk, is refused before anything is read: its copy would fill the disk
// with what is not there. Of the file, no more is read than the size that was judged.
// A refusal leaves the name as it is and tells the log why.
Adoption adoptFile(const QString& path, QString* error = nullptr, qint64 maxBytes = std::numeric_limits<qint64>::max());
// Renames from over to in one step (the old to is replaced) and flushes the folder. Refused
// (false) when to is a file of a set left half replaced (pendingSets).
bool replace(const QString& from, const QString& to);
// Gives the finished file from the new name to, which must not exist yet (neither a file nor a
// link, not even a dangling one): an existing name is never replaced. from is gone afterwards
// when it succeeded.
bool placeNew(const QString& from, const QString& to, QString* error = nullptr);
// Whether something has that name: a file, a folder or a link, also a link that leads nowhere.
bool nameTaken(const QString& path);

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
    struct File
    {
        QString temp;
        QString target;
        QString old;  // a second name of the target's old content (empty: there was none)
        QByteArray placed;  // what the target is once placed (empty in the journal's first form)
    };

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

// Whether the transaction that wrote a mark into a database committed: the program's core tells
// the files module how to read (and afterwards remove) a mark, so that the settling of a set
// decided by records can be done at any start.
// For Unknown, lookUp fills why (told and advice: the database held by another program, damaged
// or missing, and what to do); the set then stays pending for the user it belongs to.
enum class MarkState { Committed, NotCommitted, Unknown };
struct MarkStore {
    MarkState (*lookUp)(const QString& database, const QString& mark, Failure* why) = nullptr;
    void (*forget)(const QString& database, const QString& mark) = nullptr;
};
void setMarkStore(const MarkStore& store);

// Finishes or undoes, in folder, the commits whose journal a copy of the program left behind
// (owner rules as for removeStaleTemporaries); returns how many it settled. A journal whose set
// can be neither finished nor undone now stays for the next start.
int completeInterruptedCommits(const QString& folder);

// A set that could be neither finished nor undone (a disk that fails its renames): the folder of
// its journal and why. The next start settles it, placing or undoing every file: whatever this
// copy of the program wrote into one of its files meanwhile could be undone away. So from the
// moment a commit leaves a set pending, or completeInterruptedCommits finds one it cannot settle,
// until the set is settled (at the next start, or by a later commit of this copy once the renames
// go through), none of its files is written (the writes above refuse them, error says why) and
// the program keeps its database closed.
//
// A set with a file in a folder outside the data root that is not there (a removable disk taken
// out, a share not mounted) is neither placed nor undone: its journal, and what is left of it
// anywhere, stay as they are until a start (or a later commit in its journal's folder) finds the
// folder again and settles the set as it would have. Taken for placed or gone, its files would
// stay half written on the disk for good. When none of its files lies in the data root, waitsFor
// names that folder: the set holds none of the user's own files, which are whole meanwhile.
struct PendingSet {
    QString folder;
    QString cause;   // in the program's words (causeText)
    QString advice;  // what to do, for a cause that is not the disk's nor a folder's rights; else empty
    QString waitsFor;  // the missing folder outside the data root the set waits for (see above); else empty
};
QList<PendingSet> pendingSets();
// Forgets them, as a new start of the program does (tests run several starts in one process).
void forgetPendingSetsForTests();

// Creates the folder and any missing parent with mode 0700; an existing folder keeps its mode.
// False, with lastFailure() saying why, when it cannot be made (a link that leads nowhere in its
// place is named as the link it is).
bool makePrivateFolder(const QString& path);
// Sets an existing folder to 0700; false when it is no folder or cannot be changed.
bool makeFolderPrivate(const QString& path);

// Whether this process holds the single-instance lock of its data root, so that no other copy
// of the program writes there (the program's start-up sets it when it takes the lock).
void setSingleInstanceHeld(bool held);
bool singleInstanceHeld();

// Removes from folder (not below it) the leftover temporaries of the program's own naming that
// no running copy owns, and nothing else; returns how many it removed. While this process
// holds the single-instance lock no other copy can own one, and leftovers of the program's
// earlier naming (which names no owner) go too; otherwise only temporaries whose owner
// process is gone are removed. Interrupted commits of folder are finished first. A temporary or
// old file that a journal of folder or of a folder of the data root names is never removed: a
// user's set may stage a file in a folder that every user shares.
int removeStaleTemporaries(const QString& folder);
// Removes from folder only temporaries of the program's current naming whose owning process is
// gone (and no journal names, as above): for folders outside the data root (a backup folder the
// clerk chose), which copies of the program on other data roots may share. A commit does it for
// every folder it stages files in.
int removeOrphanedTemporaries(const QString& folder);
// The folders of the data root as the login finds a user's folder: each folder in the data root,
// a link to a folder inside the data root followed (named by the link), a link out of it left
// out; each folder once. The start settles the sets of every one of them.
QStringList foldersOfDataRoot();

// The rename every step of this module goes through (::rename unless a test put in one that
// fails; nullptr puts ::rename back).
using RenameFunction = int (*)(const char* from, const char* to);
void setRenameForTests(RenameFunction rename);
// Called just before and just after a settled set's journal and second names are removed (a test
// that kills the program there sees the moments around a records' transaction); nullptr: nothing.
using StepFunction = void (*)();
void setFinishStepForTests(StepFunction step);
// The removal of a settled set's journal and files (::unlink unless a test put in one that fails;
// nullptr puts ::unlink back).
using RemoveFunction = int (*)(const char* path);
void setRemoveForTests(RemoveFunction remove);

}  // namespace Files
