#include "config/UserBackup.h"

#include "core/modGeneral.h"
#include "maintenance/BackupNaming.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace UserBackup {
QString Stamp()
{
    return modBackup::BackupStamp(Clock::now());
}

bool CopyUserFiles(QString* error)
{
    using namespace modGeneral;
    const QString notDone = QStringLiteral("备份未完成");
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (const QString refusal = PendingRefusalText(notDone); !refusal.isEmpty())
        return fail(refusal);
    QString folder = Paths::findCaseInsensitive(Paths::join(UserFolder, QStringLiteral("Backup")));
    if (!QFileInfo(folder).isDir() && !Files::makePrivateFolder(folder))
        return fail(Files::lastFailureText(notDone));
    const QString stamp = Stamp();
    const QString database = Paths::join(folder, QStringLiteral("file.") + stamp);
    const QString settings = Paths::join(folder, modBackup::SettingsCopyName(QFileInfo(database).fileName()));
    // Both copies appear together or not at all, also after a kill and the next start.
    Files::Commit pair(UserFolder);
    QString reason;
    for (const auto& [from, to] : {std::pair{DatabasePath(), database}, std::pair{SettingsPath(), settings}}) {
        if (!QFileInfo(from).isFile())
            return fail(QStringLiteral("找不到“%1”，%2。").arg(QDir::toNativeSeparators(from), notDone));
        if (!pair.stageCopy(from, to, &reason))
            return fail(Files::lastFailureText(notDone));
    }
    if (!pair.commit(&reason))
        return fail(pair.pending() ? modBackup::BackupPendingText(reason) : Files::lastFailureText(notDone));
    return true;
}

}  // namespace UserBackup
