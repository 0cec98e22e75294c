// Viewing a stored drawing, the modify gesture and the save of a modified record.
#include "DrawingFixture.h"

#include "registers/common/window/RecordControls.h"

#include <QAction>

using namespace modGeneral;

class ModifyTest : public DrawingFixture
{
protected:
    // Two receptions of one drawing and version, with different requisition numbers.
    frmDrawing* openTwoReceptions()
    {
        // Two rows for the same drawing and version that differ in requisition number: TZ-001 with
        // three issue rows, TZ-002 with none and incopy 5. The fixture views TZ-002 and clears
        // dialogs, so each test starts browsing TZ-002.
        insertRows(QStringLiteral("drawing"),
                   {drawing({{QStringLiteral("inceptunit"), QStringLiteral("施工队#监理#设计院")},
                             {QStringLiteral("inceptcopy"), QStringLiteral("1#1#2")},
                             {QStringLiteral("inceptman"), QStringLiteral("张三##王五")}}),
                    drawing({{QStringLiteral("requisitionno"), QStringLiteral("TZ-002")},
                             {QStringLiteral("incopy"), QStringLiteral("5")}})});
        frmDrawing* w = open();
        viewLeaf(w, QStringLiteral("J01结构施工图【TZ-002<S-101>】"));
        dialogs.clear();
        return w;
    }
};

TEST_F(ModifyTest, ViewShowsTheRecordLockedAndCopiesItIntoTheLabelTable)
{
    frmDrawing* w = openTwoReceptions();
    viewLeaf(w, QStringLiteral("J01结构施工图【TZ-001<S-101>】"));
    EXPECT_EQ(status(), QStringLiteral("浏览记录"));
    EXPECT_EQ(w->lvw->topLevelItemCount(), 3);
    EXPECT_EQ(w->SSTab1->currentIndex(), 1);
    // Field 0 holds the received copies and field 5 the receive date, both read from the TZ-001
    // row.
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("2"));
    EXPECT_EQ(field(w, 5)->text(), QStringLiteral("2004-03-01"));
    EXPECT_EQ(w->cobLocal->currentText(), QStringLiteral("J01"));
    // While browsing, every entry box, the issue editor, the callback text and the specialist
    // combo are locked. Print stays available and Save does not.
    for (QLineEdit* e : std::as_const(w->txtInput))
        EXPECT_TRUE(e->isReadOnly()) << e->objectName().toStdString();
    EXPECT_TRUE(w->txtRecieve[0]->isReadOnly());
    EXPECT_TRUE(w->rtbCallback->isReadOnly());
    EXPECT_TRUE(RecordControls::isLocked(w->cobSpecialist));
    EXPECT_FALSE(w->cobUnitName->isEnabled());
    EXPECT_FALSE(w->cmdSave->isEnabled());
    EXPECT_TRUE(w->cmdPrint->isEnabled());
    // Viewing copies the shown record into labelofdrawing as a single row, replacing the earlier
    // view's copy. After two views it therefore holds only TZ-001.
    const auto label = rows(QStringLiteral("labelofdrawing"));
    ASSERT_EQ(label.size(), 1);
    EXPECT_EQ(label.first().value("requisitionno").toString(), QStringLiteral("TZ-001"));
    EXPECT_EQ(label.first().value("inceptman").toString(), QStringLiteral("张三##王五"));
    // The stored list positions, as stored.
    EXPECT_EQ(label.first().value("firsttypeindex").toInt(), 0);
    EXPECT_EQ(label.first().value("secondtypeindex").toInt(), 0);

    // The second reception has no issue rows.
    viewLeaf(w, QStringLiteral("J01结构施工图【TZ-002<S-101>】"));
    // TZ-002 has empty issue columns, so its list is empty and copies shows its own 5.
    EXPECT_EQ(w->lvw->topLevelItemCount(), 0);
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("5"));

    // A key that matches no row: the message, an emptied list, the rest unchanged.
    QueryRecordName = QStringLiteral("无此图");
    QueryRecordNo = QStringLiteral("S-101");
    QueryRequisitionNo = QStringLiteral("TZ-002");
    dialogs.clear();
    // Refresh looks the record up by the three Query keys. The unknown name matches no row, so the
    // form stays on TZ-002.
    w->cmdRefresh_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("目标记录可能已损坏，无法打开！      "));
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("5"));
    // The query jump with trimmed keys.
    QueryRecordName = QStringLiteral("J01结构施工图");
    QueryRequisitionNo = QStringLiteral("TZ-001");
    // Only the name and requisition change and QueryRecordNo stays S-101. The jump lands on TZ-001
    // with its three rows.
    w->cmdRefresh_Click();
    EXPECT_EQ(w->lvw->topLevelItemCount(), 3);
}

