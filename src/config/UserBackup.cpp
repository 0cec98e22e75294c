#include "config/UserBackup.h"

#include "platform/Files.h"

#include "core/modGeneral.h"
#include "maintenance/BackupNaming.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cstdio>

namespace UserBackup {
namespace {

bool copyInto(const QString& source, const QString& target, QString* error)
{
    const QString temp = target + QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::Id128);
    if (!QFileInfo(source).isFile() || !QFile::copy(source, temp)) {
        if (error)
            *error = QStringLiteral("无法复制 ") + source;
        QFile::remove(temp);
        return false;
    }
    QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        if (error)
            *error = QStringLiteral("无法写入 ") + target;
        QFile::remove(temp);
        return false;
    }
    return true;
}

}  // namespace

QString Stamp()
{
    return modBackup::BackupStamp(Clock::now());
}

bool CopyUserFiles(QString* error)
{
    using namespace modGeneral;
    QString folder = Paths::findCaseInsensitive(Paths::join(UserFolder, QStringLiteral("Backup")));
    if (!QFileInfo(folder).isDir() && !Files::makePrivateFolder(folder)) {
        if (error)
            *error = QStringLiteral("无法创建 ") + folder;
        return false;
    }
    const QString stamp = Stamp();
    const QString database = Paths::join(folder, QStringLiteral("file.") + stamp);
    if (!copyInto(DatabasePath(), database, error))
        return false;
    if (!copyInto(SettingsPath(), Paths::join(folder, modBackup::SettingsCopyName(QFileInfo(database).fileName())), error)) {
        QFile::remove(database);
        return false;
    }
    return true;
}

}  // namespace UserBackup
