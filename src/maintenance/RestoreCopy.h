#pragma once
// A backup copy staged as the new file.dat (and its settings copy as the new kd.ini) of one
// Files::Commit, so that the pair is placed together: the restore window's file step, without
// the window.
#include "platform/Database.h"
#include "platform/Files.h"

#include <QString>

namespace modRestore {

enum class CopyCheck { Usable, Unknown, HasTriggers, WithoutRowid, Unreadable };
// The copy at path checked as a register database: integrity, the record tables with the
// program's columns and rowids (new records are numbered by them), no triggers (a trigger would
// run its own statements on the clerk's records). A copy in write-ahead mode is turned into the
// rollback-journal mode file.dat uses on the way, its log's records written into it, so path
// must be the program's own private copy. Unreadable, with unreadable (when given) saying why,
// when the disk failed to read it: a copy that could not be read is never taken for a file of an
// unknown format.
CopyCheck CheckCopy(const QString& path, Db::Error* unreadable = nullptr);

// What a restore stopped before anything was replaced leaves: "数据库未恢复，原数据库保持不变".
inline const QString kNotRestored = QStringLiteral("数据库未恢复，原数据库保持不变");

// Stages copy (unmasked and checked) for database and, when settingsCopy is not empty, the
// settings copy for settings. A copy in write-ahead mode is taken with the records of the log
// ("-wal") beside it; the copy and its log are only read. False with the message for the user
// when the copy is refused or cannot be read; nothing is placed before pair.commit().
bool StagePair(Files::Commit& pair, const QString& copy, const QString& database, const QString& settingsCopy,
               const QString& settings, QString* message);

}  // namespace modRestore
