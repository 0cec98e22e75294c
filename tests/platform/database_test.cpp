// The database layer: damaged files fail at opening, compaction into a new file only, and
// transactions that roll back unless committed.
#include "platform/Database.h"
#include "support/FailingReads.h"
#include "support/KillAtWrite.h"
#include "support/LockWatch.h"
#include "support/OrdinaryUser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <iterator>

namespace {

const QString kConn = QStringLiteral("dbtest");

class DatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(makeDatabase(path(QStringLiteral("a.db")), 2000));
    }
    void TearDown() override { Db::close(kConn); }

    QString path(const QString& name) const { return dir.path() + u'/' + name; }

    // A database with one table of rows rows, large enough to span many pages.
    bool makeDatabase(const QString& file, int rows)
    {
        QFile(file).open(QIODevice::WriteOnly);
        if (!Db::open(kConn, file, false))
            return false;
        QSqlDatabase db = Db::connection(kConn);
        bool ok = Db::exec(db, QStringLiteral("CREATE TABLE t (name TEXT, n INTEGER)"));
        Db::Transaction t(db);
        for (int i = 0; ok && i < rows; ++i)
            ok = Db::exec(db, QStringLiteral("INSERT INTO t VALUES (?, ?)"), {QStringLiteral("名称%1").arg(i), i});
        ok = ok && t.commit();
        Db::close(kConn);
        return ok;
    }

    QByteArray bytes(const QString& file) const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void put(const QString& file, const QByteArray& content)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    QTemporaryDir dir;
};

TEST_F(DatabaseTest, DamagedOrForeignFilesFailAtOpening)
{
    const QByteArray good = bytes(path(QStringLiteral("a.db")));
    ASSERT_GT(good.size(), 16 * 1024);
    struct Case {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"cut in half", good.left(good.size() / 2)},
        {"cut to its header", good.left(100)},
        {"cut inside its header", good.left(50)},
        {"text", QByteArray("[Load]\r\nPhase=2004\r\n")},
        {"zeros", QByteArray(8192, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(path(QStringLiteral("bad.db")), c.content);
        Db::Error e;
        EXPECT_FALSE(Db::open(kConn, path(QStringLiteral("bad.db")), false, &e));
        EXPECT_TRUE(e.isSet());
    }
    Db::Error e;
    EXPECT_FALSE(Db::open(kConn, path(QStringLiteral("missing.db")), false, &e));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("missing.db"))));
    EXPECT_TRUE(Db::open(kConn, path(QStringLiteral("a.db")), false));
}

TEST_F(DatabaseTest, VacuumIntoWritesAPrivateCopyAndRefusesAnExistingTarget)
{
    ASSERT_TRUE(Db::vacuumInto(path(QStringLiteral("a.db")), path(QStringLiteral("b.db"))));
    EXPECT_EQ(OrdinaryUser::modeOf(path(QStringLiteral("b.db"))), 0600u);
    ASSERT_TRUE(Db::open(kConn, path(QStringLiteral("b.db")), true));
    EXPECT_EQ(Db::scalar(Db::connection(kConn), QStringLiteral("SELECT count(*) FROM t")).toInt(), 2000);
    Db::close(kConn);

    put(path(QStringLiteral("c.db")), "keep");
    Db::Error e;
    EXPECT_FALSE(Db::vacuumInto(path(QStringLiteral("a.db")), path(QStringLiteral("c.db")), &e));
    EXPECT_TRUE(e.isSet());
    EXPECT_EQ(bytes(path(QStringLiteral("c.db"))), QByteArray("keep"));

    put(path(QStringLiteral("bad.db")), "not a database at all");
    EXPECT_FALSE(Db::vacuumInto(path(QStringLiteral("bad.db")), path(QStringLiteral("d.db"))));
    // No target and no half-written part is left.
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("a.db"), QStringLiteral("b.db"), QStringLiteral("bad.db"),
                                 QStringLiteral("c.db")}));
}

