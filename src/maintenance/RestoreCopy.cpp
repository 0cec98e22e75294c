#include "maintenance/RestoreCopy.h"

#include "core/modGeneral.h"
#include "platform/Database.h"

#include <QFileInfo>
#include <QUuid>

namespace modRestore {

CopyCheck CheckCopy(const QString& path)
{
    const QString name = QStringLiteral("lk-restore-check-") + QUuid::createUuid().toString(QUuid::Id128);
    CopyCheck result = CopyCheck::Unknown;
    if (Db::open(name, path, false)) {
        const QSqlDatabase db = Db::connection(name);
        const bool rollbackMode = Db::scalar(db, QStringLiteral("PRAGMA journal_mode = DELETE"))
                                      .toString()
                                      .compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0;
        if (rollbackMode && Db::scalar(db, QStringLiteral("PRAGMA integrity_check")).toString() == QLatin1String("ok") &&
            modGeneral::HasRecordTables(db)) {
            const QVariant triggers =
                Db::scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"));
            result = triggers.isValid() && triggers.toInt() == 0 ? CopyCheck::Usable : CopyCheck::HasTriggers;
        }
    }
    Db::close(name);
    return result;
}

bool StagePair(Files::Commit& pair, const QString& copy, const QString& database, const QString& settingsCopy,
               const QString& settings, QString* message)
{
    QString error;
    if (!pair.stageCopy(copy, database, &error)) {
        *message = QStringLiteral("无法读取所选备份文件，数据库未恢复！\r") + error;
        return false;
    }
    // The copy is checked where it will live: beside file.dat, unmasked, as a whole database.
    const QString staged = pair.staged(QFileInfo(database).absoluteFilePath());
    if (modGeneral::IsMaskedDatabaseFile(staged))
        modGeneral::UnmaskDatabaseHeader(staged);
    switch (CheckCopy(staged)) {
    case CopyCheck::Usable:
        break;
    case CopyCheck::HasTriggers:
        *message = QStringLiteral("所选备份数据库含有触发器，不能作为数据库恢复！");
        return false;
    case CopyCheck::Unknown:
        *message = QStringLiteral("未知文件格式，无法作为数据库恢复！");
        return false;
    }
    if (!settingsCopy.isEmpty() && !pair.stageCopy(settingsCopy, settings, &error)) {
        *message = QStringLiteral("无法读取所选备份的配置文件，数据库未恢复！\r") + error;
        return false;
    }
    return true;
}

}  // namespace modRestore
