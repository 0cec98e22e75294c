/*
 * Copies the database and the settings file into the user folder's Backup folder as one pair that
 * a single commit places, both named with one stamp. The database is copied as a reader takes it
 * into a temporary the pair reserves, the settings copy is staged next, and only then is the pair
 * committed; every failure returns early with its message.
 */
#include "config/UserBackup.h"

#include "core/modGeneral.h"
#include "maintenance/BackupNaming.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace UserBackup {
QString Stamp()
{
    return modBackup::BackupStamp(Clock::now());
}

Copy CopyUserFiles(QString* error)
{
    using namespace modGeneral;
    const QString notDone = QStringLiteral("备份未完成");
    // Stores the message only when the caller asked for one, and passes the outcome through.
    const auto fail = [&](Copy outcome, const QString& text) {
        if (error)
            *error = text;
        return outcome;
    };
    if (const QString refusal = PendingRefusalText(notDone); !refusal.isEmpty())
        return fail(Copy::NotWritten, refusal);
    QString folder = Paths::findCaseInsensitive(Paths::join(UserFolder, QStringLiteral("Backup")));
    if (!QFileInfo(folder).isDir() && !Files::makePrivateFolder(folder))
        return fail(Copy::NotWritten, Files::lastFailureText(notDone));
    // Taken once, so both copy names carry the same stamp even if the minute turns between them.
    const QString stamp = Stamp();
    const QString database = Paths::join(folder, QStringLiteral("file.") + stamp);
    const QString settings = Paths::join(folder, modBackup::SettingsCopyName(QFileInfo(database).fileName()));
    const QString source = DatabasePath();
    // Both sources are checked before the pair reserves anything, so a missing file stops the
    // backup before any temporary is staged.
    for (const QString& from : {source, SettingsPath()})
        if (!QFileInfo(from).isFile())
            return fail(Copy::NotWritten, QStringLiteral("找不到“%1”，%2。").arg(QDir::toNativeSeparators(from), notDone));
    // Both copies appear together or not at all, also after a kill and the next start.
    Files::Commit pair(UserFolder);
    QString reason;
    const QString staged = pair.reserve(database, &reason);
    if (staged.isEmpty())
        return fail(Copy::NotWritten, Files::lastFailureText(notDone));
    // The database as a reader takes it, into the pair's own temporary.
    Db::Error copyError;
    switch (CopyDatabaseOver(source, staged, &copyError)) {
    case DatabaseCopy::Made:
        break;
    case DatabaseCopy::Unreadable:
        return fail(Copy::DatabaseUnreadable,
                    DatabaseFailureText(source, copyError, notDone + QStringLiteral("，未做任何更改"), false));
    case DatabaseCopy::Unwritten:
        return fail(Copy::NotWritten, Files::lastFailureText(notDone));
    }
    if (!pair.stageCopy(SettingsPath(), settings, &reason))
        return fail(Copy::NotWritten, Files::lastFailureText(notDone));
    if (!pair.commit(&reason))
        return fail(Copy::NotWritten,
                    pair.pending() ? modBackup::BackupPendingText(reason) : Files::lastFailureText(notDone));
    return Copy::Made;
}

}  // namespace UserBackup
