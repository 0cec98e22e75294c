#include "maintenance/BackupNaming.h"

#include "platform/Paths.h"

#include <QFileInfo>

namespace modBackup {

QString BackupStamp(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("yyMMddHHmm"));
}

QString FolderOf(const QString& path)
{
    const QString p = Paths::normalize(path);
    return p.left(p.lastIndexOf(u'/') + 1);
}

QString ExtensionOf(const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.mid(dot + 1);
}

QString SettingsCopyName(const QString& databaseCopyName)
{
    return QStringLiteral("kd.") + ExtensionOf(databaseCopyName);
}

QString StampText(const QString& extension)
{
    auto part = [&extension](int from) { return extension.mid(from, 2); };
    return QStringLiteral("备份文件创建于  20") + part(0) + QStringLiteral("年") + part(2) + QStringLiteral("月") +
           part(4) + QStringLiteral("日") + part(6) + QStringLiteral("时") + part(8) + QStringLiteral("分");
}

}  // namespace modBackup
