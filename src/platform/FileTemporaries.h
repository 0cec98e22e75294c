#pragma once
// Part of the file layer (platform/Files.h is its entry point): the temporaries. Every temporary
// has the one form "<target>.part-<pid>-<32 hex digits>": the process id names the copy of the
// program that owns it, so leftovers of a copy that died are told apart from files a running copy
// is still writing. The start-up removes the leftovers; a commit removes them from a folder it
// stages files in.
#include <QString>

namespace Files {

// A new temporary name beside target, owned by this process.
QString temporarySibling(const QString& target);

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

}  // namespace Files
