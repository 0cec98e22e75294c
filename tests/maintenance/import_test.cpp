// The import window: rows of an old table appended by column names, refusals that change
// nothing, the question before importing rows the target already holds, one import per opening.
#include "MaintenanceFixture.h"

#include "core/Windows.h"
#include "maintenance/frmUpdateTable.h"
#include "query/KeywordQuery.h"
#include "support/RefusingDatabase.h"

#include <QPushButton>
#include <QRadioButton>

using namespace modGeneral;

class ImportTest : public MaintenanceFixture
{
protected:
    // dynamic_cast yields null if the shown window is not a frmUpdateTable, which is why the tests
    // check the pointer before use.
    frmUpdateTable* open() { return dynamic_cast<frmUpdateTable*>(Windows::show(QStringLiteral("frmUpdateTable"))); }
    static void exec(const QString& sql) { ASSERT_TRUE(Db::exec(DbConnection(), sql)); }
};

TEST_F(ImportTest, AppendsTheOldRowsByColumnNameAndKeepsTheSource)
{
    // Fewer columns than the target, in another order and spelling.
    exec(QStringLiteral("CREATE TABLE drawing1 (DrawingName TEXT, requisitionno TEXT, \"briefinfo\" TEXT)"));
    exec(QStringLiteral("INSERT INTO drawing1 VALUES ('总图', 'T-001', '备注一'), ('立面', 'T-002', NULL)"));
    frmUpdateTable* w = open();
    ASSERT_NE(w, nullptr);
    w->optTable[2]->setChecked(true);
    w->cmdAppendRec_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("图纸记录已成功导入数据库！"));
    EXPECT_EQ(Db::scalar(DbConnection(), QStringLiteral("SELECT drawingname FROM drawing WHERE requisitionno = 'T-001'"))
                  .toString(),
              QStringLiteral("总图"));
    EXPECT_EQ(rowCount(QStringLiteral("drawing")), 2);
    // The source table keeps both rows, so the import copies rows rather than moving them.
    EXPECT_EQ(rowCount(QStringLiteral("drawing1")), 2);
    // The disabled button is the one-import-per-opening rule: a second click in this window cannot
    // import again.
    EXPECT_FALSE(w->cmdAppendRec->isEnabled());
}

TEST_F(ImportTest, NoChoiceAMissingTableOrAForeignColumnChangeNothing)
{
    frmUpdateTable* w = open();
    // With no table option chosen, the click shows no dialog and still disables the button.
    w->cmdAppendRec_Click();
    EXPECT_FALSE(w->cmdAppendRec->isEnabled());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    Windows::unload(QStringLiteral("frmUpdateTable"));

    w = open();
    w->optTable[0]->setChecked(true);
    w->cmdAppendRec_Click();
    EXPECT_TRUE(dialogs.sawText(QStringLiteral("数据库中没有源表 infile1")));
    Windows::unload(QStringLiteral("frmUpdateTable"));

    // This column's name holds SQL text. The checks below, that outfile still exists and is empty,
    // show the name is refused as a name that is not in the target and is never run as part of a
    // statement.
    exec(QStringLiteral("CREATE TABLE outfile1 (issueno TEXT, \"x); DROP TABLE outfile; --\" TEXT)"));
    exec(QStringLiteral("INSERT INTO outfile1 VALUES ('O-1', 'y')"));
    dialogs.clear();
    w = open();
    w->optTable[1]->setChecked(true);
    w->cmdAppendRec_Click();
    EXPECT_TRUE(dialogs.sawText(QStringLiteral("在目标表中不存在")));
    EXPECT_TRUE(Db::tableExists(DbConnection(), QStringLiteral("outfile")));
    EXPECT_EQ(rowCount(QStringLiteral("outfile")), 0);
}

