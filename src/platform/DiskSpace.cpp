#include "platform/DiskSpace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace DiskSpace {
namespace {

// SQLite's primary result codes that say something about the disk.
constexpr int kSqlitePerm = 3;       // SQLITE_PERM
constexpr int kSqliteReadOnly = 8;   // SQLITE_READONLY
constexpr int kSqliteIoErr = 10;     // SQLITE_IOERR
constexpr int kSqliteFull = 13;      // SQLITE_FULL
constexpr int kSqliteCantOpen = 14;  // SQLITE_CANTOPEN
// Extended codes of those families that name no disk condition.
constexpr int kSqliteReadOnlyDbMoved = kSqliteReadOnly | (4 << 8);  // the file was moved or deleted
constexpr int kSqliteIoErrNoMem = kSqliteIoErr | (12 << 8);         // out of memory

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

// The nearest folder on the way to path that exists (path itself when it does).
QString existingPart(const QString& path)
{
    QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!QFileInfo::exists(p) && p != QLatin1String("/"))
        p = QFileInfo(p).absolutePath();
    return p;
}

// What the folder says to a writer that creates a file in it: 0 when it could, else the errno.
int writeProbe(const QString& folder)
{
    return probeWrite(folder + QStringLiteral("/.lk-probe-") + QUuid::createUuid().toString(QUuid::Id128));
}

}  // namespace

int probeWrite(const QString& path)
{
    const QByteArray probe = QFile::encodeName(path);
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    ::unlink(probe.constData());
    return 0;
}

Cause causeOfErrno(int code)
{
    if (code == ENOSPC || code == EDQUOT)
        return Cause::Full;
    if (code == EACCES || code == EPERM)
        return Cause::Denied;
    if (code == EROFS)
        return Cause::ReadOnly;
    if (code == EIO)
        return Cause::DiskError;
    return Cause::Other;
}

bool onReadOnlyDisk(const QString& path)
{
    struct statvfs fs {
    };
    return ::statvfs(QFile::encodeName(existingPart(path)).constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0;
}

Cause causeOf(const Db::Error& error, const QString& path)
{
    if (error.systemCode)
        return causeOfErrno(error.systemCode);
    const int code = error.number;
    if (code <= 0)
        return Cause::Other;
    const int primary = code & 0xff;
    if (primary == kSqliteFull)
        return Cause::Full;
    const bool aboutWriting = primary == kSqlitePerm ||
                              (primary == kSqliteReadOnly && code != kSqliteReadOnlyDbMoved) ||
                              primary == kSqliteCantOpen || (primary == kSqliteIoErr && code != kSqliteIoErrNoMem);
    if (!aboutWriting)
        return Cause::Other;
    // SQLite says "read-only" alike for a file system mounted so and for a file or folder this
    // user may not write; only the file system tells them apart.
    if (onReadOnlyDisk(path))
        return Cause::ReadOnly;
    if (primary == kSqliteIoErr)
        return Cause::DiskError;
    if (primary == kSqliteCantOpen)
        return causeOfErrno(writeProbe(QFileInfo(path).absolutePath()));
    return Cause::Denied;
}

QString causeText(const QString& place, Cause cause, const QString& link, bool reading)
{
    switch (cause) {
    case Cause::Full:
        return QStringLiteral("存放“%1”的磁盘已满").arg(shown(place));
    case Cause::Denied:
        return (reading ? QStringLiteral("没有读取“%1”的权限") : QStringLiteral("没有写入“%1”的权限"))
            .arg(shown(place));
    case Cause::ReadOnly:
        return QStringLiteral("“%1”在只读的磁盘上").arg(shown(place));
    case Cause::DiskError:
        return (reading ? QStringLiteral("读取“%1”时磁盘出错") : QStringLiteral("读写“%1”时磁盘出错")).arg(shown(place));
    case Cause::LinkOut:
        return QStringLiteral("“%1”是指向其所在文件夹之外的链接，程序不经由它写入文件")
            .arg(QDir::toNativeSeparators(link.isEmpty() ? place : link));
    case Cause::Folder:
        return QStringLiteral("“%1”的位置上是一个文件夹").arg(shown(place));
    case Cause::Link:
        return QStringLiteral("“%1”的位置上是一个链接，程序不经由链接读写它").arg(shown(place));
    case Cause::Other:
        break;
    }
    return (reading ? QStringLiteral("无法读取“%1”") : QStringLiteral("无法写入“%1”")).arg(shown(place));
}

QString advice(Cause cause, bool reading)
{
    switch (cause) {
    case Cause::Full:
        return QStringLiteral("请腾出磁盘空间后再试。");
    case Cause::Denied:
        return QStringLiteral("请检查该文件夹及其中文件的权限后再试。");
    case Cause::ReadOnly:
        return QStringLiteral("请换一个可以写入的位置后再试。");
    case Cause::DiskError:
        return QStringLiteral("请检查该磁盘后再试。");
    case Cause::LinkOut:
    case Cause::Link:
        return QStringLiteral("请删除该链接后再试。");
    case Cause::Folder:
        return QStringLiteral("请移走或改名该文件夹后再试。");
    case Cause::Other:
        break;
    }
    return reading ? QStringLiteral("请检查该文件是否存在、能否读取后再试。")
                   : QStringLiteral("请检查该位置是否存在、能否写入后再试。");
}

QString failureText(const QString& place, Cause cause, const QString& outcome, const QString& link)
{
    return causeText(place, cause, link) + QStringLiteral("，%1。\r").arg(outcome) + advice(cause);
}

QString linkOutText(const QString& link)
{
    return causeText(link, Cause::LinkOut, link) + QStringLiteral("。请删除该链接后重试。");
}

}  // namespace DiskSpace
