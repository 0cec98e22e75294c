// The report layouts' data source: the user's database by its absolute path, for reading only.
#include "core/modGeneral.h"
#include "core/rptEnvironment.h"
#include "support/AppFixture.h"

#include <QDir>

namespace {

class rptEnvironmentTest : public AppFixture
{
};

TEST_F(rptEnvironmentTest, ReadsTheLabelTablesWhateverTheCurrentFolder)
{
    openDatabase();
    insertRows(QStringLiteral("labelofinfile"), {{{QStringLiteral("inceptno"), QStringLiteral("Co.-I-001")}},
                                                 {{QStringLiteral("inceptno"), QStringLiteral("Co.-I-002")}}});
    insertRows(QStringLiteral("labelofdrawing"), {{{QStringLiteral("requisitionno"), QStringLiteral("R-1")}}});
    const QString cwd = QDir::currentPath();
    // Moves into the temporary folder so that the database is found only by its absolute path and
    // never relative to the current folder.
    ASSERT_TRUE(QDir::setCurrent(QDir::tempPath()));

    rptEnvironment env;
    ASSERT_TRUE(env.open());
    // Opening must leave the current folder where the test put it.
    EXPECT_EQ(QDir::currentPath(), QDir(QDir::tempPath()).canonicalPath());
    const auto in = env.OpneInTabel();
    ASSERT_TRUE(in);
    ASSERT_EQ(in->recordCount(), 2);
    EXPECT_EQ(in->columns().size(), 24);
    // Row 1 is the second inserted label, read back under a column name spelled in another case.
    EXPECT_EQ(in->text(1, QStringLiteral("InceptNo")), QStringLiteral("Co.-I-002"));
    EXPECT_EQ(env.OpenOutTable()->recordCount(), 0);
    EXPECT_EQ(env.OpenOutTable()->columns().size(), 29);
    EXPECT_EQ(env.OpenDrawingTable()->columns().size(), 28);
    EXPECT_EQ(env.OpenDrawingTable()->text(0, QStringLiteral("RequisitionNo")), QStringLiteral("R-1"));

    // Only the label tables, and nothing can be written through it.
    Db::Error e;
    // "infile" is not one of the label tables, so the lookup fails and fills in the error.
    EXPECT_FALSE(env.table(QStringLiteral("infile"), &e));
    EXPECT_TRUE(e.isSet());
    EXPECT_FALSE(Db::exec(Db::connection(rptEnvironment::ConnectionName), QStringLiteral("DELETE FROM labelofinfile")));
    // Counted through the program's own connection: both rows survive the refused delete.
    EXPECT_EQ(Db::scalar(modGeneral::DbConnection(), QStringLiteral("SELECT count(*) FROM labelofinfile")).toInt(), 2);

    env.close();
    EXPECT_FALSE(env.isOpen());
    QDir::setCurrent(cwd);
}

TEST_F(rptEnvironmentTest, AMissingDatabaseDoesNotOpen)
{
    ASSERT_TRUE(QFile::remove(dbPath()));
    rptEnvironment env;
    Db::Error e;
    EXPECT_FALSE(env.open(&e));
    EXPECT_TRUE(e.isSet());
    // A failed open must not create an empty database file in its place.
    EXPECT_FALSE(QFile::exists(dbPath()));
}

}  // namespace
