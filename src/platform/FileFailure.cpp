// The last failure of a function of the file layer in this thread, and its wording for the clerk.
#include "platform/FileFailure.h"

#include "platform/DiskSpace.h"
#include "platform/FileNames.h"
#include "platform/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

namespace Files {
using namespace detail;

namespace {

// The last failure of this thread, for a caller that shows its cause.
thread_local Failure t_lastFailure;

// The place a failure at path is told by: what stands there and refused itself (a read-only
// settings file, a folder or a link in a file's place) is named; for a temporary, a journal or a
// new file, the folder it was to be written in.
QString placeOf(const QString& path)
{
    const QFileInfo info(path);
    qint64 owner = 0;
    const bool fileItself = (info.exists() || info.isSymLink()) &&
                            temporaryOwner(info.fileName(), &owner) == Owner::None &&
                            !journalName().match(info.fileName()).hasMatch();
    return fileItself ? path : info.absolutePath();
}

// What stands at a file's place and made the file refuse itself: a folder (EISDIR) or a link
// (ELOOP, a link opened without following it); Other when the failure is no such one.
DiskSpace::Cause standingThere(const Failure& f)
{
    if (f.code != EISDIR && f.code != ELOOP)
        return DiskSpace::Cause::Other;
    const QFileInfo info(f.path);
    if (info.isSymLink())
        return DiskSpace::Cause::Link;
    return info.isDir() ? DiskSpace::Cause::Folder : DiskSpace::Cause::Other;
}

// The cause of a failure that no told text words.
DiskSpace::Cause causeOf(const Failure& f)
{
    if (!f.link.isEmpty())
        return DiskSpace::Cause::LinkOut;
    const DiskSpace::Cause standing = standingThere(f);
    return standing != DiskSpace::Cause::Other ? standing : DiskSpace::causeOfErrno(f.code);
}

}  // namespace

namespace detail {

void setError(QString* error, const QString& path, int code, bool reading)
{
    qCWarning(lkFiles).noquote() << (reading ? "reading a file failed at" : "writing a file failed at") << path << ':'
                                 << std::strerror(code);
    t_lastFailure = {path, code, reading, QString(), false, QString(), QString()};
    if (error)
        *error = causeText(t_lastFailure) + u'。';
}

void setLastFailure(const Failure& failure)
{
    t_lastFailure = failure;
}

}  // namespace detail

Failure lastFailure()
{
    return t_lastFailure;
}

QString causeText(const Failure& f)
{
    if (!f.told.isEmpty())
        return f.told;
    if (f.pendingSet)
        return QStringLiteral("“%1”属于一组尚未全部替换的文件，程序下次启动时将完成或撤销那次替换，在此之前不再写入它")
            .arg(QDir::toNativeSeparators(f.path));
    if (!f.link.isEmpty())
        return DiskSpace::causeText(f.path, DiskSpace::Cause::LinkOut, f.link);
    const DiskSpace::Cause cause = causeOf(f);
    if (cause == DiskSpace::Cause::Folder || cause == DiskSpace::Cause::Link)
        return DiskSpace::causeText(f.path, cause);
    return DiskSpace::causeText(placeOf(f.path), cause, QString(), f.reading);
}

QString adviceText(const Failure& f)
{
    if (!f.told.isEmpty())
        return f.advice;
    if (f.pendingSet)
        return QStringLiteral("请退出并重新启动程序！");
    return DiskSpace::advice(causeOf(f), f.reading);
}

QString failureText(const Failure& f, const QString& outcome)
{
    if (f.path.isEmpty())
        return outcome + QStringLiteral("。");
    return causeText(f) + QStringLiteral("，%1。\r").arg(outcome) + adviceText(f);
}

QString lastFailureText(const QString& outcome)
{
    return failureText(t_lastFailure, outcome);
}

}  // namespace Files