// Whether the header of the database file counts more pages than the file holds, as after a save
// killed once it wrote the first page and before it lengthened the file.
bool countsMorePagesThanItHolds(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray h = f.read(100);
    if (h.size() < 100)
        return false;
    const auto be = [&h](int at, int n) {
        qint64 v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | quint8(h[at + i]);
        return v;
    };
    const qint64 pageSize = be(16, 2) == 1 ? 65536 : be(16, 2);
    return f.size() < pageSize * be(28, 4);
}

// A save that doubles the table, killed at each of its writes in turn: every open that follows,
// for reading only too, lets SQLite roll the journal back first, so the file holds the rows of
// before or of after and is whole, though the header of a half-written file counts pages the
// file does not hold yet.
TEST_F(DatabaseTest, AnOpenAfterASaveKilledAtAnyWriteRollsItsJournalBack)
{
    const QString file = path(QStringLiteral("small.db"));
    ASSERT_TRUE(makeDatabase(file, 300));
    const QByteArray before = bytes(file);
    int hot = 0;
    int cutShort = 0;
    for (int write = 1;; ++write) {
        SCOPED_TRACE(write);
        put(file, before);
        QFile::remove(file + QStringLiteral("-journal"));
        const bool killed = killedAtWrite(write, [&] {
            Db::open(kConn, file, false);
            const QSqlDatabase db = Db::connection(kConn);
            Db::Transaction t(db);
            Db::exec(db, QStringLiteral("INSERT INTO t SELECT name, n + 300 FROM t"));
            t.commit();
        });
        hot += Db::hasHotJournal(file) ? 1 : 0;
        cutShort += Db::hasHotJournal(file) && countsMorePagesThanItHolds(file) ? 1 : 0;
        for (const bool readOnly : {true, false}) {
            Db::Error error;
            ASSERT_TRUE(Db::open(kConn, file, readOnly, &error)) << error.description.toStdString();
            const int rows = Db::scalar(Db::connection(kConn), QStringLiteral("SELECT count(*) FROM t")).toInt();
            EXPECT_TRUE(rows == 300 || rows == 600) << rows;
            EXPECT_EQ(Db::scalar(Db::connection(kConn), QStringLiteral("PRAGMA quick_check")).toString(),
                      QStringLiteral("ok"));
            Db::close(kConn);
        }
        EXPECT_FALSE(Db::hasHotJournal(file));
        if (!killed)
            break;
    }
    EXPECT_GT(hot, 0);
    EXPECT_GT(cutShort, 0);
}

