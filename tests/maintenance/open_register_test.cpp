// An open register window follows what the bulk commands stored (replace, delete, move, import):
// a browsed record shows what is stored now, a deleted one gives way to a new record, and a
// record being modified keeps the clerk's typing while its save names the record that changed.
#include "RecordMaintenanceFixture.h"

#include "maintenance/frmDelRecord.h"
#include "maintenance/frmMoveTo.h"
#include "maintenance/frmReplace.h"
#include "maintenance/frmUpdateTable.h"
#include "registers/common/window/RecordWindowBase.h"
#include "registers/drawing/frmDrawing.h"
#include "registers/incoming/frmInfile.h"

#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

using namespace modGeneral;

namespace {

// Builds on RecordMaintenanceFixture. Each test starts with the drawing register enabled, the
// drawing location and specialist lists written, label printing off and the clock fixed. Each test
// ends with the three register windows unloaded, so no open window carries its record into the
// next test.
class OpenRegisterTest : public RecordMaintenanceFixture
{
protected:
    void SetUp() override
    {
        RecordMaintenanceFixture::SetUp();
        DrawingEnabled = true;
        // These chunked lists contain J1 and 结构, the location and specialist that the drawing
        // record in the first test is stored with.
        WriteChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingLocal"), QStringLiteral("J1,J2"));
        WriteChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingSpecialist"), QStringLiteral("结构,给排水"));
        WriteIni(QStringLiteral("Report"), QStringLiteral("AlwaysPrintLabel"), QStringLiteral("False"));
        // A fixed clock keeps anything stamped with the current time the same on every run.
        clock.set(QDateTime(QDate(2004, 8, 28), QTime(9, 0)));
    }
    void TearDown() override
    {
        // The register windows are unloaded before the base teardown runs.
        for (const char* name : {"frmInfile", "frmOutfile", "frmDrawing"})
            Windows::unload(QLatin1String(name));
        RecordMaintenanceFixture::TearDown();
    }

