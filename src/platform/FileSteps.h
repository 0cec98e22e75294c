#pragma once
// Part of the file layer (platform/Files.h is its entry point and gives the order of its pieces):
// the raw durable steps that every write of the layer is made of, and the single-file steps that
// need no more. A write goes through a temporary beside its target that is flushed to the disk
// before the rename; the folder is flushed after it. These steps know neither the commit journal
// nor the sets left half replaced: the checked writes of FileWrites.h and the Commit add that. Any
// caller may use the public ones; a failure is told by FileFailure.h.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <limits>
#include <sys/types.h>

class QCryptographicHash;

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

// Reads the whole file at path into bytes. False, with error and lastFailure() saying why (a read
// failure names the file), when it could not be opened or a read failed or came short of the size
// the file had when it was opened: bytes is then empty, never a part of the file taken as all of
// it. A file that is not there is a failure too (ENOENT); a caller to whom that means "empty"
// asks first. Every file whose content the program rewrites, or that decides what it writes or
// removes, is read here (scripts/check_reads.sh holds src/ to it).
bool readWhole(const QString& path, QByteArray* bytes, QString* error = nullptr);
// The same, up to limit bytes: a longer file gives its first limit bytes.
bool readHead(const QString& path, qint64 limit, QByteArray* bytes, QString* error = nullptr);

// The read that readWhole and readHead go through (::read unless a test put in one that fails, to
// stand for a disk with bad sectors; nullptr puts ::read back).
using ReadFunction = ssize_t (*)(int fd, void* buffer, size_t size);
void setReadForTests(ReadFunction read);

// The rename every step of the file layer goes through (::rename unless a test put in one that
// fails; nullptr puts ::rename back).
using RenameFunction = int (*)(const char* from, const char* to);
void setRenameForTests(RenameFunction rename);

}  // namespace Files

// For the pieces of the file layer above this one; the rest of the program uses what lies in
// namespace Files.
namespace Files::detail {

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
// target stands as it was and no temporary is left. It asks nothing of target: the checked
// writes (FileWrites.h) ask first whether it may be written now.
bool replaceWith(const QString& target, const Fill& fill, QString* error);

}  // namespace Files::detail