// The journal of a database file reached through a link out of its folder is not rolled back
// through the link: the file it leads to stays as the killed save left it.
TEST_F(DatabaseTest, AJournalIsNeverRolledBackThroughALinkOutOfItsFolder)
{
    const QString outside = path(QStringLiteral("a.db"));
    const QByteArray before = bytes(outside);
    const auto save = [&] {
        Db::open(kConn, outside, false);
        const QSqlDatabase db = Db::connection(kConn);
        Db::Transaction t(db);
        Db::exec(db, QStringLiteral("UPDATE t SET name = name || '改'"));
        t.commit();
    };
    const int writes = writesMadeBy(save);
    put(outside, before);
    ASSERT_TRUE(killedAtWrite(writes, save));
    const QByteArray halfSaved = bytes(outside);
    ASSERT_NE(halfSaved, before);
    const QString folder = path(QStringLiteral("user"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString linked = folder + QStringLiteral("/file.dat");
    ASSERT_TRUE(QFile::link(outside, linked));
    // SQLite keeps the journal beside the file a link leads to.
    ASSERT_TRUE(Db::hasHotJournal(linked));
    for (const bool readOnly : {true, false}) {
        Db::Error error;
        EXPECT_FALSE(Db::open(kConn, linked, readOnly, &error));
        EXPECT_TRUE(error.journalLeft);
        EXPECT_TRUE(error.description.contains(linked)) << error.description.toStdString();
        EXPECT_EQ(bytes(outside), halfSaved);
        EXPECT_TRUE(Db::hasHotJournal(outside));
    }
}

// A journal beside the file that cannot be read is never taken for none: whether it holds a save
// left half done is unknown, so the file is not opened, the journal stays, and the error names
// the disk's failure. Once it reads again, the next open rolls it back.
TEST_F(DatabaseTest, AJournalThatCannotBeReadKeepsTheFileClosed)
{
    const QString file = path(QStringLiteral("a.db"));
    const QByteArray before = bytes(file);
    const auto save = [&] {
        Db::open(kConn, file, false);
        const QSqlDatabase db = Db::connection(kConn);
        Db::Transaction t(db);
        Db::exec(db, QStringLiteral("UPDATE t SET name = name || '改'"));
        t.commit();
    };
    const int writes = writesMadeBy(save);
    put(file, before);
    ASSERT_TRUE(killedAtWrite(writes, save));
    const QByteArray halfSaved = bytes(file);
    ASSERT_NE(halfSaved, before);
    {
        const FailingReads failing({QStringLiteral("a.db-journal")});
        int unread = 0;
        EXPECT_TRUE(Db::hasHotJournal(file, &unread));
        EXPECT_EQ(unread, EIO);
        for (const bool readOnly : {true, false}) {
            SCOPED_TRACE(readOnly);
            Db::Error error;
            EXPECT_FALSE(Db::open(kConn, file, readOnly, &error));
            EXPECT_TRUE(error.journalLeft);
            EXPECT_EQ(error.systemCode, EIO);
            EXPECT_EQ(bytes(file), halfSaved);
        }
        EXPECT_GT(failing.failed(), 0);
    }
    int unread = -1;
    EXPECT_TRUE(Db::hasHotJournal(file, &unread));
    EXPECT_EQ(unread, 0);
    Db::Error error;
    ASSERT_TRUE(Db::open(kConn, file, true, &error)) << error.description.toStdString();
    EXPECT_FALSE(Db::hasHotJournal(file));
    EXPECT_EQ(Db::scalar(Db::connection(kConn), QStringLiteral("SELECT count(*) FROM t WHERE name LIKE '%改'")).toInt(),
              0);
}

// While a connection of the program saves (its writer's lock taken), every look of the program at
// the file leaves that lock in place: another program finds it held from before the look until
// after it, and so cannot save in between. A descriptor of the file that the program opened and
// closed itself would let it go unseen.
TEST_F(DatabaseTest, ASaveUnderWayKeepsItsLockWhileTheProgramLooksAtTheFile)
{
    const QString file = path(QStringLiteral("a.db"));
    ASSERT_TRUE(Db::open(kConn, file, false));
    const QSqlDatabase db = Db::connection(kConn);
    const QString second = QStringLiteral("dbtest-second");
    const struct {
        const char* what;
        std::function<bool()> look;
    } looks[] = {
        {"a second connection opens",
         [&] {
             const bool opened = Db::open(second, file, true);
             Db::close(second);
             return opened;
         }},
        {"the check of every page", [&] { return Db::quickCheck(file); }},
        {"the full check", [&] { return Db::integrityCheck(file); }},
        {"the header is read",
         [&] {
             QByteArray head;
             qint64 size = 0;
             return Db::readHead(file, 16, &head, &size) && head == QByteArray("SQLite format 3\0", 16) &&
                    size == QFileInfo(file).size();
         }},
        {"the header is written", [&] { return Db::writeHead(file, QByteArray("SQLite format 3")); }},
        {"a reader's copy", [&] { return Db::readCommittedBytes(file, [](const char*, qint64) { return true; }); }},
        {"whether another program holds it", [&] { return !Db::heldByAnotherProgram(file); }},
    };
    for (const auto& l : looks) {
        SCOPED_TRACE(l.what);
        ASSERT_TRUE(Db::exec(db, QStringLiteral("BEGIN IMMEDIATE")));
        ASSERT_TRUE(Db::exec(db, QStringLiteral("INSERT INTO t VALUES ('under way', -1)")));
        LockWatch watch(file);
        ASSERT_TRUE(watch.heldNow());
        EXPECT_TRUE(l.look());
        EXPECT_TRUE(watch.end().heldThroughout());
        Db::Error error;
        ASSERT_TRUE(Db::exec(db, QStringLiteral("COMMIT"), {}, nullptr, &error)) << error.description.toStdString();
    }
    EXPECT_EQ(Db::scalar(db, QStringLiteral("SELECT count(*) FROM t WHERE n = -1")).toInt(), int(std::size(looks)));
}

// The header as it lies, masked or not, and the file's size; what cannot be read says why.
TEST_F(DatabaseTest, TheHeadOfAFileIsReadAndWrittenInPlace)
{
    const QString file = path(QStringLiteral("a.db"));
    const qint64 size = QFileInfo(file).size();
    ASSERT_TRUE(Db::writeHead(file, QByteArray("format 3 sqlite")));
    QByteArray head;
    qint64 read = 0;
    ASSERT_TRUE(Db::readHead(file, 20, &head, &read));
    EXPECT_EQ(head.left(15), QByteArray("format 3 sqlite"));
    EXPECT_EQ(head.size(), 20);
    EXPECT_EQ(read, size);
    EXPECT_EQ(bytes(file).size(), size);

    put(path(QStringLiteral("short")), "SQLite");
    ASSERT_TRUE(Db::readHead(path(QStringLiteral("short")), 100, &head, &read));
    EXPECT_EQ(head, QByteArray("SQLite"));
    EXPECT_EQ(read, 6);
    Db::Error error;
    EXPECT_FALSE(Db::writeHead(path(QStringLiteral("short")), QByteArray("SQLite format 3"), &error));
    EXPECT_EQ(bytes(path(QStringLiteral("short"))), QByteArray("SQLite")) << "never lengthened";

    error = {};
    EXPECT_FALSE(Db::readHead(path(QStringLiteral("missing")), 16, &head, &read, &error));
    EXPECT_EQ(error.systemCode, ENOENT);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("missing"))));
    error = {};
    EXPECT_FALSE(Db::writeHead(path(QStringLiteral("missing")), QByteArray("SQLite format 3"), &error));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("missing"))));
}