    // Builds a 2004 incoming record whose issuing department is 市建设局, the value the replacements
    // look for. Its originalno 原001 is the field the modify test overwrites.
    static QVariantMap incoming(const QString& name, const QString& number)
    {
        return in(name, number, QStringLiteral("2004"),
                  {{QStringLiteral("issuedepart"), QStringLiteral("市建设局")},
                   {QStringLiteral("originalno"), QStringLiteral("原001")},
                   {QStringLiteral("share"), QStringLiteral("2")}});
    }
    // Opens the register window name and views the record as the query's jump does.
    template <typename T>
    T* openAndView(const QString& name, const QString& recordName, const QString& number,
                   const QString& requisition = QString())
    {
        auto* w = open<T>(name);
        // cmdRefresh_Click takes the record to show from these query globals. The requisition
        // stays empty unless given; only the drawing case passes one (R-7).
        QueryRecordName = recordName;
        QueryRecordNo = number;
        QueryRequisitionNo = requisition;
        // If the window failed to open, the refresh is skipped. The status check below then fails,
        // and the caller's null check stops the test.
        if (w)
            w->cmdRefresh_Click();
        EXPECT_EQ(GetStatusText(2), QStringLiteral("浏览记录"));
        // Dialogs are cleared so that later checks see only what the bulk command shows.
        dialogs.clear();
        return w;
    }
    void replace(const QString& range, const QString& find, const QString& by)
    {
        auto* w = open<frmReplace>(QStringLiteral("frmReplace"));
        const int i = w->cobFilter->findText(range);
        w->cobFilter->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, which only a user's choice does. The signal is
        // emitted here so the window runs its range handling for the chosen entry.
        w->cobFilter->activated(i);
        w->txtFind->setText(find);
        w->txtReplace->setText(by);
        // The queued Yes answers the question the replacement asks before it changes anything.
        dialogs.answerNext(Dialogs::Answer::Yes);
        w->cmdOK->click();
        // Unloading lets the next call open a fresh replace window with no leftover range or text.
        Windows::unload(QStringLiteral("frmReplace"));
    }
    // Deletes the incoming records whose number contains part, as the clerk does in 记录删除.
    void deleteIncoming(const QString& part)
    {
        auto* w = open<frmDelRecord>(QStringLiteral("frmDelRecord"));
        w->Text1->setText(part);
        // The search for the typed number part runs before Check1 is ticked and the deletion is
        // asked for, with Yes queued for its confirmation.
        w->lblOK_Click();
        w->Check1->setChecked(true);
        dialogs.answerNext(Dialogs::Answer::Yes);
        w->cmdDel_Click();
        Windows::unload(QStringLiteral("frmDelRecord"));
    }
    // Reads the first row only, with the column name lowercased to match the row map's keys. With
    // no row it yields an empty string, because both value calls fall back to defaults.
    static QString stored(const QString& table, const char* column)
    {
        return rows(table).value(0).value(QString::fromLatin1(column).toLower()).toString();
    }
};

// Each register holds one record with 市建设局 in it. The window browsing that record must show the
// replaced value straight after the bulk command, without the test refreshing it.
TEST_F(OpenRegisterTest, ABrowsedRecordShowsWhatAReplacementStoredInEachRegister)
{
    insertRows(QStringLiteral("infile"), {incoming(QStringLiteral("通知"), QStringLiteral("N-1"))});
    insertRows(QStringLiteral("outfile"), {{{QStringLiteral("filename"), QStringLiteral("函")},
                                             {QStringLiteral("issueno"), QStringLiteral("O-1")},
                                             {QStringLiteral("issuedate"), QStringLiteral("2004-03-01 00:00:00")},
                                             {QStringLiteral("localyear"), QStringLiteral("2004")},
                                             {QStringLiteral("filetype"), QStringLiteral("Root1")},
                                             {QStringLiteral("fileclass"), QStringLiteral("Node1")},
                                             {QStringLiteral("firsttypeindex"), 0},
                                             {QStringLiteral("secondtypeindex"), 0},
                                             {QStringLiteral("inceptunit"), QStringLiteral("市建设局")}}});
    // The drawing record is found by number and requisition together, so its case passes R-7.
    insertRows(QStringLiteral("drawing"), {{{QStringLiteral("drawingname"), QStringLiteral("总图")},
                                             {QStringLiteral("drawingno"), QStringLiteral("S-1")},
                                             {QStringLiteral("RequisitionNo"), QStringLiteral("R-7")},
                                             {QStringLiteral("DrawingLocation"), QStringLiteral("J1")},
                                             {QStringLiteral("Specialist"), QStringLiteral("结构")},
                                             {QStringLiteral("drawingfrom"), QStringLiteral("市建设局")},
                                             {QStringLiteral("indate"), QStringLiteral("2004-03-01 00:00:00")},
                                             {QStringLiteral("firsttypeindex"), 0},
                                             {QStringLiteral("secondtypeindex"), 0}}});
    struct Case {
        const char* window;
        const char* range;
        const char* name;
        const char* number;
        const char* requisition;
        int field;  // the field that shows 市建设局
    };
    // The field index differs per window because each register lays out its fields differently.
    const Case cases[] = {
        {"frmInfile", "收文记录", "通知", "N-1", "", 2},
        {"frmOutfile", "发文记录", "函", "O-1", "", 4},
        {"frmDrawing", "图纸记录", "总图", "S-1", "R-7", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        auto* w = openAndView<RecordWindowBase>(QLatin1String(c.window), QString::fromUtf8(c.name),
                                                QLatin1String(c.number), QLatin1String(c.requisition));
        // ASSERT stops here because w is dereferenced below.
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->txtInput[c.field]->text(), QStringLiteral("市建设局"));
        // The range is that register's own, so exactly one record matches and the message reports
        // 1 replacement.
        replace(QString::fromUtf8(c.range), QStringLiteral("市建设局"), QStringLiteral("市住建局"));
        ASSERT_TRUE(dialogs.sawText(QStringLiteral("共进行了 1 处替换")));
        EXPECT_EQ(w->txtInput[c.field]->text(), QStringLiteral("市住建局"));
        EXPECT_EQ(GetStatusText(2), QStringLiteral("浏览记录"));
        // The window is unloaded before the next case opens another register.
        Windows::unload(QLatin1String(c.window));
    }
}

TEST_F(OpenRegisterTest, AModifiedRecordKeepsTheTypingAndItsSaveNamesTheRecordThatChanged)
{
    insertRows(QStringLiteral("infile"), {incoming(QStringLiteral("通知"), QStringLiteral("N-1"))});
    auto* w = openAndView<frmInfile>(QStringLiteral("frmInfile"), QStringLiteral("通知"), QStringLiteral("N-1"));
    w->ModifyRecord();
    // Field 4 is the one saved to originalno, as the stored value checked after the second save
    // shows.
    typeInto(w->txtInput[4], QStringLiteral("Y-002"));
    replace(QStringLiteral("收文记录"), QStringLiteral("市建设局"), QStringLiteral("市住建局"));
    // The typing stays while the record is modified.
    EXPECT_EQ(GetStatusText(2), QStringLiteral("修改记录！"));
    EXPECT_EQ(w->txtInput[4]->text(), QStringLiteral("Y-002"));

    // Cleared so that lastText is what the save shows.
    dialogs.clear();
    w->cmdSave_Click();
    EXPECT_EQ(dialogs.lastText(),
              QStringLiteral("保存错误：\r正在修改的记录“通知”（编号 N-1）已被其他操作更改，修改未保存！\r"
                             "窗口现显示该记录已存储的内容，并保留了您修改过的内容，请核对后再保存。      "));
    // The refused save stored nothing: originalno still holds the value from insertion.
    EXPECT_EQ(stored(QStringLiteral("infile"), "originalno"), QStringLiteral("原001"));
    // What is stored now, with the clerk's change over it, still being modified.
    EXPECT_EQ(w->txtInput[2]->text(), QStringLiteral("市住建局"));
    EXPECT_EQ(w->txtInput[4]->text(), QStringLiteral("Y-002"));
    EXPECT_EQ(GetStatusText(2), QStringLiteral("修改记录！"));
    EXPECT_TRUE(w->hasUnsavedChanges());

    // The second save goes through, because the window now holds the stored content with the
    // typing over it.
    w->cmdSave_Click();
    // The count stays 1: the record is updated in place, not added again.
    ASSERT_EQ(count(QStringLiteral("infile")), 1);
    EXPECT_EQ(stored(QStringLiteral("infile"), "originalno"), QStringLiteral("Y-002"));
    EXPECT_EQ(stored(QStringLiteral("infile"), "issuedepart"), QStringLiteral("市住建局"));
    // After a successful save the window goes on to a new record.
    EXPECT_EQ(GetStatusText(2), QStringLiteral("编辑新记录"));
}

TEST_F(OpenRegisterTest, ADeletedRecordGivesWayToANewOneUnlessItIsBeingModified)
{
    insertRows(QStringLiteral("infile"), {incoming(QStringLiteral("通知"), QStringLiteral("N-1")),
                                          incoming(QStringLiteral("函"), QStringLiteral("N-2"))});
    auto* w = openAndView<frmInfile>(QStringLiteral("frmInfile"), QStringLiteral("通知"), QStringLiteral("N-1"));
    // findLeaf looks for a tree leaf labelled name【number】.
    ASSERT_NE(RecordWindowTesting::findLeaf(w, QStringLiteral("通知【N-1】")), nullptr);
    deleteIncoming(QStringLiteral("N-1"));
    // Only N-1 contains the part N-1, so the record N-2 remains.
    ASSERT_EQ(count(QStringLiteral("infile")), 1);
    EXPECT_EQ(GetStatusText(2), QStringLiteral("编辑新记录"));
    // Field 5, which showed the deleted record's name, no longer does once the window turns to a
    // new record.
    EXPECT_NE(w->txtInput[5]->text(), QStringLiteral("通知"));
    EXPECT_EQ(RecordWindowTesting::findLeaf(w, QStringLiteral("通知【N-1】")), nullptr);

    // Being modified: the typing stays, and the save says which record is gone.
    QueryRecordName = QStringLiteral("函");
    QueryRecordNo = QStringLiteral("N-2");
    // The refresh reuses the empty requisition left by openAndView.
    w->cmdRefresh_Click();
    w->ModifyRecord();
    typeInto(w->rtbResult, QStringLiteral("ok"));
    deleteIncoming(QStringLiteral("N-2"));
    EXPECT_EQ(w->rtbResult->toPlainText(), QStringLiteral("ok"));
    dialogs.clear();
    w->cmdSave_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("保存错误：\r正在修改的记录“函”（编号 N-2）已被删除，修改未保存！\r"
                                                 "窗口中仍保留已输入的内容。      "));
    // The refused save does not bring the deleted record back: the table is empty.
    EXPECT_EQ(count(QStringLiteral("infile")), 0);
    EXPECT_EQ(w->rtbResult->toPlainText(), QStringLiteral("ok"));
    EXPECT_EQ(GetStatusText(2), QStringLiteral("修改记录！"));
}

