// The modify gesture on a browsed outgoing record and the save that replaces it.
#include "OutgoingFixture.h"

#include "registers/common/window/RecordControls.h"

#include <QAction>
#include <QGroupBox>
#include <QTest>

using namespace modGeneral;

class ModifyTest : public OutgoingFixture
{
protected:
    // Inserts the rows, opens the window and clicks the first record's leaf to browse it. One Yes
    // is queued for a question the click may ask; then the dialog log is cleared and No becomes
    // the default, so later checks see only their own dialogs.
    frmOutfile* openAndView(const QList<QVariantMap>& records)
    {
        insertRows(QStringLiteral("outfile"), records);
        frmOutfile* w = open();
        QTreeWidgetItem* leaf = findLeaf(w, leafOf(records.first()));
        EXPECT_NE(leaf, nullptr);
        dialogs.answerNext(Dialogs::Answer::Yes);
        // The click is skipped when the leaf is missing, because EXPECT_NE has already reported it
        // and clickNode would receive nullptr.
        if (leaf)
            clickNode(w, leaf);
        dialogs.clear();
        dialogs.setDefaultAnswer(Dialogs::Answer::No);
        return w;
    }
    // A point of the window itself, outside every control.
    static QPoint bareSpot(frmOutfile* w)
    {
        // Scans in 7-pixel steps from (5, 10) and returns the first point with no child widget. If
        // no such point is found, it returns (0, 0).
        for (int y = 10; y < w->height(); y += 7)
            for (int x = 5; x < w->width(); x += 7)
                if (!w->childAt(x, y))
                    return {x, y};
        return {};
    }
};

TEST_F(ModifyTest, CtrlAltRightClickUnlocksTheRecordOnTheResultTab)
{
    frmOutfile* w = openAndView({record()});
    ASSERT_EQ(status(), QStringLiteral("浏览记录"));
    // Ctrl with the right button alone changes nothing, and the status stays at browsing.
    QTest::mouseClick(w, Qt::RightButton, Qt::ControlModifier, bareSpot(w));
    EXPECT_EQ(status(), QStringLiteral("浏览记录"));

    QTest::mouseClick(w, Qt::RightButton, Qt::ControlModifier | Qt::AltModifier, bareSpot(w));
    EXPECT_EQ(status(), QStringLiteral("修改记录！"));
    EXPECT_TRUE(ModifyMode);
    // All 25 fields, indexes 0 through 24, become writable.
    for (int i = 0; i <= 24; ++i)
        EXPECT_FALSE(field(w, i)->isReadOnly()) << i;
    EXPECT_TRUE(RecordControls::isLocked(w->cobFileType)) << "a modified record keeps its type and class";
    EXPECT_TRUE(RecordControls::isLocked(w->cobFileClass));
    EXPECT_FALSE(RecordControls::isLocked(w->cobSecretLevel));
    EXPECT_TRUE(w->cmdSave->isEnabled());
    EXPECT_FALSE(w->cmdPrintLabel->isEnabled());
    EXPECT_TRUE(w->cmdAddLink->isEnabled());
    EXPECT_FALSE(w->cmdRemoveLink->isEnabled()) << "only a click on a list item enables it";
    // Entering modify mode switches the tab widget to index 2.
    EXPECT_EQ(w->SSTab1->currentIndex(), 2);
    // ModifyKeys holds the viewed name, number and recipients. A later test shows that the save
    // refuses to proceed once the stored row no longer matches them.
    EXPECT_EQ(w->ModifyKeys, (QStringList{QStringLiteral("通知"), QStringLiteral("Co.-O-R1-N1-(2004)001"), QStringLiteral("甲单位,乙单位")}));

    // The same command on the window's context menu.
    w->cmdAdd_Click();
    // The window returns to browsing through the query jump before the menu action is triggered.
    viewByQuery(w, QStringLiteral("通知"), QStringLiteral("Co.-O-R1-N1-(2004)001"));
    w->findChild<QAction*>(QStringLiteral("actModifyRecord"))->trigger();
    EXPECT_EQ(status(), QStringLiteral("修改记录！"));
}

