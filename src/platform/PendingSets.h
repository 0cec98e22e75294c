#pragma once
// Part of the file layer (platform/Files.h is its entry point): the sets of files that a crash or
// a failed rename left half replaced (see Commit.h), settled at a start, and told to the clerk
// until they are. The program's start-up and its core call these; the settling itself is internal
// to the layer (FilesInternal.h).
#include "platform/FileFailure.h"

#include <QList>
#include <QString>

namespace Files {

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
// Forgets them, as a new start of the program does (tests run several starts in one process).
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