TEST_F(OpenRegisterTest, AMovedRecordIsShownUnderItsNewNumberAndAnImportJoinsTheTree)
{
    insertRows(QStringLiteral("infile"), {incoming(QStringLiteral("通知"), QStringLiteral("N-1"))});
    auto* w = openAndView<frmInfile>(QStringLiteral("frmInfile"), QStringLiteral("通知"), QStringLiteral("N-1"));
    // The record to move is given only through the clipboard, which is set before frmMoveTo opens.
    // txtToNo below supplies only the new number.
    WriteIni(QStringLiteral("No-Rule"), QStringLiteral("Locked"), QStringLiteral("False"));
    Shell::setClipboardText(QStringLiteral("N-1"));
    auto* move = open<frmMoveTo>(QStringLiteral("frmMoveTo"));
    move->optSort[0]->click();
    move->cobFirstType->setCurrentIndex(0);
    // Each combo box choice is followed by activated, for the same reason as in replace.
    move->cobFirstType->activated(0);
    move->cobSecondType->setCurrentIndex(0);
    move->cobSecondType->activated(0);
    move->txtToNo->setText(QStringLiteral("N-9"));
    move->cmdOK->click();
    ASSERT_EQ(stored(QStringLiteral("infile"), "inceptno"), QStringLiteral("N-9"));
    // The browsing window shows the new number without being refreshed, and the tree below lists
    // the record under it.
    EXPECT_EQ(w->txtInput[0]->text(), QStringLiteral("N-9"));
    EXPECT_EQ(GetStatusText(2), QStringLiteral("浏览记录"));
    ASSERT_NE(RecordWindowTesting::findLeaf(w, QStringLiteral("通知【N-9】")), nullptr);
    Windows::unload(QStringLiteral("frmMoveTo"));

    // In SQLite, CREATE TABLE AS SELECT with WHERE 0 copies infile's columns but no rows. This
    // gives an empty import source.
    ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("CREATE TABLE infile1 AS SELECT * FROM infile WHERE 0")));
    ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("INSERT INTO infile1 (filename, inceptno, localyear, filetype, "
                                                        "fileclass, firsttypeindex, secondtypeindex) "
                                                        "VALUES ('旧文', 'N-50', '2004', 'Root1', 'Node1', 0, 0)")));
    auto* import = open<frmUpdateTable>(QStringLiteral("frmUpdateTable"));
    import->optTable[0]->setChecked(true);
    import->cmdAppendRec_Click();
    ASSERT_EQ(dialogs.lastText(), QStringLiteral("收文记录已成功导入数据库！"));
    // The imported record joins the open window's tree, while the record being browsed stays at
    // N-9.
    EXPECT_NE(RecordWindowTesting::findLeaf(w, QStringLiteral("旧文【N-50】")), nullptr);
    EXPECT_EQ(w->txtInput[0]->text(), QStringLiteral("N-9"));
    Windows::unload(QStringLiteral("frmUpdateTable"));
}

}  // namespace