TEST_F(ModifyTest, ModifySaveReplacesExactlyTheViewedRowAndTestsTheNumberAgainstTheOthers)
{
    // Two rows with the same keys (stored long ago): only the one viewed is replaced.
    frmOutfile* w = openAndView({record({{QStringLiteral("brief"), QStringLiteral("第一份")}}),
                                 record({{QStringLiteral("brief"), QStringLiteral("第二份")},
                                         {QStringLiteral("issueno"), QStringLiteral("Co.-O-R1-N1-(2004)002")}})});
    ASSERT_EQ(w->rtbBrief->toPlainText(), QStringLiteral("第一份"));
    const QString before = w->Frame4->title();
    w->ModifyRecord();
    // Its own number is free; the other row's is not.
    field(w, 0)->setText(QStringLiteral("Co.-O-R1-N1-(2004)002"));
    // The clash leaves modify mode on and writes nothing.
    w->cmdSave_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("编号验证错误：\r该编号已被占用，请检查最大编号！"));
    EXPECT_TRUE(ModifyMode);
    field(w, 0)->setText(QStringLiteral("Co.-O-R1-N1-(2004)001"));
    // The full-width comma and the trailing space are stored as 甲单位,丁单位, so the recipients are
    // saved with an ASCII comma and without the space.
    field(w, 4)->setText(QStringLiteral("甲单位，丁单位 "));
    // Changing annex number 1 rewrites only the first entry of the stored list: T-1,S-1, becomes
    // T-1A,S-1,.
    field(w, 21)->setText(QStringLiteral("T-1A"));
    w->rtbResult->setPlainText(QStringLiteral("已归档"));
    w->cmdSave_Click();

    const auto stored = rows(QStringLiteral("outfile"));
    // There are still two rows. The untouched second record is read first and the replaced one
    // comes back at index 1.
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].value("brief").toString(), QStringLiteral("第二份"));
    const QVariantMap& r = stored[1];
    EXPECT_EQ(r.value("issueno").toString(), QStringLiteral("Co.-O-R1-N1-(2004)001"));
    EXPECT_EQ(r.value("brief").toString(), QStringLiteral("第一份"));
    EXPECT_EQ(r.value("inceptunit").toString(), QStringLiteral("甲单位,丁单位"));
    EXPECT_EQ(r.value("annexno").toString(), QStringLiteral("T-1A,S-1,"));
    EXPECT_EQ(r.value("dealresult").toString(), QStringLiteral("已归档"));
    // Columns not edited on screen, such as the secret level and the first type index, keep their
    // stored values.
    EXPECT_EQ(r.value("secretlevel").toString(), QStringLiteral("秘密"));
    EXPECT_EQ(r.value("firsttypeindex").toInt(), 0);
    EXPECT_EQ(w->Frame4->title(), before) << "the count is unchanged";
    EXPECT_NE(findLeaf(w, QStringLiteral("通知【Co.-O-R1-N1-(2004)001】")), nullptr) << "the tree is rebuilt";
    EXPECT_NE(findLeaf(w, QStringLiteral("通知【Co.-O-R1-N1-(2004)002】")), nullptr);
    EXPECT_FALSE(ModifyMode);
    // A successful modify save returns the window to a new record.
    EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
}

