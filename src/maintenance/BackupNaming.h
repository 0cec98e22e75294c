#pragma once
// Names of the backup copies: a database copy is "file." followed by a ten-digit stamp
// yymmddhhmm of the moment it was made, its settings copy "kd." with the same extension.
#include <QDateTime>
#include <QString>

namespace modBackup {

// yymmddhhmm: two digits each of year, month, day, hour (24-hour clock) and minute.
QString BackupStamp(const QDateTime& moment);
// The folder part of a copy's path, up to and including its last separator (a backslash
// counts as one); empty when it has none.
QString FolderOf(const QString& path);
// The characters after the last "." of a file name (the whole name when it has none).
QString ExtensionOf(const QString& fileName);
// "kd." + the extension of the database copy's name: the settings copy that belongs to it.
QString SettingsCopyName(const QString& databaseCopyName);
// When the copy at path was made: the stamp its name holds when the name has the program's
// pattern (the stamp, perhaps followed by "_n" for a second copy of one minute), else the file's
// own modification time (a copy named otherwise, or a stamp that is no moment).
QDateTime CreatedAt(const QString& path);
// "备份文件创建于  yyyy年mm月dd日hh时mm分" of CreatedAt(path).
QString StampText(const QString& path);

// The message's lead for a pair of copies left half written, which the next start finishes or undoes.
inline const QString kBackupPending = QStringLiteral("数据库备份未能完成：备份文件与配置文件备份尚未全部写入。"
                                                     "程序下次启动时将完成或撤销这次备份。");
// That message with why the pair could not be finished now (cause: the file layer's words).
inline QString BackupPendingText(const QString& cause)
{
    return kBackupPending + QStringLiteral("\r原因：") + cause;
}

}  // namespace modBackup
