#include "platform/DiskSpace.h"

#include <QDir>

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
    return QStringLiteral("存放“%1”的磁盘已满，%2。\r请腾出磁盘空间后再试。")
        .arg(QDir::toNativeSeparators(QDir::cleanPath(folder)), outcome);
}

}  // namespace DiskSpace