// An index with fewer entries than its table has rows is found, by the page count as by the full
// check; tables without rowids, partial and expression indexes count as they are.
TEST_F(DatabaseTest, AnIndexThatDisagreesWithItsTableIsFound)
{
    const QString file = path(QStringLiteral("a.db"));
    ASSERT_TRUE(Db::open(kConn, file, false));
    const QSqlDatabase db = Db::connection(kConn);
    for (const char* sql : {"CREATE TABLE w (k TEXT PRIMARY KEY, v) WITHOUT ROWID", "CREATE INDEX wv ON w (v)",
                            "CREATE INDEX tn ON t (n) WHERE n > 1000", "CREATE INDEX tsum ON t (n + 1)",
                            "CREATE INDEX tname ON t (name)", "INSERT INTO w SELECT name, n FROM t"})
        ASSERT_TRUE(Db::exec(db, QString::fromLatin1(sql))) << sql;
    Db::close(kConn);
    EXPECT_TRUE(Db::indexesMatchTables(file));
    EXPECT_TRUE(Db::integrityCheck(file));

    // Rows added while the index is out of the schema never reach it.
    ASSERT_TRUE(Db::open(kConn, file, false));
    for (const char* sql :
         {"PRAGMA writable_schema = ON", "CREATE TABLE keep AS SELECT * FROM sqlite_master WHERE name = 'tname'",
          "DELETE FROM sqlite_master WHERE name = 'tname'"})
        ASSERT_TRUE(Db::exec(Db::connection(kConn), QString::fromLatin1(sql))) << sql;
    Db::close(kConn);
    ASSERT_TRUE(Db::open(kConn, file, false));
    ASSERT_TRUE(Db::exec(Db::connection(kConn), QStringLiteral("INSERT INTO t VALUES ('later', 5000)")));
    for (const char* sql :
         {"PRAGMA writable_schema = ON", "INSERT INTO sqlite_master SELECT * FROM keep", "DROP TABLE keep"})
        ASSERT_TRUE(Db::exec(Db::connection(kConn), QString::fromLatin1(sql))) << sql;
    Db::close(kConn);

    Db::Error error;
    EXPECT_FALSE(Db::indexesMatchTables(file, &error));
    EXPECT_TRUE(error.damaged);
    EXPECT_TRUE(error.description.contains(QStringLiteral("tname"))) << error.description.toStdString();
    EXPECT_FALSE(Db::integrityCheck(file));
    EXPECT_TRUE(Db::quickCheck(file)) << "a damage the quick check does not see";
}

