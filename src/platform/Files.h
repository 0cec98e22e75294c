#pragma once
// Files the program writes in steps. Each is first written under a temporary name beside its
// target and then renamed into place, so a crash never leaves a half-written file where the
// program looks for a whole one. Every temporary has the one form "<target>.part-<pid>-<32 hex
// digits>": the process id names the copy of the program that owns it, so leftovers of a copy
// that died are told apart from files a running copy is still writing.
// Files the program creates are private (0600), folders that hold user data too (0700).
#include <QByteArray>
#include <QString>

namespace Files {

// A new temporary name beside target, owned by this process.
QString temporarySibling(const QString& target);

// Writes bytes atomically. A new file gets mode 0600, an existing one keeps its mode; an
// existing file that cannot be written is left alone (false).
bool writeAtomically(const QString& path, const QByteArray& bytes);

// Copies from into the new file to (mode 0600), which must not exist yet: an existing file,
// or a link, is never overwritten. The copy appears complete or not at all.
bool copyToNew(const QString& from, const QString& to, QString* error = nullptr);
// Copies from over to (mode 0600): the copy is written beside to and renamed into place. False,
// with nothing changed at to, when the copy or the rename fails.
bool copyAtomically(const QString& from, const QString& to, QString* error = nullptr);
// Renames from over to in one step (the old to is replaced).
bool replace(const QString& from, const QString& to);

// Creates the folder and any missing parent with mode 0700; an existing folder keeps its mode.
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
// process is gone are removed.
int removeStaleTemporaries(const QString& folder);

}  // namespace Files
