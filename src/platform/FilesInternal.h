#pragma once
// The helpers that the pieces of the file layer share among themselves, grouped by the source that
// holds each. Internal to the layer: only its own sources (FileWrites, FileBounds, FileFailure,
// FileTemporaries, CommitJournal, PendingSets, Commit) include this header; the rest of the
// program includes platform/Files.h. Each source takes these names in with
// "using namespace detail;" inside namespace Files.
#include "platform/CommitJournal.h"
#include "platform/FileFailure.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <limits>

class QCryptographicHash;

namespace Files::detail {

// ---- FileWrites.cpp: the steps of a durable write ----
// A path as the system's calls take it.
QByteArray native(const QString& path);
// Fills the open file fd; false when that failed (errno, or the thread's last failure, says why).
using Fill = std::function<bool(int fd)>;
// Creates temp (which must not exist) with mode 0600, fills it by fill(fd) and flushes it to
// the disk; on any failure temp is gone again.
bool writeTemporary(const QString& temp, const Fill& fill, QString* error);
// Copies the open file in, named from, into the open file to (and into hash, when given), up to
// its end or limit bytes; a failure to read names from, one to write leaves errno for the
// caller, which names the file it writes.
bool copyBetween(int in, const QString& from, int to, QString* error, QCryptographicHash* hash = nullptr,
                 qint64 limit = std::numeric_limits<qint64>::max());
// The same from the file from, opened here.
bool copyInto(const QString& from, int to, QString* error, QCryptographicHash* hash = nullptr);
// Flushes a file's content, or a folder's entries, to the disk.
bool syncPath(const QString& path, bool folder);
bool syncFolderOf(const QString& path);
// Renames from onto to and makes the new name durable.
bool renameDurably(const QString& from, const QString& to);
// Replaces target in one step by a temporary beside it that fill writes in full; on any failure
// target stands as it was and no temporary is left.
bool replaceWith(const QString& target, const Fill& fill, QString* error);

// ---- FileFailure.cpp: the last failure of this thread ----
// Notes the failure as this thread's last and gives its cause in the program's words; the log
// keeps the file's own name and the system's words.
void setError(QString* error, const QString& path, int code, bool reading = false);
// Notes a failure worded otherwise as this thread's last.
void setLastFailure(const Failure& failure);

// ---- FileBounds.cpp: what stays inside the data root ----
QString cleanAbsolute(const QString& path);
// The part of path below folder ("Backup/file.aub"); empty when path does not lie below it.
QString below(const QString& path, const QString& folder);
// The data root this copy of the program was started on; empty when none is known yet.
QString knownRoot();
// Whether path lies in the data root this copy was started on (nothing does while it is not known).
bool inDataRoot(const QString& path);
// The link through which writing path would leave where it belongs (path itself, or a folder of
// the data root on the way to it that leads out of the data root); empty when there is none.
QString linkOut(const QString& path);
// True when writing path goes through no link out of where it belongs; else false, with the
// message that names the link in *error.
bool staysInside(const QString& path, QString* error);

// ---- FileTemporaries.cpp: the temporaries' owners ----
enum class Owner { None, Known, Unknown };
// Whether name is one of the program's temporaries, and what it says about its owner.
Owner temporaryOwner(const QString& name, qint64* pid);
// Whether a file of the program's naming is stale: its owner is another copy of the program that
// is gone (or, while this copy holds the single-instance lock, any other copy).
bool ownerGone(qint64 pid);

// ---- PendingSets.cpp: settling a set ----
// The first folder out of reach that a file of the set lies in (see PendingSet); empty when there
// is none.
QString missingFolderOf(const Journal& journal);
// Renames every temporary that is still there onto its target, stopping at the first that
// fails. A temporary that is gone was placed before, unless its target is not the staged file:
// then it was lost, and the set cannot be finished.
bool placeAll(const Journal& journal, QString* error);
// Gives every placed target its old content back (a target that did not exist goes again).
// While a set is undone its temporaries are left until the end, so a temporary that is still
// there names a target that was never placed. Returns whether every target is its old one;
// error (when still empty) gets why the first one is not.
bool undoAll(const Journal& journal, QString* error);
// Removes what a settled set leaves: the old files' second names, the temporaries (each second
// name before its temporary, so that an undo cut short here still tells placed from not placed)
// and last the journal. Returns whether the journal is gone; when it is not, error (and the
// thread's last failure) say why, and the set is still to be settled: its journal is read again
// by the next start, which finds every file as this one left it.
bool finish(const QString& name, const Journal& journal, QString* error = nullptr);
// How a set came out: placed or undone, its journal gone; placed or undone with its journal left
// (it could not be removed: the set stays pending until a start removes it); or pending.
enum class Settled { Placed, Undone, PlacedJournalLeft, UndoneJournalLeft, Pending };
bool settledWhole(Settled settled);
// Carries the decided set of the journal at name through: every file placed, or, when one cannot
// be, the journal turned to undoing and every file given back. Pending when neither could be
// done now: the journal stays. error gets why a file could not be placed (or, for a set that was
// being undone already, given back). undoWritten: the journal on the disk says undoing already
// (a set undone when interrupted), while this call still places it.
Settled settle(const QString& name, Journal journal, QString* error, bool undoWritten = false);
// Notes the set of the journal at name as pending (once), so that none of its files is written
// until it is settled; cause is why it could not be settled.
void notePending(const QString& name, const Journal& journal, const Failure& failure);
// The set of the journal at name is settled: its files are whole again.
void noteSettled(const QString& name);
// True when target belongs to no pending set; else false, with the message in *error.
bool outsidePendingSets(const QString& target, QString* error);
// True when path may be replaced now: no link out of its folder on the way, and no set left
// half replaced that it belongs to; else false, with why in *error.
bool mayWriteNow(const QString& path, QString* error);
// Whether path is a temporary or old file of a set left for the next start: no leftover.
bool heldForNextStart(const QString& path);

}  // namespace Files::detail