TEST_F(DatabaseTest, TransactionRollsBackUnlessCommitted)
{
    ASSERT_TRUE(Db::open(kConn, path(QStringLiteral("a.db")), false));
    QSqlDatabase db = Db::connection(kConn);
    {
        Db::Transaction t(db);
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE(Db::exec(db, QStringLiteral("DELETE FROM t")));
    }
    EXPECT_EQ(Db::scalar(db, QStringLiteral("SELECT count(*) FROM t")).toInt(), 2000);
    {
        Db::Transaction t(db);
        ASSERT_TRUE(Db::exec(db, QStringLiteral("DELETE FROM t WHERE n < ?"), {10}));
        ASSERT_TRUE(t.commit());
    }
    EXPECT_EQ(Db::scalar(db, QStringLiteral("SELECT count(*) FROM t")).toInt(), 1990);
}

// Rows handed one at a time: each value is bound as a materialised query binds it, read back as
// stored, and a statement that fails reports its error.
TEST_F(DatabaseTest, ForEachRowBindsAndReadsAsQueryDoes)
{
    ASSERT_TRUE(Db::open(kConn, path(QStringLiteral("a.db")), false));
    const QSqlDatabase db = Db::connection(kConn);
    const QVariant values[] = {QVariant(),          QString(),       QStringLiteral(""), QStringLiteral("名称5"),
                               5,                   qint64(1) << 40, true,               2.5,
                               QByteArray("a\0b", 3), QDate(2004, 5, 7)};
    for (const QVariant& v : values) {
        SCOPED_TRACE(v.typeName() ? v.typeName() : "invalid");
        const QString sql = QStringLiteral("SELECT typeof(?), quote(?)");
        const auto expected = Db::query(db, sql, {v, v});
        ASSERT_TRUE(expected && expected->recordCount() == 1);
        QStringList got;
        ASSERT_TRUE(Db::forEachRow(db, sql, {v, v}, [&got](const Db::RowView& row) { got << row.text(0) << row.text(1); }));
        EXPECT_EQ(got, (QStringList{expected->value(0, 0).toString(), expected->value(0, 1).toString()}));
    }

    QStringList rows;
    ASSERT_TRUE(Db::forEachRow(db, QStringLiteral("SELECT name, n, NULL FROM t WHERE n < ? ORDER BY n DESC"), {3},
                               [&rows](const Db::RowView& row) {
                                   rows << row.text(0) + u'/' + QString::number(row.integer(1)) +
                                               (row.isNull(2) && row.text(2).isNull() ? QStringLiteral("/null") : QString());
                               }));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("名称2/2/null"), QStringLiteral("名称1/1/null"), QStringLiteral("名称0/0/null")}));

    Db::Error e;
    int handed = 0;
    EXPECT_FALSE(Db::forEachRow(db, QStringLiteral("SELECT name FROM missing"), {}, [&handed](const Db::RowView&) { ++handed; }, &e));
    EXPECT_TRUE(e.isSet());
    EXPECT_EQ(handed, 0);
    e = {};
    EXPECT_FALSE(Db::forEachRow(QSqlDatabase(), QStringLiteral("SELECT 1"), {}, [](const Db::RowView&) {}, &e))
        << "no open connection";
    EXPECT_TRUE(e.isSet());
}