TEST_F(ModifyTest, GestureUnlocksOnlyABrowsedRecordWithCtrlAltRight)
{
    frmDrawing* w = openTwoReceptions();
    // Neither the left button nor the right button with Shift added to Ctrl+Alt leaves browse
    // mode. Only Ctrl+Alt with the right button, the gesture's defaults, unlocks.
    gesture(w, Qt::LeftButton);
    gesture(w, Qt::RightButton, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(status(), QStringLiteral("浏览记录"));
    EXPECT_FALSE(ModifyMode);

    // Modify mode unlocks the record fields, the callback text, the issue editor and Save, and
    // disables Print. OldDrawingVer keeps the version of the record being modified.
    gesture(w);
    EXPECT_EQ(status(), QStringLiteral("修改记录！"));
    EXPECT_TRUE(ModifyMode);
    EXPECT_FALSE(field(w, 3)->isReadOnly());
    EXPECT_FALSE(w->rtbCallback->isReadOnly());
    EXPECT_FALSE(w->txtRecieve[2]->isReadOnly());
    EXPECT_TRUE(w->cobUnitName->isEnabled());
    EXPECT_TRUE(w->cmdRemove->isEnabled());
    EXPECT_TRUE(RecordControls::isLocked(w->cobLocal)) << "job and specialist stay";
    EXPECT_TRUE(w->cmdSave->isEnabled());
    EXPECT_FALSE(w->cmdPrint->isEnabled());
    EXPECT_EQ(w->SSTab1->currentIndex(), 1) << "the shown tab stays";
    EXPECT_EQ(w->OldDrawingVer, QStringLiteral("第 1 版"));

    // In a new record nothing happens, from the gesture or the context menu.
    w->cmdAdd_Click();
    gesture(w);
    w->actModifyRecord->trigger();
    EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
    EXPECT_FALSE(ModifyMode);
}

TEST_F(ModifyTest, ModifySaveReplacesExactlyTheViewedRow)
{
    frmDrawing* w = openTwoReceptions();
    w->actModifyRecord->trigger();  // the context menu's command
    ASSERT_TRUE(ModifyMode);
    field(w, 3)->setText(QStringLiteral("S-101A"));
    field(w, 0)->setText(QStringLiteral("6"));
    // The save must replace only TZ-002. TZ-001 keeps S-101, TZ-002 gets S-101A and incopy 6, and
    // the stored list position stays 0.
    w->cmdSave_Click();

    const auto stored = rows();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].value("requisitionno").toString(), QStringLiteral("TZ-001"));
    EXPECT_EQ(stored[0].value("drawingno").toString(), QStringLiteral("S-101")) << "the other reception stays";
    EXPECT_EQ(stored[1].value("requisitionno").toString(), QStringLiteral("TZ-002"));
    EXPECT_EQ(stored[1].value("drawingno").toString(), QStringLiteral("S-101A"));
    EXPECT_EQ(stored[1].value("incopy").toString(), QStringLiteral("6"));
    EXPECT_EQ(stored[1].value("firsttypeindex").toInt(), 0) << "the stored positions are kept";

    // The rebuilt tree shows each record once.
    EXPECT_EQ(w->Frame4->title(), QStringLiteral("图纸在库记录总数 2 条"));
    w->TreeView1->topLevelItem(0)->setExpanded(true);
    ASSERT_EQ(w->TreeView1->topLevelItem(0)->childCount(), 2);
    EXPECT_NE(findLeaf(w, QStringLiteral("J01结构施工图【TZ-002<S-101A>】")), nullptr);
    EXPECT_NE(findLeaf(w, QStringLiteral("J01结构施工图【TZ-001<S-101>】")), nullptr);
    // A successful save leaves modify mode and returns to a new record.
    EXPECT_FALSE(ModifyMode);
    EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
}

