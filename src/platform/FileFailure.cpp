// The last failure of a function of the file layer in this thread, and its wording for the clerk.
#include "platform/FileFailure.h"

#include "platform/DiskSpace.h"
#include "platform/FileNames.h"
#include "platform/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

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
    return DiskSpace::causeText(placeOf(f.path), DiskSpace::causeOfErrno(f.code), QString(), f.reading);
}

QString failureText(const Failure& f, const QString& outcome)
{
    if (f.path.isEmpty())
        return outcome + QStringLiteral("。");
    const QString told = causeText(f) + QStringLiteral("，%1。\r").arg(outcome);
    if (!f.told.isEmpty())
        return told + f.advice;
    if (f.pendingSet)
        return told + QStringLiteral("请退出并重新启动程序！");
    return told + DiskSpace::advice(f.link.isEmpty() ? DiskSpace::causeOfErrno(f.code) : DiskSpace::Cause::LinkOut);
}

QString lastFailureText(const QString& outcome)
{
    return failureText(t_lastFailure, outcome);
}

}  // namespace Files
