/*
 * Builds and reads the names of backup copies: BackupStamp writes a moment as the ten-digit
 * extension, CreatedAt parses that extension back, and StampText turns the result into the text
 * shown to the clerk.
 */
#include "maintenance/BackupNaming.h"

#include "platform/Paths.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace modBackup {

QString BackupStamp(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("yyMMddHHmm"));
}

QString FolderOf(const QString& path)
{
    const QString p = Paths::normalize(path);
    // Without a separator lastIndexOf gives -1, so left(0) is empty; otherwise the slash is kept,
    // so "a/b/file.x" gives "a/b/".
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

QDateTime CreatedAt(const QString& path)
{
    static const QRegularExpression stamped(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2})(\\d{2})(\\d{2})(_\\d+)?$"));
    const QRegularExpressionMatch m = stamped.match(ExtensionOf(path));
    if (m.hasMatch()) {
        auto part = [&m](int n) { return m.captured(n).toInt(); };
        // The two-digit year is read as 20yy; a part out of range, such as month 13, makes the
        // date invalid and falls back to the modification time.
        const QDate date(2000 + part(1), part(2), part(3));
        const QTime time(part(4), part(5));
        if (date.isValid() && time.isValid())
            return QDateTime(date, time);
    }
    return QFileInfo(path).lastModified();
}

QString StampText(const QString& path)
{
    return QStringLiteral("备份文件创建于  ") + CreatedAt(path).toString(QStringLiteral("yyyy年MM月dd日HH时mm分"));
}

}  // namespace modBackup