// What a statement gave: its columns and values, or its error, with the parts it was handed in.
struct ReadOutcome {
    bool ok = false;
    QStringList columns;
    QList<QVariantList> rows;
    int errorNumber = 0;
    QString errorText;
};

bool sameValue(const QVariant& a, const QVariant& b)
{
    return a.metaType() == b.metaType() && a.isNull() == b.isNull() && a == b;
}

bool sameOutcome(const ReadOutcome& a, const ReadOutcome& b)
{
    if (a.ok != b.ok || a.columns != b.columns || a.rows.size() != b.rows.size() || a.errorNumber != b.errorNumber ||
        a.errorText != b.errorText)
        return false;
    for (int r = 0; r < a.rows.size(); ++r) {
        if (a.rows[r].size() != b.rows[r].size())
            return false;
        for (int c = 0; c < a.rows[r].size(); ++c)
            if (!sameValue(a.rows[r][c], b.rows[r][c]))
                return false;
    }
    return true;
}

std::string describe(const ReadOutcome& o)
{
    QStringList parts{o.columns.join(u',')};
    for (const QVariantList& row : o.rows)
        for (const QVariant& v : row)
            parts << QString::fromLatin1(v.metaType().name()) +
                         (v.isNull() ? QStringLiteral(":null") : u':' + v.toString());
    parts << QString::number(o.errorNumber) << o.errorText;
    return parts.join(u' ').toStdString();
}

// The statement through the Qt driver itself, its error as the layer numbers it.
ReadOutcome throughDriver(const QSqlDatabase& db, const QString& sql, const QVariantList& params)
{
    ReadOutcome out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    out.ok = q.prepare(sql);
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params[i]);
    out.ok = out.ok && q.exec();
    for (int i = 0; out.ok && i < q.record().count(); ++i)
        out.columns << q.record().fieldName(i);
    while (out.ok && q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        out.rows << row;
    }
    if (q.lastError().isValid()) {
        out.ok = false;
        bool number = false;
        out.errorNumber = q.lastError().nativeErrorCode().toInt(&number);
        if (!number || out.errorNumber == 0)
            out.errorNumber = -1;
        out.errorText = q.lastError().text();
    }
    return out;
}

ReadOutcome throughLayer(const QSqlDatabase& db, const QString& sql, const QVariantList& params)
{
    ReadOutcome out;
    Db::Error error;
    out.ok = Db::queryInParts(
        db, sql, params, 1, 1, 1,
        [&out](Db::Recordset part) {
            out.columns = part.columns();
            for (int r = 0; r < part.recordCount(); ++r)
                out.rows << QVariantList(part.row(r).begin(), part.row(r).end());
        },
        &error);
    if (!out.ok) {
        out.errorNumber = error.number;
        out.errorText = error.description;
    }
    return out;
}

