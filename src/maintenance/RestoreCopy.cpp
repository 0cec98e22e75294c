#include "maintenance/RestoreCopy.h"

#include "core/modGeneral.h"
#include "platform/Database.h"
#include "platform/DiskSpace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace modRestore {
namespace {

// The file format's write and read version bytes are 2 for a database in write-ahead mode.
bool inWriteAheadMode(const QString& path)
{
    QByteArray header;
    return Db::readHead(path, 20, &header) && header.size() == 20 && header[18] == 2 && header[19] == 2;
}

// Why staging a copy failed: the copy could not be read (what reading says), or its place beside
// the user's files could not be written (which folder, which cause).
QString restoreStagingText(const QString& error, const QString& unreadable)
{
    if (Files::lastFailure().reading)
        return unreadable + QStringLiteral("\r") + error;
    return Files::lastFailureText(kNotRestored);
}

}  // namespace

CopyCheck CheckCopy(const QString& path, Db::Error* unreadable)
{
    const QString name = QStringLiteral("lk-restore-check-") + QUuid::createUuid().toString(QUuid::Id128);
    CopyCheck result = CopyCheck::Unknown;
    Db::Error error;
    if (Db::open(name, path, false, &error)) {
        const QSqlDatabase db = Db::connection(name);
        const bool rollbackMode = Db::scalar(db, QStringLiteral("PRAGMA journal_mode = DELETE"), {}, &error)
                                      .toString()
                                      .compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0;
        if (rollbackMode && Db::checkPages(db, true, &error) && modGeneral::HasRecordTables(db, nullptr, &error)) {
            const QVariant triggers =
                Db::scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), {}, &error);
            // A record table without rowids would give every new record the number 0.
            const QVariant withoutRowid =
                error.isSet() ? QVariant()
                              : Db::scalar(db,
                                           QStringLiteral("SELECT count(*) FROM pragma_table_list WHERE wr <> 0 AND "
                                                          "lower(name) IN ('infile', 'outfile', 'drawing')"),
                                           {}, &error);
            // What could not be read is told below, never taken for a trigger or a table without rowids.
            if (error.isSet())
                result = CopyCheck::Unknown;
            else if (!triggers.isValid() || triggers.toInt() != 0)
                result = CopyCheck::HasTriggers;
            else if (!withoutRowid.isValid() || withoutRowid.toInt() != 0)
                result = CopyCheck::WithoutRowid;
            else
                result = CopyCheck::Usable;
        }
    }
    Db::close(name);
    // A check that the disk stopped (a damaged file is a file of unknown format).
    if (result == CopyCheck::Unknown && error.isSet() && !error.damaged &&
        DiskSpace::causeOf(error, path) != DiskSpace::Cause::Other) {
        result = CopyCheck::Unreadable;
        if (unreadable)
            *unreadable = error;
    }
    return result;
}

bool StagePair(Files::Commit& pair, const QString& copy, const QString& database, const QString& settingsCopy,
               const QString& settings, QString* message)
{
    QString error;
    if (!pair.stageCopy(copy, database, &error)) {
        *message = restoreStagingText(error, QStringLiteral("无法读取所选备份文件，数据库未恢复！"));
        return false;
    }
    // The copy is checked where it will live: beside file.dat, unmasked, as a whole database.
    const QString staged = pair.staged(QFileInfo(database).absoluteFilePath());
    if (modGeneral::IsMaskedDatabaseFile(staged))
        modGeneral::UnmaskDatabaseHeader(staged);
    // A copy in write-ahead mode keeps its latest records in the log beside it: the log goes
    // beside the staged copy, where the check below writes its records into the file.
    const QString log = copy + QStringLiteral("-wal");
    const bool withLog = inWriteAheadMode(staged) && QFileInfo(log).isFile();
    if (withLog && !Files::copyToNew(log, staged + QStringLiteral("-wal"), &error)) {
        QFile::remove(staged + QStringLiteral("-wal"));
        *message = restoreStagingText(
            error,
            QStringLiteral("无法读取所选备份文件的日志文件“%1”，数据库未恢复！").arg(QDir::toNativeSeparators(log)));
        return false;
    }
    Db::Error unreadable;
    const CopyCheck check = CheckCopy(staged, &unreadable);
    if (withLog) {
        QFile::remove(staged + QStringLiteral("-wal"));
        QFile::remove(staged + QStringLiteral("-shm"));
    }
    switch (check) {
    case CopyCheck::Usable:
        break;
    case CopyCheck::HasTriggers:
        *message = QStringLiteral("所选备份数据库含有触发器，不能作为数据库恢复！");
        return false;
    case CopyCheck::WithoutRowid:
        *message = QStringLiteral("所选备份数据库的记录表没有行号（WITHOUT ROWID），不能作为数据库恢复！");
        return false;
    case CopyCheck::Unknown:
        *message = QStringLiteral("未知文件格式，无法作为数据库恢复！");
        return false;
    case CopyCheck::Unreadable:
        *message = DiskSpace::failureText(QFileInfo(staged).absolutePath(), DiskSpace::causeOf(unreadable, staged),
                                          kNotRestored);
        return false;
    }
    if (!settingsCopy.isEmpty() && !pair.stageCopy(settingsCopy, settings, &error)) {
        *message = restoreStagingText(error, QStringLiteral("无法读取所选备份的配置文件，数据库未恢复！"));
        return false;
    }
    return true;
}

}  // namespace modRestore
