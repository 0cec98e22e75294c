#pragma once
// Part of the file layer (platform/Files.h is its entry point and gives the order of its pieces):
// the sweep of leftovers. The temporaries that a copy of the program that is gone left behind
// (their names and owners are FileNames.h's rules) are removed once the sets it left half replaced
// in the folder are settled (PendingSets.h), so that nothing such a set still needs is taken for
// a leftover. The start-up sweeps the folders of the data root; a commit sweeps a folder it
// stages files in.
#include <QString>

namespace Files {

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
