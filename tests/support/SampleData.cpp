/*
 * Builds bulk sample rows and damaged database files for tests. fillInfile binds generated values
 * to one prepared insert inside a single transaction and stops at the first failure.
 * damageMiddlePage reads the SQLite header's page size, overwrites one whole page near the middle
 * of the file, and then sets the file's times. The modification time either keeps its old value or
 * moves one second later, so a check based on it can be kept from noticing the damage or made to
 * notice it.
 */
#include "support/SampleData.h"

#include "platform/Database.h"

#include <QDate>
#include <QFile>
#include <QSqlQuery>

#include <fcntl.h>
#include <sys/stat.h>

bool fillInfile(const QSqlDatabase& db, int count, const QString& table)
{
    static const QStringList units = {QStringLiteral("市建设局"), QStringLiteral("省交通厅"),
                                      QStringLiteral("设计研究院"), QStringLiteral("区人民政府")};
    Db::Transaction transaction(db);
    if (!transaction.ok())
        return false;
    QSqlQuery q(db);
    // The 24 listed columns are bound by position from values below, so the order of the two lists
    // must match.
    if (!q.prepare(QStringLiteral("INSERT INTO ") + Db::quote(table) +
                   QStringLiteral(" (filetype, inceptno, inceptdate, originalno, filename, issuedepart, issuedate,"
                                  " issueman, inceptman, share, brief, topicword, fileclass, sign, signcontent,"
                                  " performman, pages, localyear, firsttypeindex, secondtypeindex, SecretLevel,"
                                  " UrgentLevel, Attachments, DealResult)"
                                  " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")))
        return false;
    const QDate start(2004, 1, 1);
    for (int i = 0; i < count; ++i) {
        // The serial is i + 1, zero-padded to five digits: i = 41 gives 00042.
        const QString serial = QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0'));
        const QString unit = units[i % units.size()];
        // Receive dates cycle through 366 days from the start, covering the whole leap year before
        // repeating: row 366 gets the start day again.
        const QDate day = start.addDays(i % 366);
        const QVariantList values = {
            QStringLiteral("Root1"),
            QStringLiteral("Co.-I-R1-N1-") + serial,
            Db::dateText(day),
            QStringLiteral("建字〔2004〕") + QString::number(i % 997) + QStringLiteral("号"),
            QStringLiteral("关于第") + serial + QStringLiteral("号工程项目进度安排的通知"),
            unit,
            Db::dateText(day.addDays(-3)),
            QStringLiteral("张三"),
            QStringLiteral("李四"),
            QStringLiteral("1"),
            QStringLiteral("请各部门按时报送材料，") + unit + QStringLiteral("负责协调。"),
            QStringLiteral("工程 进度"),
            QStringLiteral("Node1"),
            QStringLiteral("王五"),
            QStringLiteral("同意，请办理。"),
            QStringLiteral("赵六"),
            QStringLiteral("2"),
            QString::number(day.year()),
            0,
            0,
            QStringLiteral("普通"),
            QStringLiteral("平件"),
            QString(),
            QStringLiteral("已办结"),
        };
        // The values are bound by index, in the column order of the statement.
        for (int c = 0; c < values.size(); ++c)
            q.bindValue(c, values[c]);
        if (!q.exec())
            return false;
    }
    return transaction.commit();
}

bool damageMiddlePage(const QString& path, bool keepTime)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat before{};
    if (::stat(name.constData(), &before) != 0)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const QByteArray header = f.read(100);
    // Bytes 16 and 17 of the SQLite header hold the page size in big-endian order: 0x10 0x00 gives
    // 4096. A short header gives 0 and fails below.
    const int pageSize = header.size() == 100 ? (quint8(header[16]) << 8) | quint8(header[17]) : 0;
    const qint64 pages = pageSize > 0 ? f.size() / pageSize : 0;
    // With 20 pages of 4096 bytes, page 10 at offset 40960 is overwritten. A file of ten pages or
    // fewer gives false.
    if (pages <= 10 || !f.seek(pages / 2 * pageSize) || f.write(QByteArray(pageSize, '\xA5')) != pageSize)
        return false;
    f.close();
    // The times taken before the write are put back explicitly, because the write itself moved the
    // modification time. Without keepTime, the time is set one second past the old one.
    timespec times[2] = {before.st_atim, before.st_mtim};
    if (!keepTime)
        times[1].tv_sec += 1;
    return ::utimensat(AT_FDCWD, name.constData(), times, 0) == 0;
}