TEST_F(ModifyTest, FailedDateCheckKeepsModifyModeAndTheStoredRow)
{
    frmOutfile* w = openAndView({record()});
    w->ModifyRecord();
    // February 30 fails the date check at save time, so the stored date stays and modify mode
    // continues.
    field(w, 1)->setText(QStringLiteral("2004-02-30"));
    w->cmdSave_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("错误：\r日期格式无效，记录不能保存！      "));
    EXPECT_TRUE(ModifyMode);
    EXPECT_EQ(status(), QStringLiteral("修改记录！"));
    EXPECT_EQ(rows(QStringLiteral("outfile")).first().value("issuedate").toString(), QStringLiteral("2004-03-01 00:00:00"));
    // 2004 is a leap year, so February 29 with a time is accepted and stored with seconds added,
    // as 16:40:00.
    field(w, 1)->setText(QStringLiteral("2004-02-29 16:40"));
    w->cmdSave_Click();
    const auto stored = rows(QStringLiteral("outfile"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].value("issuedate").toString(), QStringLiteral("2004-02-29 16:40:00"));
    EXPECT_FALSE(ModifyMode);
}

TEST_F(ModifyTest, RefusedInsertLeavesTheStoredRowAndTheModifyMode)
{
    frmOutfile* w = openAndView({record()});
    w->ModifyRecord();
    field(w, 5)->setText(QStringLiteral("改过的名称"));
    // A trigger that aborts every insert on outfile makes the save fail at the point where the new
    // row is written.
    ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON outfile "
                                                        "BEGIN SELECT RAISE(ABORT, '拒绝写入'); END")));
    w->cmdSave_Click();
    EXPECT_TRUE(dialogs.lastText().endsWith(QStringLiteral("\r无法保存记录！")));
    ASSERT_EQ(count(QStringLiteral("outfile")), 1) << "the old row is not lost with the new one refused";
    EXPECT_EQ(rows(QStringLiteral("outfile"))[0].value("filename").toString(), QStringLiteral("通知"));
    // The failed save keeps modify mode, so the same edit can be saved again once inserts work.
    EXPECT_TRUE(ModifyMode);

    // With the trigger dropped, the same edit saves and the table still holds exactly one row.
    ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("DROP TRIGGER refuse")));
    w->cmdSave_Click();
    ASSERT_EQ(count(QStringLiteral("outfile")), 1);
    EXPECT_EQ(rows(QStringLiteral("outfile"))[0].value("filename").toString(), QStringLiteral("改过的名称"));
}

TEST_F(ModifyTest, ARowChangedOrDeletedSinceTheViewIsNotReplaced)
{
    insertRows(QStringLiteral("outfile"), {record()});
    frmOutfile* w = open();
    viewByQuery(w, QStringLiteral("通知"), QStringLiteral("Co.-O-R1-N1-(2004)001"));
    w->ModifyRecord();
    field(w, 3)->setText(QStringLiteral("钱八"));
    // Changing the stored recipients behind the window makes the row differ from the viewed keys,
    // so the save is refused.
    ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("UPDATE outfile SET inceptunit = '丁单位'")));
    w->cmdSave_Click();
    EXPECT_TRUE(dialogs.lastText().startsWith(
        QStringLiteral("保存错误：\r正在修改的记录“通知”（编号 Co.-O-R1-N1-(2004)001）已被其他操作更改，修改未保存！")));
    auto stored = rows(QStringLiteral("outfile"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].value("draftsman").toString(), QStringLiteral("王五"));
    EXPECT_TRUE(ModifyMode);
    EXPECT_EQ(field(w, 3)->text(), QStringLiteral("钱八"));
    // After the refusal, field 4 shows the row's changed recipients while field 3 keeps the typed
    // value.
    EXPECT_EQ(field(w, 4)->text(), QStringLiteral("丁单位"));

    // The row gone altogether: refused, the typing kept.
    ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("DELETE FROM outfile")));
    w->cmdSave_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("保存错误：\r正在修改的记录“通知”（编号 Co.-O-R1-N1-(2004)001）已被删除，"
                                                 "修改未保存！\r窗口中仍保留已输入的内容。   "));
    EXPECT_EQ(count(QStringLiteral("outfile")), 0);
    EXPECT_TRUE(ModifyMode);
    EXPECT_EQ(field(w, 3)->text(), QStringLiteral("钱八"));
}
