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
const QString kSection = QStringLiteral("Other");
// The bytes the missing indexes were estimated to need when they last could not be made for
// want of room (empty: no such failure).
const QString kNeededKey = QStringLiteral("IndexRoomNeeded");
// What an earlier version noted instead: the bytes free at that failure. A start tries again
// once the disk has more room than that; the next failure notes the room needed.
const QString kRoomKey = QStringLiteral("IndexRoomAtFailure");
// The rows whose index is built in memory to estimate the size of the whole.
constexpr int kSampleRows = 2000;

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

// The room noted at a failure goes once the indexes are there.
void forgetFailure()
{
    for (const QString& key : {kNeededKey, kRoomKey})
        if (!modGeneral::ReadIni(kSection, key).isEmpty())
            modGeneral::WriteIni(kSection, key, QString());
}

qint64 roomFor(const QString& path)
{
    return QStorageInfo(QFileInfo(path).absolutePath()).bytesAvailable();
}

// The bytes one missing index takes in the file: the same index built in memory on a sample of
// the table's rows, scaled to the table's rows (by its largest row id, which a delete only makes
// an overestimate of). 0 when it cannot be told.
qint64 estimatedSize(const QSqlDatabase& db, const Index& index)
{
    const QString definition = QLatin1String(index.definition);
    const qsizetype open = definition.indexOf(u'(');
    const QString table = definition.left(open).trimmed();
    const QString key = definition.mid(open);
    const qint64 rows = Db::scalar(db, QStringLiteral("SELECT max(rowid) FROM %1").arg(Db::quote(table))).toLongLong();
    if (rows <= 0)
        return 0;
    const auto pages = [&db] {
        return Db::scalar(db, QStringLiteral("PRAGMA lk_sample.page_count")).toLongLong() *
               Db::scalar(db, QStringLiteral("PRAGMA lk_sample.page_size")).toLongLong();
    };
    qint64 size = 0;
    if (Db::exec(db, QStringLiteral("ATTACH DATABASE ':memory:' AS lk_sample")) &&
        Db::exec(db, QStringLiteral("CREATE TABLE lk_sample.%1 AS SELECT * FROM main.%1 LIMIT %2")
                         .arg(Db::quote(table))
                         .arg(kSampleRows))) {
        const qint64 sampled = Db::scalar(db, QStringLiteral("SELECT count(*) FROM lk_sample.%1").arg(Db::quote(table))).toLongLong();
        const qint64 before = pages();
        if (sampled > 0 && Db::exec(db, QStringLiteral("CREATE INDEX lk_sample.lk_estimate ON %1 %2").arg(Db::quote(table), key)))
            size = (pages() - before) * rows / sampled;
    }
    Db::exec(db, QStringLiteral("DETACH DATABASE lk_sample"));
    return size;
}

// The room the missing indexes need on the database's disk: their estimated size with a
// quarter more for the pages a build leaves part full, and a little for the journal of the
// pages it changes.
qint64 roomNeeded(const QSqlDatabase& db)
{
    const QStringList missing = missingIn(db);
    qint64 bytes = 0;
    for (const Index& index : kIndexes)
        if (missing.contains(QLatin1String(index.name)))
            bytes += estimatedSize(db, index);
    return bytes + bytes / 4 + (256 << 10);
}

}  // namespace

bool due(const QString& path)
{
    bool lacking = false;
    if (Db::open(kConnection, path, true)) {
        lacking = !missingIn(Db::connection(kConnection)).isEmpty();
        Db::close(kConnection);
    }
    bool needNoted = false;
    const qint64 needed = modGeneral::ReadIni(kSection, kNeededKey).toLongLong(&needNoted);
    bool roomNoted = false;
    const qint64 roomAtFailure = modGeneral::ReadIni(kSection, kRoomKey).toLongLong(&roomNoted);
    if (!lacking) {
        // A file that has them by now (put back from a copy, say) starts the rule afresh.
        forgetFailure();
        return false;
    }
    if (needNoted)
        return roomFor(path) >= needed;
    return !roomNoted || roomFor(path) > roomAtFailure;
}

QString make(const QString& path)
{
    Db::Error error;
    bool made = Db::open(kConnection, path, false, &error);
    if (made) {
        made = makeMissing(Db::connection(kConnection), &error);
        Db::close(kConnection);
    }
    if (made) {
        forgetFailure();
        return {};
    }
    qCWarning(lkDb).noquote() << "the later indexes could not be made in" << path << ':' << error.description;
    if (DiskSpace::causeOf(error, path) != DiskSpace::Cause::Full)
        return {};
    // The estimate is made in memory, on a connection that the full disk cannot stop reading.
    qint64 needed = 0;
    if (Db::open(kConnection, path, false)) {
        needed = roomNeeded(Db::connection(kConnection));
        Db::close(kConnection);
    }
    // Never less than what was there this time, which was not enough.
    needed = qMax(needed, roomFor(path) + 1);
    modGeneral::WriteIni(kSection, kNeededKey, QString::number(needed));
    modGeneral::WriteIni(kSection, kRoomKey, QString());
    qCInfo(lkDb).noquote() << "the later indexes need about" << needed << "bytes free; the next try waits for them";
    const qint64 megabytes = (needed + (1 << 20) - 1) >> 20;
    return DiskSpace::causeText(QFileInfo(path).absolutePath(), DiskSpace::Cause::Full) +
           QStringLiteral("，未能为数据库建立索引（约需 %1 MB 可用空间）。\r记录照常保存，只是部分查找（如提出申请单号）较慢；"
                          "请腾出磁盘空间，磁盘空间足够时程序将在启动时再建立索引。")
               .arg(megabytes);
}

}  // namespace LaterIndexes