TEST_F(ModifyTest, RequisitionCheckLeavesOutTheModifiedRowOnly)
{
    frmDrawing* w = openTwoReceptions();
    gesture(w);
    field(w, 9)->setText(QStringLiteral("TZ-001"));  // the other reception's number
    w->cmdSave_Click();
    // The duplicate check counts TZ-001 as taken. It refuses the save, leaves the stored TZ-002
    // untouched and stays in modify mode.
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("编号验证错误：\r该编号已被占用，请检查最大编号！"));
    EXPECT_EQ(rows()[1].value("requisitionno").toString(), QStringLiteral("TZ-002"));
    EXPECT_TRUE(ModifyMode);

    // The record's own number passes because the check leaves out only the row being modified. The
    // save goes through with no message and two rows remain.
    field(w, 9)->setText(QStringLiteral("TZ-002"));  // its own number
    dialogs.clear();
    w->cmdSave_Click();
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(count(), 2);
    EXPECT_FALSE(ModifyMode);
}

TEST_F(ModifyTest, RefusedInsertKeepsTheStoredRowAndTheModifyMode)
{
    frmDrawing* w = openTwoReceptions();
    gesture(w);
    // The trigger aborts every insert on drawing, so the save fails at its insert. The old row
    // must still hold S-101, which shows the stored row is not lost.
    ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON drawing "
                                                        "BEGIN SELECT RAISE(ABORT, '只读'); END")));
    field(w, 3)->setText(QStringLiteral("S-999"));
    w->cmdSave_Click();
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("错误：")));
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("。无法保存记录，原始记录可能已被删除，请重新登记。")));
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[1].value("drawingno").toString(), QStringLiteral("S-101"));
    EXPECT_TRUE(ModifyMode);
    EXPECT_EQ(status(), QStringLiteral("修改记录！"));
    // Modify mode and the typed S-999 are kept, so the clerk can save again.
    EXPECT_EQ(field(w, 3)->text(), QStringLiteral("S-999"));
}

TEST_F(ModifyTest, RowDeletedWhileModifiedIsNotRecreated)
{
    frmDrawing* w = openTwoReceptions();
    gesture(w);
    // Another window deletes the record meanwhile.
    ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("DELETE FROM drawing WHERE requisitionno = 'TZ-002'")));
    field(w, 0)->setText(QStringLiteral("6"));
    // Saving finds the row gone and refuses instead of inserting it anew. Only TZ-001 remains, and
    // the typed 6 is kept in field 0.
    w->cmdSave_Click();
    EXPECT_TRUE(dialogs.lastText().startsWith(
        QStringLiteral("保存错误：\r正在修改的记录“J01结构施工图”（编号 TZ-002）已被删除，修改未保存！")));
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(rows().first().value("requisitionno").toString(), QStringLiteral("TZ-001"));
    EXPECT_TRUE(ModifyMode);
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("6"));
}

TEST_F(ModifyTest, RowChangedWhileModifiedIsShownAsStoredWithTheTypedRowsKept)
{
    frmDrawing* w = openTwoReceptions();
    viewLeaf(w, QStringLiteral("J01结构施工图【TZ-001<S-101>】"));
    gesture(w);
    // A row of the issue list removed by the clerk, and the sender replaced elsewhere meanwhile.
    delete w->lvw->takeTopLevelItem(2);
    ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("UPDATE drawing SET drawingname = '总图', drawingfrom = '设计一院' "
                                                        "WHERE requisitionno = 'TZ-001'")));
    // The stored row no longer matches what was viewed, so the save is refused. The stored name
    // and sender are reloaded into fields 1 and 6, while the two issue rows left after the removal
    // are kept.
    w->cmdSave_Click();
    EXPECT_TRUE(dialogs.lastText().startsWith(
        QStringLiteral("保存错误：\r正在修改的记录“J01结构施工图”（编号 TZ-001）已被其他操作更改，修改未保存！")));
    EXPECT_EQ(field(w, 1)->text(), QStringLiteral("总图"));
    EXPECT_EQ(field(w, 6)->text(), QStringLiteral("设计一院"));
    EXPECT_EQ(w->lvw->topLevelItemCount(), 2);
    EXPECT_EQ(status(), QStringLiteral("修改记录！"));

    // A second save goes through against the reloaded values. It writes 总图 and only the two
    // remaining units, then leaves modify mode.
    w->cmdSave_Click();
    const auto stored = rows(QStringLiteral("drawing"), QStringLiteral(" WHERE requisitionno = 'TZ-001'"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().value("drawingname").toString(), QStringLiteral("总图"));
    EXPECT_EQ(stored.first().value("inceptunit").toString(), QStringLiteral("施工队#监理"));
    EXPECT_FALSE(ModifyMode);
}
