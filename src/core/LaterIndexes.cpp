#include "core/LaterIndexes.h"

#include "core/modGeneral.h"
#include "platform/Database.h"
#include "platform/DiskSpace.h"
#include "platform/Log.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QStorageInfo>
#include <QStringList>

namespace LaterIndexes {
namespace {

const QString kConnection = QStringLiteral("lk-later-indexes");
// The bytes free on the database's disk when the indexes last could not be made for want of
// room (empty: no such failure).
const QString kSection = QStringLiteral("Other");
const QString kRoomKey = QStringLiteral("IndexRoomAtFailure");

struct Index {
    const char* name;
    const char* definition;
    const char* replaces;  // an older index it serves in the place of (or nullptr)
};
// The class tree's indexes replace the older ones on year and class alone; the requisition
// numbers by stem replace those by length alone, which the proposal of the next number read one
// by one wherever the numbers of a length held no serial. The stem's expression is the one the
// proposal's statement compares.
const Index kIndexes[] = {
    {"infile_tree", "infile (localyear, firsttypeindex, secondtypeindex, inceptno, filename)", "infile_year_class"},
    {"outfile_tree", "outfile (localyear, firsttypeindex, secondtypeindex, issueno, filename)", "outfile_year_class"},
    {"drawing_job", "drawing (firsttypeindex, drawingname, drawingno, requisitionno, cancellationinfo)", nullptr},
    {"drawing_specialist", "drawing (secondtypeindex, drawingname, drawingno, requisitionno, cancellationinfo)", nullptr},
    {"drawing_requisition_serial",
     "drawing (rtrim(requisitionno, '0123456789') COLLATE NOCASE, length(requisitionno), requisitionno)",
     "drawing_requisitionno_length"},
};

QStringList missingIn(const QSqlDatabase& db)
{
    QStringList missing;
    for (const Index& index : kIndexes) {
        const QString name = QLatin1String(index.name);
        const QVariant found = Db::scalar(
            db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?"), {name});
        if (found.toInt() == 0)
            missing << name;
    }
    return missing;
}

// A file that cannot take one, such as one without the table, still opens: its other indexes
// are made all the same, and only what that one would serve is slower. error receives the
// first failure.
bool makeMissing(const QSqlDatabase& db, Db::Error* error)
{
    const QStringList missing = missingIn(db);
    for (const Index& index : kIndexes) {
        if (!missing.contains(QLatin1String(index.name)))
            continue;
        Db::Error failed;
        const bool created = Db::exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2")
                                              .arg(QLatin1String(index.name), QLatin1String(index.definition)),
                                      {}, nullptr, &failed);
        if (created && index.replaces)
            Db::exec(db, QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(index.replaces)));
        if (!created && !error->isSet())
            *error = failed;
    }
    return !error->isSet();
}

qint64 roomFor(const QString& path)
{
    return QStorageInfo(QFileInfo(path).absolutePath()).bytesAvailable();
}

}  // namespace

bool due(const QString& path)
{
    bool lacking = false;
    if (Db::open(kConnection, path, true)) {
        lacking = !missingIn(Db::connection(kConnection)).isEmpty();
        Db::close(kConnection);
    }
    bool noted = false;
    const qint64 roomAtFailure = modGeneral::ReadIni(kSection, kRoomKey).toLongLong(&noted);
    if (!lacking) {
        // A file that has them by now (put back from a copy, say) starts the rule afresh.
        if (noted)
            modGeneral::WriteIni(kSection, kRoomKey, QString());
        return false;
    }
    return !noted || roomFor(path) > roomAtFailure;
}

QString make(const QString& path)
{
    Db::Error error;
    bool made = Db::open(kConnection, path, false, &error);
    if (made) {
        made = makeMissing(Db::connection(kConnection), &error);
        Db::close(kConnection);
    }
    bool noted = false;
    modGeneral::ReadIni(kSection, kRoomKey).toLongLong(&noted);
    if (made) {
        if (noted)
            modGeneral::WriteIni(kSection, kRoomKey, QString());
        return {};
    }
    qCWarning(lkDb).noquote() << "the later indexes could not be made in" << path << ':' << error.description;
    if (DiskSpace::causeOf(error, path) != DiskSpace::Cause::Full)
        return {};
    modGeneral::WriteIni(kSection, kRoomKey, QString::number(roomFor(path)));
    if (noted)
        return {};
    return DiskSpace::causeText(QFileInfo(path).absolutePath(), DiskSpace::Cause::Full) +
           QStringLiteral("，未能为数据库建立索引。\r记录照常保存，只是部分查找（如提出申请单号）较慢；"
                          "请腾出磁盘空间，程序将在以后启动时再建立索引。");
}

}  // namespace LaterIndexes
