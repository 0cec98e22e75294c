#pragma once
// Why a write failed, told from the failure itself in one place, and the one message that tells
// the clerk where and why. SQLite and the file layer each report a failed write in their own
// way (a result code, an errno); every route that writes a user's data asks here, so the clerk
// never reads a library's English or a cause that is not the real one. The cause is read from
// the code, never from an error's text: a folder may well be named like a system's message.
#include "platform/DatabaseError.h"

#include <QString>

namespace DiskSpace {

// Why a write failed, in the terms the clerk can act on. Folder and Link: what stands at a file's
// place and cannot be used as the file (the file layer tells them from what it finds there; no
// errno alone names them).
enum class Cause { Full, Denied, ReadOnly, DiskError, LinkOut, Folder, Link, Other };
// The cause an errno names: no space left or the quota used up, no permission, a read-only file
// system, an input/output error of the disk.
Cause causeOfErrno(int code);
// The cause of a database error met on the database file at path: the errno of a file step that
// failed, or SQLite's result code, which says a
// full disk, a disk that failed to read or write, or a file or folder it may not write; the file
// system holding path tells a read-only disk from a missing permission, and for a file SQLite
// could not open, a file created in its folder for a moment tells why. Other for an error that is
// none of these (a constraint, a damaged file).
Cause causeOf(const Db::Error& error, const QString& path);
// Whether the file system that holds path is mounted read-only.
bool onReadOnlyDisk(const QString& path);
// What a folder says to a writer: creates the file at path exclusively (an existing file of that
// name is never touched) and removes it again. 0 when it could, else the errno (EEXIST: the name
// is taken).
int probeWrite(const QString& path);

// The cause alone, naming the place, in the program's words only (the system's English never
// reaches the clerk):
//   Full       存放“place”的磁盘已满
//   Denied     没有写入“place”的权限 (reading: 没有读取“place”的权限)
//   ReadOnly   “place”在只读的磁盘上
//   DiskError  读写“place”时磁盘出错
//   LinkOut    “link”是指向其所在文件夹之外的链接，程序不经由它写入文件
//   Folder     “place”的位置上是一个文件夹
//   Link       “place”的位置上是一个链接，程序不经由链接读写它
//   Other      无法写入“place” (reading: 无法读取“place”)
// place is the folder written to (or the file, where the file itself refused).
QString causeText(const QString& place, Cause cause, const QString& link = QString(), bool reading = false);
// What the clerk can do about it: "请腾出磁盘空间后再试。" and so on; for a read (reading) that
// failed for a cause that is none of the named ones, what to check for reading it.
QString advice(Cause cause, bool reading = false);
// The message that says where a write failed, why, and what was (not) done:
// "<cause>，<outcome>。\r<advice>" — outcome, for instance "记录未保存，数据库保持不变".
QString failureText(const QString& place, Cause cause, const QString& outcome, const QString& link = QString());

// The file layer's refusal of a link that leads out of its folder; it names the link.
QString linkOutText(const QString& link);

}  // namespace DiskSpace