// Rows are read with the values, column names and errors the Qt driver gives, whatever the
// stored type or the bound value's type; a failure after some rows keeps those rows handed.
TEST_F(DatabaseTest, QueriesGiveTheDriversValuesColumnsAndErrors)
{
    ASSERT_TRUE(Db::open(kConn, path(QStringLiteral("a.db")), false));
    QSqlDatabase db = Db::connection(kConn);
    ASSERT_TRUE(Db::exec(db, QStringLiteral("CREATE TABLE kinds (a INTEGER, b REAL, c TEXT, d BLOB, e, f DATETIME)")));
    ASSERT_TRUE(Db::exec(db, QStringLiteral("INSERT INTO kinds VALUES (1, 2.5, '中文 text', x'00ff', NULL, "
                                            "'2004-01-02 00:00:00'), (NULL, NULL, NULL, NULL, 3.0, ''), "
                                            "(-9223372036854775807 - 1, 1e300, '', x'', 7, 'x')")));
    const QString values = QStringLiteral("SELECT ? AS v, typeof(?) AS t, quote(?) AS q");
    const struct {
        QString sql;
        QVariantList params;
    } cases[] = {
        {QStringLiteral("SELECT a, b, c, d, e, f, a AS \"x\"\"y\", c || ? AS g FROM kinds"), {QStringLiteral("，")}},
        {QStringLiteral("SELECT * FROM kinds WHERE c = ?"), {QStringLiteral("nothing")}},
        {values, {QVariant(), QVariant(), QVariant()}},
        {values, {QString(), QString(), QString()}},
        {values, {QStringLiteral(""), QStringLiteral(""), QStringLiteral("")}},
        {values, {QStringLiteral("名称"), QStringLiteral("名称"), QStringLiteral("名称")}},
        {values, {5, 5, 5}},
        {values, {true, true, true}},
        {values, {2.5, 2.5, 2.5}},
        {values, {qlonglong(1) << 40, qlonglong(1) << 40, qlonglong(1) << 40}},
        {values, {QByteArray(), QByteArray(), QByteArray()}},
        {values, {QByteArray("ab"), QByteArray("ab"), QByteArray("ab")}},
        {values, {QDate(2004, 1, 2), QDate(2004, 1, 2), QDate(2004, 1, 2)}},
        {values, {QVariant(QMetaType::fromType<int>()), 1.5f, 7u}},
        {QStringLiteral("SELECT :name AS n"), {QStringLiteral("n")}},
        {QStringLiteral("SELECT ?, c || ? FROM kinds"), {1, QStringLiteral("，")}},
        {QStringLiteral("SELEKT 1"), {}},
        {QStringLiteral("SELECT * FROM missing"), {}},
        {QStringLiteral("SELECT 1; SELECT 2"), {}},
        {QStringLiteral("SELECT ?"), {}},
        {QStringLiteral("SELECT 1"), {3}},
        // The third row fails while it is read, after two rows were handed over.
        {QStringLiteral("SELECT abs(a) FROM kinds"), {}},
    };
    for (const auto& c : cases) {
        const ReadOutcome driver = throughDriver(db, c.sql, c.params);
        const ReadOutcome layer = throughLayer(db, c.sql, c.params);
        EXPECT_TRUE(sameOutcome(layer, driver))
            << c.sql.toStdString() << ": " << describe(layer) << " / " << describe(driver);
    }
    const ReadOutcome failed = throughLayer(db, QStringLiteral("SELECT abs(a) FROM kinds"), {});
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.rows.size(), 2);
    EXPECT_EQ(failed.errorNumber, 1);
}

// A long result comes in parts that double from the second one on, up to the largest part.
TEST_F(DatabaseTest, PartsDoubleUpToTheLargest)
{
    ASSERT_TRUE(Db::open(kConn, path(QStringLiteral("a.db")), true));
    QList<int> sizes;
    QList<qlonglong> numbers;
    ASSERT_TRUE(Db::queryInParts(Db::connection(kConn), QStringLiteral("SELECT n FROM t WHERE n < ? ORDER BY n"), {30},
                                 2, 3, 8, [&](Db::Recordset part) {
                                     sizes << part.recordCount();
                                     for (int r = 0; r < part.recordCount(); ++r)
                                         numbers << part.value(r, 0).toLongLong();
                                 }));
    EXPECT_EQ(sizes, (QList<int>{2, 3, 6, 8, 8, 3}));
    QList<qlonglong> expected;
    for (int n = 0; n < 30; ++n)
        expected << n;
    EXPECT_EQ(numbers, expected);
}

TEST(DatabaseDatesTest, DatesAreStoredAsSortableText)
{
    EXPECT_EQ(Db::dateText(QDate(2004, 5, 7)), QStringLiteral("2004-05-07 00:00:00"));
    EXPECT_EQ(Db::dateText(QDateTime(QDate(2004, 5, 7), QTime(9, 5))), QStringLiteral("2004-05-07 09:05:00"));
    EXPECT_EQ(Db::parseDate(QStringLiteral("2004-05-07")), QDateTime(QDate(2004, 5, 7), QTime(0, 0)));
    EXPECT_FALSE(Db::parseDate(QStringLiteral("2004-13-01")).isValid());
}

}  // namespace