TEST_F(ImportTest, AsksBeforeImportingRowsTheTargetHoldsAlready)
{
    addIncoming(2);
    // infile1 is a copy of infile, so both of its rows carry numbers the target already holds, and
    // the question reports 2.
    exec(QStringLiteral("CREATE TABLE infile1 AS SELECT * FROM infile"));
    // The answer is queued before the window opens and is taken by the question the click asks.
    // Answering No leaves the target at 2 rows.
    dialogs.answerNext(Dialogs::Answer::No);
    frmUpdateTable* w = open();
    w->optTable[0]->setChecked(true);
    w->cmdAppendRec_Click();
    EXPECT_TRUE(dialogs.sawText(QStringLiteral("目标表中已有 2 条记录的编号与源表相同")));
    EXPECT_EQ(rowCount(QStringLiteral("infile")), 2);
    Windows::unload(QStringLiteral("frmUpdateTable"));

    dialogs.answerNext(Dialogs::Answer::Yes);
    w = open();
    w->optTable[0]->setChecked(true);
    w->cmdAppendRec_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("收文记录已成功导入数据库！"));
    // After Yes the count goes from 2 to 4, so duplicate numbers are appended as new rows, not
    // merged.
    EXPECT_EQ(rowCount(QStringLiteral("infile")), 4);
}

TEST_F(ImportTest, ImportedDatesWithoutATimeOfDayAreFoundByDateKeywords)
{
    // Old tables hold their dates without a time of day.
    exec(QStringLiteral("CREATE TABLE infile1 (inceptno TEXT, filename TEXT, inceptdate TEXT)"));
    exec(QStringLiteral("INSERT INTO infile1 VALUES ('旧-1', '月初', '2004-05-01'), ('旧-2', '月中', '2004-05-20'), "
                        "('旧-3', '下月', '2004-06-02'), ('旧-4', '上月', '2004-04-30')"));
    // This row is stored with a time of day, unlike the imported ones, so each query must match
    // both forms.
    insertRows(QStringLiteral("infile"), {{{QStringLiteral("inceptno"), QStringLiteral("新-1")},
                                           {QStringLiteral("filename"), QStringLiteral("新录入")},
                                           {QStringLiteral("inceptdate"), QStringLiteral("2004-05-01 00:00:00")}}});
    frmUpdateTable* w = open();
    w->optTable[0]->setChecked(true);
    w->cmdAppendRec_Click();
    ASSERT_EQ(dialogs.lastText(), QStringLiteral("收文记录已成功导入数据库！"));

    // Runs a keyword query on incoming records, fails the test on a query error, and returns the
    // filename of each found row, sorted so row order does not matter.
    auto names = [](const char* line) {
        const KeywordQuery::Run r = KeywordQuery::Execute(KeywordQuery::Kind::Incoming, QString::fromUtf8(line),
                                                          KeywordQuery::Dialect::Query, false, QString());
        EXPECT_FALSE(r.failed) << r.error.description.toStdString();
        QStringList out;
        for (const KeywordQuery::Found& f : r.found)
            out << r.rows.text(f.row, QStringLiteral("filename"));
        out.sort();
        return out;
    };
    // The month keyword takes both May rows and the new row, but not 2004-06-02 or 2004-04-30. The
    // day keyword takes 05-01 in both stored forms. The range from 05-02 to 05-31 takes only
    // 05-20.
    EXPECT_EQ(names("%2004-05"), (QStringList{QStringLiteral("新录入"), QStringLiteral("月中"), QStringLiteral("月初")}));
    EXPECT_EQ(names("%2004-05-01"), (QStringList{QStringLiteral("新录入"), QStringLiteral("月初")}));
    EXPECT_EQ(names("%2004-05-02,%2004-05-31"), QStringList{QStringLiteral("月中")});
}

