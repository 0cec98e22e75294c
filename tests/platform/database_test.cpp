// The database layer: damaged files fail at opening, compaction into a new file only, and
// transactions that roll back unless committed.
#include "platform/Database.h"
#include "support/OrdinaryUser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

TEST(DatabaseDatesTest, DatesAreStoredAsSortableText)
{
    EXPECT_EQ(Db::dateText(QDate(2004, 5, 7)), QStringLiteral("2004-05-07 00:00:00"));
    EXPECT_EQ(Db::dateText(QDateTime(QDate(2004, 5, 7), QTime(9, 5))), QStringLiteral("2004-05-07 09:05:00"));
    EXPECT_EQ(Db::parseDate(QStringLiteral("2004-05-07")), QDateTime(QDate(2004, 5, 7), QTime(0, 0)));
    EXPECT_FALSE(Db::parseDate(QStringLiteral("2004-13-01")).isValid());
}

}  // namespace
