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

}  // namespace DiskSpace
