#pragma once
// Part of the file layer (platform/Files.h is its entry point and gives the order of its pieces):
// the sets of files that a crash or a failed rename left half replaced (see Commit.h), settled at
// a start, and told to the clerk until they are. The program's start-up and its core call the
// functions of namespace Files; the settling itself is for the pieces above this one (the checked
// writes, the sweep of leftovers and the Commit).
#include "platform/CommitJournal.h"
#include "platform/FileFailure.h"

#include <QList>
#include <QString>

namespace Files {

// Whether the transaction that wrote a mark into a database committed: the program's core tells
// the file layer how to read (and afterwards remove) a mark, so that the settling of a set
// decided by records can be done at any start.
// For Unknown, lookUp fills why (told and advice: the database held by another program, damaged
// or missing, and what to do); the set then stays pending for the user it belongs to.
enum class MarkState { Committed, NotCommitted, Unknown };
struct MarkStore {
    MarkState (*lookUp)(const QString& database, const QString& mark, Failure* why) = nullptr;
    void (*forget)(const QString& database, const QString& mark) = nullptr;
};

void setMarkStore(const MarkStore& store);
// The one set now (a test puts it aside to run as a program that opens no database).
MarkStore markStore();

// Finishes or undoes, in folder, the commits whose journal a copy of the program left behind
// (owner rules as for removeStaleTemporaries); returns how many it settled. A journal whose set
// can be neither finished nor undone now stays for the next start.
int completeInterruptedCommits(const QString& folder);

// Before a writer reads a file that several programs or several starts replace (the user store,
// a user's kd.ini, the alarm file) to change it: finishes or undoes, as a start would, every set
// that holds the file and that a copy of the program that is gone left half replaced, wherever in
// the data root its journal lies (the file's own folder, the data root and each of its folders),
// so that no such set places an older file over the change afterwards. A writer that has a lock
// of the file calls it while it holds the lock. False, with the thread's last failure saying why
// in the program's words (Files::failureText), when such a set cannot be settled now (it then
// stays pending, as a start leaves it, and none of its files is written), belongs to another copy
// of the program that still runs, or lies behind a journal that cannot be read: the file is then
// not to be changed.
bool settleSetsHolding(const QString& path);

// A set that could be neither finished nor undone (a disk that fails its renames): the folder of
// its journal and why. The next start settles it, placing or undoing every file: whatever this
// copy of the program wrote into one of its files meanwhile could be undone away. So from the
// moment a commit leaves a set pending, or completeInterruptedCommits finds one it cannot settle,
// until the set is settled (at the next start, or by a later commit of this copy once the renames
// go through), none of its files is written (the writes of FileWrites.h and Commit refuse them,
// error says why) and the program keeps its database closed.
//
// A set with a file in a folder outside the data root that is out of reach is neither placed nor
// undone: its journal, and what is left of it anywhere, stay as they are until a start (or a
// later commit in its journal's folder) finds the folder again and settles the set as it would
// have. Taken for placed or gone, its files would stay half written on the disk for good. Out of
// reach is a folder that is not there (a removable disk taken out, a share not mounted), and one
// that is there but holds none of the set's files that lie in it, no target, no temporary, no old
// copy (the disk's mount point, or an empty folder made in its place, with the disk out); except
// for a set being undone whose files there were all new, which holds none of them once undone.
// Inside the data root no folder is out of reach. When none of its files lies in the data root,
// waitsFor names that folder: the set holds none of the user's own files, which are whole
// meanwhile.
struct PendingSet {
    QString folder;
    QString cause;   // in the program's words (causeText)
    QString advice;  // what to do, for a cause that is not the disk's nor a folder's rights; else empty
    QString waitsFor;  // the folder out of reach outside the data root the set waits for (see above); else empty
};
QList<PendingSet> pendingSets();
// Forgets them, and the files they keep from the sweep of leftovers, as a new start of the
// program does (tests run several starts in one process).
void forgetPendingSetsForTests();

// Called just before and just after a settled set's journal and second names are removed (a test
// that kills the program there sees the moments around a records' transaction); nullptr: nothing.
using StepFunction = void (*)();
void setFinishStepForTests(StepFunction step);
// The removal of a settled set's journal and files (::unlink unless a test put in one that fails;
// nullptr puts ::unlink back).
using RemoveFunction = int (*)(const char* path);
void setRemoveForTests(RemoveFunction remove);

}  // namespace Files

// For the pieces of the file layer above this one; the rest of the program uses what lies in
// namespace Files.
namespace Files::detail {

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
// Whether path is a temporary or old file of a set that a start found and left pending for the
// next start: no leftover while that set is pending.
bool heldForNextStart(const QString& path);

}  // namespace Files::detail
