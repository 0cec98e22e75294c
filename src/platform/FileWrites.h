#pragma once
// Part of the file layer (platform/Files.h is its entry point and gives the order of its pieces):
// the checked writes of one file. Each is made of the raw steps of FileSteps.h and, before it
// writes, refuses what its comment below names: a link out of its folder on the way
// (FileBounds.h), a file of a set left half replaced (PendingSets.h), a file another program left
// that is no ordinary one. Any caller may use them; a failure is told by FileFailure.h.
#include <QByteArray>
#include <QString>

#include <functional>
#include <limits>

namespace Files {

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

}  // namespace Files