// Imported rows of years the class tree does not list yet: their years join the list (in
// order), so the register tree shows them; a drawing import, whose tree has no years, adds none.
TEST_F(ImportTest, YearsOfImportedRowsJoinTheTreeYears)
{
    // The tree already lists 2005 and 2026. The import adds 2004 and 2010 (the latter trimmed of
    // spaces), adds no second 2005, and skips the empty value, the NULL and '20,1'. The list stays
    // in ascending order.
    WriteIni(QStringLiteral("Load"), QStringLiteral("Phase"), QStringLiteral("2005,2026"));
    exec(QStringLiteral("CREATE TABLE infile1 (inceptno TEXT, filename TEXT, localyear TEXT)"));
    exec(QStringLiteral(
        "INSERT INTO infile1 VALUES ('I-1', '甲', '2004'), ('I-2', '乙', ' 2010 '), ('I-3', '丙', '2005'), "
        "('I-4', '丁', ''), ('I-5', '戊', NULL), ('I-6', '己', '20,1')"));
    frmUpdateTable* w = open();
    ASSERT_NE(w, nullptr);
    w->optTable[0]->setChecked(true);
    w->cmdAppendRec_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("收文记录已成功导入数据库！"));
    EXPECT_EQ(ReadIni(QStringLiteral("Load"), QStringLiteral("Phase")), QStringLiteral("2004,2005,2010,2026"));
    Windows::unload(QStringLiteral("frmUpdateTable"));

    exec(QStringLiteral("CREATE TABLE drawing1 (requisitionno TEXT, localyear TEXT)"));
    exec(QStringLiteral("INSERT INTO drawing1 VALUES ('T-1', '1999')"));
    w = open();
    w->optTable[2]->setChecked(true);
    w->cmdAppendRec_Click();
    // A drawing import carrying 1999 leaves the list as it was.
    EXPECT_EQ(ReadIni(QStringLiteral("Load"), QStringLiteral("Phase")), QStringLiteral("2004,2005,2010,2026"));
}

// Another program's lock, its open read or a failing disk: the import waits at most once and says
// the true cause in the program's words, never that the source table is missing. Neither the
// target nor the tree's years change.
TEST_F(ImportTest, ARefusedImportSaysWhyWaitingOnceAndChangesNothing)
{
    WriteIni(QStringLiteral("Load"), QStringLiteral("Phase"), QStringLiteral("2004"));
    exec(QStringLiteral("CREATE TABLE infile1 (inceptno TEXT, filename TEXT, localyear TEXT)"));
    exec(QStringLiteral("INSERT INTO infile1 VALUES ('I-1', '甲', '2001'), ('I-2', '乙', '2002')"));
    // Each fault is active only inside the inner block, so the checks after it see the state the
    // refusal left.
    for (const RefusingDatabase::Fault fault : RefusingDatabase::kFaults) {
        SCOPED_TRACE(RefusingDatabase::name(fault));
        frmUpdateTable* w = open();
        ASSERT_NE(w, nullptr);
        w->optTable[0]->setChecked(true);
        dialogs.clear();
        {
            RefusingDatabase refusing(fault, dbPath());
            ASSERT_TRUE(refusing.active());
            w->cmdAppendRec_Click();
            EXPECT_LE(HeldDatabase::waits(), 1);
        }
        // Exactly one dialog, so the refusal is not followed by a second message such as a missing
        // source table.
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.lastText(),
                  RefusingDatabase::expectedText(fault, dbPath(), QStringLiteral("导入未完成，目标表未作任何改动")));
        EXPECT_EQ(rowCount(QStringLiteral("infile")), 0);
        // On success 2001 and 2002 would join the list, as the end of this test shows, so an
        // unchanged list proves the years were not added.
        EXPECT_EQ(ReadIni(QStringLiteral("Load"), QStringLiteral("Phase")), QStringLiteral("2004"));
        Windows::unload(QStringLiteral("frmUpdateTable"));
    }
    // Nothing was imported: once the cause is gone the same window imports.
    frmUpdateTable* w = open();
    w->optTable[0]->setChecked(true);
    {
        // A refusal in the same window does not use up its one import: the button stays enabled,
        // and the next click imports both rows and adds both years.
        RefusingDatabase refusing(RefusingDatabase::Fault::Locked, dbPath());
        w->cmdAppendRec_Click();
    }
    ASSERT_TRUE(w->cmdAppendRec->isEnabled());
    w->cmdAppendRec_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("收文记录已成功导入数据库！"));
    EXPECT_EQ(rowCount(QStringLiteral("infile")), 2);
    EXPECT_EQ(ReadIni(QStringLiteral("Load"), QStringLiteral("Phase")), QStringLiteral("2001,2002,2004"));
}
