#include "config/UserBackup.h"

#include "core/modGeneral.h"
#include "maintenance/BackupNaming.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Paths.h"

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
    if (const QString refusal = PendingRefusalText(QStringLiteral("备份未完成")); !refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return false;
    }
    QString folder = Paths::findCaseInsensitive(Paths::join(UserFolder, QStringLiteral("Backup")));
    if (!QFileInfo(folder).isDir() && !Files::makePrivateFolder(folder)) {
        if (error)
            *error = QStringLiteral("无法创建 ") + folder;
        return false;
    }
    const QString stamp = Stamp();
    const QString database = Paths::join(folder, QStringLiteral("file.") + stamp);
    const QString settings = Paths::join(folder, modBackup::SettingsCopyName(QFileInfo(database).fileName()));
    // Both copies appear together or not at all, also after a kill and the next start.
    Files::Commit pair(UserFolder);
    QString reason;
    for (const auto& [from, to] : {std::pair{DatabasePath(), database}, std::pair{SettingsPath(), settings}}) {
        if (!QFileInfo(from).isFile() || !pair.stageCopy(from, to, &reason)) {
            if (error)
                *error = QStringLiteral("无法复制 ") + from + (reason.isEmpty() ? QString() : u'\n' + reason);
            return false;
        }
    }
    if (!pair.commit(&reason)) {
        if (error)
            *error = QStringLiteral("无法写入 ") + folder + u'\n' + reason +
                     (pair.pending() ? QStringLiteral("\n程序下次启动时将完成或撤销这次备份。") : QString());
        return false;
    }
    return true;
}

}  // namespace UserBackup
