// The structure window: an older database loses the obsolete column from its four tables with
// its rows kept and the marker written; a current one only gets the marker; a refused change
// keeps the marker as it was.
#include "MaintenanceFixture.h"

#include "core/Windows.h"
#include "maintenance/frmUpdateDBStructure.h"
#include "support/RefusingDatabase.h"

#include <QLabel>

using namespace modGeneral;

class StructureTest : public MaintenanceFixture
{
protected:
    void SetUp() override
    {
        MaintenanceFixture::SetUp();
        WriteIni(QStringLiteral("Other"), QStringLiteral("DataStructureUpdate"), QStringLiteral("040404,25,30,28"));
    }
    void makeOldStructure()
    {
        for (const QString& table : frmUpdateDBStructure::StepTables())
            ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("ALTER TABLE ") + Db::quote(table) +
                                                     QStringLiteral(" ADD COLUMN \"local-Preview\" TEXT")));
    }
    static bool hasOldColumn(const QString& table)
    {
        return Db::columnNames(DbConnection(), table).contains(QStringLiteral("local-Preview"), Qt::CaseInsensitive);
    }
    frmUpdateDBStructure* open()
    {
        return dynamic_cast<frmUpdateDBStructure*>(Windows::show(QStringLiteral("frmUpdateDBStructure")));
    }
    QString marker() const { return ReadIni(QStringLiteral("Other"), QStringLiteral("DataStructureUpdate")); }
};

TEST_F(StructureTest, ACurrentDatabaseOnlyGetsTheMarkerAndTheWindowCloses)
{
    frmUpdateDBStructure* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->lblTip->text(), QStringLiteral("数据库结构更新：\n数据库结构已更新，2 秒钟后将自动关闭本窗口！"));
    EXPECT_EQ(marker(), StructureMarker);
    clock.advance(1000);
    EXPECT_EQ(w->lblTip->text(), QStringLiteral("数据库结构更新：\n数据库结构已更新，1 秒钟后将自动关闭本窗口！"));
    clock.advance(1000);
    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("frmUpdateDBStructure")));
    clock.advance(1000);
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmUpdateDBStructure")));
    EXPECT_EQ(Db::columnNames(DbConnection(), QStringLiteral("infile")).size(), 24);
}

TEST_F(StructureTest, AnOlderDatabaseLosesTheColumnKeepsItsRowsAndGetsTheMarker)
{
    makeOldStructure();
    addIncoming(7);
    insertRows(QStringLiteral("outfile"), {{{QStringLiteral("issueno"), QStringLiteral("发1")}}});
    frmUpdateDBStructure* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->lblTip->text(), QStringLiteral("数据库结构更新：\n数据库结构尚未更新，5 秒钟后将自动更新！"));
    for (int shown = 4; shown >= 0; --shown) {
        clock.advance(1000);
        EXPECT_TRUE(w->lblTip->text().endsWith(QString::number(shown) + QStringLiteral(" 秒钟后将自动更新！")));
        EXPECT_TRUE(hasOldColumn(QStringLiteral("infile")));
    }
    EXPECT_NE(marker(), StructureMarker);
    clock.advance(1000);  // the sixth tick runs the change, its walks and pauses, and closes
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmUpdateDBStructure")));
    for (const QString& table : frmUpdateDBStructure::StepTables())
        EXPECT_FALSE(hasOldColumn(table)) << table.toStdString();
    EXPECT_EQ(rowCount(QStringLiteral("infile")), 7);
    EXPECT_EQ(rowCount(QStringLiteral("outfile")), 1);
    EXPECT_EQ(marker(), StructureMarker);
    EXPECT_GE(clock.pausedMs(), 1000 + 1000 + 1000 + 2000);
}

TEST_F(StructureTest, ARefusedChangeKeepsTheTablesAndTheMarker)
{
    makeOldStructure();
    // An index on the column makes the database refuse to drop it from the label table.
    ASSERT_TRUE(Db::exec(DbConnection(),
                         QStringLiteral("CREATE INDEX keep_it ON labelofoutfile (\"local-Preview\")")));
    open();
    clock.advance(6000);
    EXPECT_TRUE(dialogs.sawText(QStringLiteral("数据库结构更新失败，数据库保持原样！")));
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmUpdateDBStructure")));
    for (const QString& table : frmUpdateDBStructure::StepTables())
        EXPECT_TRUE(hasOldColumn(table)) << table.toStdString();
    EXPECT_EQ(marker(), QStringLiteral("040404,25,30,28"));
}

// Another program's lock, its open read or a failing disk: a structure that could not be read is
// not taken for a current one, and a change that could not be made is told by its cause, after
// one wait at most. The old column and the marker stay, so the window comes again.
TEST_F(StructureTest, ARefusedReadOrChangeSaysWhyAndKeepsTheMarker)
{
    makeOldStructure();
    for (const RefusingDatabase::Fault fault : RefusingDatabase::kFaults) {
        SCOPED_TRACE(RefusingDatabase::name(fault));
        dialogs.clear();
        {
            RefusingDatabase refusing(fault, dbPath());
            ASSERT_TRUE(refusing.active());
            open();
            clock.advance(6000);
            EXPECT_LE(HeldDatabase::waits(), 1);
        }
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.lastText(),
                  RefusingDatabase::expectedText(fault, dbPath(), QStringLiteral("数据库结构未更新，数据库保持原样")));
        EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmUpdateDBStructure")));
        for (const QString& table : frmUpdateDBStructure::StepTables())
            EXPECT_TRUE(hasOldColumn(table)) << table.toStdString();
        EXPECT_EQ(marker(), QStringLiteral("040404,25,30,28"));
    }
}
