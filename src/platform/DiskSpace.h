#pragma once
// A write refused because the disk is full, told apart from other failures in one place, and
// the one message that tells the clerk which disk it is. SQLite, the files module and Qt's file
// classes each report a full disk in their own way; every route that writes a user's data asks
// here, so the clerk never reads a library's English or a cause that is not the real one.
#include "platform/Database.h"

#include <QString>

namespace DiskSpace {

// The errno values of a full disk: no space left, or the user's quota used up.
bool isFullErrno(int code);
// SQLite's result code of a full disk (a primary or an extended code).
bool isFullSqlite(int code);
// An error text that holds the system's own words for a full disk (the files module's errors
// are "<path>：<cause>", a Qt file's errorString() is the cause) or SQLite's.
bool isFullText(const QString& error);
// A database error whose cause is a full disk.
bool isFull(const Db::Error& error);

// "存放“folder”的磁盘已满，<outcome>。\r请腾出磁盘空间后再试。" — outcome says what was (not) done,
// for instance "记录未保存，数据库未做任何更改".
QString fullText(const QString& folder, const QString& outcome);

// Why a write failed, in the terms the clerk can act on.
enum class Cause { Full, Denied, ReadOnly, LinkOut, Other };
Cause causeOfErrno(int code);
// The cause an error text names: the system's words for an errno (the files module's errors are
// "<path>：<cause>"), SQLite's for a full disk, or the files module's refusal of a link.
Cause causeOf(const QString& error);

// The message that says where a write failed, why, and what was (not) done, in the program's
// words only (the system's English never reaches the clerk):
//   Full      存放“place”的磁盘已满，<outcome>。…
//   Denied    没有写入“place”的权限，<outcome>。…
//   ReadOnly  “place”在只读的磁盘上，<outcome>。…
//   LinkOut   “link”是指向其所在文件夹之外的链接，程序不经由它写入文件，<outcome>。…
//   Other     无法写入“place”，<outcome>。…
// place is the folder written to (or the file, where the file itself refused).
QString failureText(const QString& place, Cause cause, const QString& outcome, const QString& link = QString());
// The same for an error text of the files module, a Qt file or SQLite: its cause, and for a
// refused link the link it names.
QString failureText(const QString& place, const QString& error, const QString& outcome);

// The files module's refusal of a link that leads out of its folder; it names the link.
QString linkOutText(const QString& link);

}  // namespace DiskSpace
