#pragma once
// Part of the file layer (platform/Files.h is its entry point): durable writes of one file and the
// other single-file steps. A write goes through a temporary beside its target that is flushed to
// the disk before the rename; the folder is flushed after it. Any caller may use them; a failure
// is told by FileFailure.h.
#include <QByteArray>
#include <QString>

#include <functional>
#include <limits>

namespace Files {

// Whether the file at path may be replaced: true when there is none or it could be written
// (false, error and lastFailure() say why, for a file its owner made read-only).
bool mayReplace(const QString& path, QString* error = nullptr);
// Whether the file at path can be read: true when there is none or it could be opened for reading
// (false, error and lastFailure() say why).
bool mayRead(const QString& path, QString* error = nullptr);

// Writes all of size bytes at data to the open file fd, going on after an interrupted or partial
// write; false, with errno saying why, when a write failed.
bool writeAll(int fd, const char* data, qint64 size);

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
// Replaces path as copyAtomically does, with what fill writes into the open temporary it is
// given. When fill returns false nothing changes at path: errno then names the cause for the
// temporary, or is 0 when fill has told its own cause (false, with error left as it was).
bool replaceBy(const QString& path, const std::function<bool(int fd)>& fill, QString* error = nullptr);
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

// Creates the folder and any missing parent with mode 0700; an existing folder keeps its mode.
// False, with lastFailure() saying why, when it cannot be made (a link that leads nowhere in its
// place is named as the link it is).
bool makePrivateFolder(const QString& path);
// Sets an existing folder to 0700; false when it is no folder or cannot be changed.
bool makeFolderPrivate(const QString& path);

// The rename every step of this module goes through (::rename unless a test put in one that
// fails; nullptr puts ::rename back).
using RenameFunction = int (*)(const char* from, const char* to);
void setRenameForTests(RenameFunction rename);

}  // namespace Files
