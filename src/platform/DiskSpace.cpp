#include "platform/DiskSpace.h"

#include <QDir>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

namespace DiskSpace {
namespace {

constexpr int kSqliteFull = 13;  // SQLITE_FULL
// SQLite's words for SQLITE_FULL, which the driver passes on as the error's text.
const QLatin1String kSqliteFullText("database or disk is full");

QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

const QString kLinkOutWords = QStringLiteral("”是指向其所在文件夹之外的链接，程序不经由它写入文件");

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

// The refusal's opening words: "“link”是指向其所在文件夹之外的链接，程序不经由它写入文件".
QString linkOutLead(const QString& link)
{
    return QStringLiteral("“%1").arg(QDir::toNativeSeparators(link)) + kLinkOutWords;
}

// The link a refusal of the files module names; empty when the text is none.
QString refusedLink(const QString& error)
{
    static const QRegularExpression named(QStringLiteral("“([^“”]+)") + kLinkOutWords);
    const auto m = named.match(error);
    return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

bool isFullErrno(int code)
{
    return code == ENOSPC || code == EDQUOT;
}

bool isFullSqlite(int code)
{
    return code > 0 && (code & 0xff) == kSqliteFull;
}

bool isFullText(const QString& error)
{
    return error.contains(systemText(ENOSPC)) || error.contains(systemText(EDQUOT)) || error.contains(kSqliteFullText);
}

bool isFull(const Db::Error& error)
{
    return isFullSqlite(error.number) || isFullText(error.description);
}

QString fullText(const QString& folder, const QString& outcome)
{
    return failureText(folder, Cause::Full, outcome);
}

Cause causeOfErrno(int code)
{
    if (isFullErrno(code))
        return Cause::Full;
    if (code == EACCES || code == EPERM)
        return Cause::Denied;
    if (code == EROFS)
        return Cause::ReadOnly;
    return Cause::Other;
}

Cause causeOf(const QString& error)
{
    if (!refusedLink(error).isEmpty())
        return Cause::LinkOut;
    if (isFullText(error))
        return Cause::Full;
    for (const int code : {EACCES, EPERM, EROFS})
        if (error.contains(systemText(code)))
            return causeOfErrno(code);
    return Cause::Other;
}

QString failureText(const QString& place, Cause cause, const QString& outcome, const QString& link)
{
    switch (cause) {
    case Cause::Full:
        return QStringLiteral("存放“%1”的磁盘已满，%2。\r请腾出磁盘空间后再试。").arg(shown(place), outcome);
    case Cause::Denied:
        return QStringLiteral("没有写入“%1”的权限，%2。\r请检查该文件夹及其中文件的权限后再试。")
            .arg(shown(place), outcome);
    case Cause::ReadOnly:
        return QStringLiteral("“%1”在只读的磁盘上，%2。\r请换一个可以写入的位置后再试。").arg(shown(place), outcome);
    case Cause::LinkOut:
        return linkOutLead(link.isEmpty() ? place : link) + QStringLiteral("，%1。\r请删除该链接后再试。").arg(outcome);
    case Cause::Other:
        break;
    }
    return QStringLiteral("无法写入“%1”，%2。\r请检查该位置是否存在、能否写入后再试。").arg(shown(place), outcome);
}

QString failureText(const QString& place, const QString& error, const QString& outcome)
{
    return failureText(place, causeOf(error), outcome, refusedLink(error));
}

QString linkOutText(const QString& link)
{
    return linkOutLead(link) + QStringLiteral("。请删除该链接后重试。");
}

}  // namespace DiskSpace
