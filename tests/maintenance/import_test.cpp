// The import window: rows of an old table appended by column names, refusals that change
// nothing, the question before importing rows the target already holds, one import per opening.
#include "MaintenanceFixture.h"

#include "maintenance/frmUpdateTable.h"
#include "shell/Windows.h"

#include <QPushButton>
#include <QRadioButton>

using namespace modGeneral;

class ImportTest : public MaintenanceFixture
{
protected:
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
    EXPECT_EQ(rowCount(QStringLiteral("drawing1")), 2);
    EXPECT_FALSE(w->cmdAppendRec->isEnabled());
}

TEST_F(ImportTest, NoChoiceAMissingTableOrAForeignColumnChangeNothing)
{
    frmUpdateTable* w = open();
    w->cmdAppendRec_Click();
    EXPECT_FALSE(w->cmdAppendRec->isEnabled());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    Windows::unload(QStringLiteral("frmUpdateTable"));

    w = open();
    w->optTable[0]->setChecked(true);
    w->cmdAppendRec_Click();
    EXPECT_TRUE(dialogs.sawText(QStringLiteral("数据库中没有源表 infile1")));
    Windows::unload(QStringLiteral("frmUpdateTable"));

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
    exec(QStringLiteral("CREATE TABLE infile1 AS SELECT * FROM infile"));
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
    EXPECT_EQ(rowCount(QStringLiteral("infile")), 4);
}
