#pragma once
// The leftovers of the program's stepwise writes: taken away at every start. (A change of the user
// store settles only the sets that hold the store, under its lock: UserStoreHold.)

namespace modGeneral {

// Removes the program's leftover temporaries that no running copy owns from the folders it
// writes in steps: the data root, the user store's folder, UserFolder and its Backup and
// Template folders. Replacements of several files that a copy of the program left half done
// (Files::Commit) are finished first, those of every user's folder too. Returns how many
// temporaries it removed.
int RemoveStaleTemporaries();

}  // namespace modGeneral
