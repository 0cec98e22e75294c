// The modify gesture and the save of a modified record.
#include "IncomingFixture.h"

#include "registers/common/window/RecordControls.h"

#include <QAction>
#include <QGroupBox>
#include <QTest>

using namespace modGeneral;

class ModifyTest : public IncomingFixture
{
protected:
    // Inserts the given rows into infile, opens the window and clicks the tree leaf with the given
    // text, returning the window in browse state. A missing leaf is only recorded as a failure, so
    // the window is still returned without a record chosen. The dialog log is cleared at the end,
    // so each test's checks see only the dialogs that its own steps raise.
    frmInfile* openAndView(const QList<QVariantMap>& records, const QString& leafText)
    {
        insertRows(QStringLiteral("infile"), records);
        frmInfile* w = open();
        QTreeWidgetItem* leaf = findLeaf(w, leafText);
        EXPECT_NE(leaf, nullptr);
        // The Yes answer is queued before the click so that any question the click raises is
        // answered rather than left waiting.
        dialogs.answerNext(Dialogs::Answer::Yes);
        if (leaf)
            clickNode(w, leaf);
        dialogs.clear();
        return w;
    }
    // A point of the window itself, outside every control.
    static QPoint bareSpot(frmInfile* w)
    {
        // Scans a 7-pixel grid row by row from (5, 10) and returns the first point with no child
        // widget there, so a click reaches the window itself. If every grid point is covered, a
        // null QPoint is returned, which QTest::mouseClick takes as the widget centre.
        for (int y = 10; y < w->height(); y += 7)
            for (int x = 5; x < w->width(); x += 7)
                if (!w->childAt(x, y))
                    return {x, y};
        return {};
    }
    // Press and release together make the modify gesture; the tests vary only the button and the
    // modifiers.
    static void release(frmInfile* w, Qt::MouseButton button, Qt::KeyboardModifiers mods)
    {
        QTest::mouseClick(w, button, mods, bareSpot(w));
    }
};

TEST_F(ModifyTest, OnlyTheClerksChangesToANewOrModifiedRecordCountAsUnsaved)
{
    frmInfile* w = openAndView({record()}, QStringLiteral("通知【Co.-I-R1-N1-(2004)001】"));
    // A browsed record holds nothing unsaved, and the closing commands ask nothing.
    EXPECT_FALSE(w->hasUnsavedChanges());
    // With nothing unsaved, the discard check passes without asking, which the empty dialog log
    // confirms.
    EXPECT_TRUE(w->mayDiscardChanges());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // The modify command alone changes nothing; typing into a note does.
    release(w, Qt::RightButton, Qt::ControlModifier | Qt::AltModifier);
    // Asserted rather than expected, because every later step assumes the window is in modify
    // mode.
    ASSERT_EQ(status(), QStringLiteral("修改记录！"));
    EXPECT_FALSE(w->hasUnsavedChanges());
    w->rtbResult->setFocus();
    QTest::keyClicks(w->rtbResult, QStringLiteral("ok"));
    EXPECT_TRUE(w->hasUnsavedChanges());
    // The No goes to the question about the unsaved modified record; refusing makes the unload
    // fail, and the window stays registered under its name.
    dialogs.answerNext(Dialogs::Answer::No);
    EXPECT_FALSE(modGeneral::UnloadRecordForms());
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("“文件接收”中正在修改的记录尚未保存")));
    EXPECT_EQ(Windows::find<frmInfile>(QStringLiteral("frmInfile")), w);

    // 新增 drops the modified record only when the clerk agrees. A new record filled by the
    // program (defaults, number) is not a change; a chosen level is.
    dialogs.answerNext(Dialogs::Answer::Yes);
    w->cmdAdd_Click();
    EXPECT_FALSE(w->hasUnsavedChanges());
    w->cobSecretLevel->setCurrentIndex(2);
    // QComboBox emits activated only on user interaction, never for setCurrentIndex, so the test
    // emits it to make the change count as the clerk's choice.
    Q_EMIT w->cobSecretLevel->activated(2);
    EXPECT_TRUE(w->hasUnsavedChanges());
    // A saved record starts anew.
    fillRequired(w);
    w->cmdSave_Click();
    // The saved new record plus the one browsed earlier gives two rows.
    ASSERT_EQ(count(QStringLiteral("infile")), 2);
    EXPECT_FALSE(w->hasUnsavedChanges());
}

TEST_F(ModifyTest, CtrlAltRightClickUnlocksABrowsedRecord)
{
    frmInfile* w = openAndView({record()}, QStringLiteral("通知【Co.-I-R1-N1-(2004)001】"));
    ASSERT_EQ(status(), QStringLiteral("浏览记录"));
    // Other buttons or modifiers do nothing.
    release(w, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier);
    // Adding Shift, or leaving out Alt on the next line, must not count: only right button with
    // exactly Ctrl+Alt unlocks.
    release(w, Qt::RightButton, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    release(w, Qt::RightButton, Qt::ControlModifier);
    EXPECT_EQ(status(), QStringLiteral("浏览记录"));
    // ModifyMode is program-wide state, checked alongside the status text.
    EXPECT_FALSE(ModifyMode);

    release(w, Qt::RightButton, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(status(), QStringLiteral("修改记录！"));
    EXPECT_TRUE(ModifyMode);
    EXPECT_FALSE(field(w, 5)->isReadOnly());
    EXPECT_FALSE(w->rtbResult->isReadOnly());
    // The type and class combos stay locked, while the secret level can be chosen.
    EXPECT_TRUE(RecordControls::isLocked(w->cobFileType)) << "a modified record keeps its type";
    EXPECT_TRUE(RecordControls::isLocked(w->cobFileClass));
    EXPECT_FALSE(RecordControls::isLocked(w->cobSecretLevel));
    EXPECT_TRUE(w->cmdSave->isEnabled());
    EXPECT_FALSE(w->cmdPrintLabel->isEnabled());
    EXPECT_TRUE(w->cmdAddLink->isEnabled());
    EXPECT_TRUE(w->cmdRemoveLink->isEnabled());
    // Modifying switches the tab widget to its second page, index 1.
    EXPECT_EQ(w->SSTab1->currentIndex(), 1);
    // ModifyKeys captures the viewed row's keys when modifying starts; the first two match the
    // name and number in the leaf text.
    EXPECT_EQ(w->ModifyKeys, (QStringList{QStringLiteral("通知"), QStringLiteral("Co.-I-R1-N1-(2004)001"), QStringLiteral("上级单位")}));
}

TEST_F(ModifyTest, TheContextMenuCarriesTheSameCommandInBrowseModeOnly)
{
    insertRows(QStringLiteral("infile"), {record()});
    frmInfile* w = open();
    QAction* action = w->findChild<QAction*>(QStringLiteral("actModifyRecord"));
    ASSERT_NE(action, nullptr);
    // With a new record on screen, the command leaves the status unchanged and modify mode off.
    action->trigger();  // a new record: nothing
    EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
    EXPECT_FALSE(ModifyMode);

    // Answers the question the leaf click may raise before the record is shown.
    dialogs.answerNext(Dialogs::Answer::Yes);
    clickNode(w, findLeaf(w, QStringLiteral("通知【Co.-I-R1-N1-(2004)001】")));
    action->trigger();
    EXPECT_EQ(status(), QStringLiteral("修改记录！"));
    EXPECT_TRUE(ModifyMode);
}

TEST_F(ModifyTest, ModifySaveReplacesExactlyTheViewedRow)
{
    // Two rows with the same keys (stored long ago): only the one viewed is replaced; while it
    // keeps the number, the other row holds that number, so the number is changed too.
    frmInfile* w = openAndView({record({{QStringLiteral("brief"), QStringLiteral("第一份")}}),
                                record({{QStringLiteral("brief"), QStringLiteral("第二份")}})},
                               QStringLiteral("通知【Co.-I-R1-N1-(2004)001】"));
    // Of the two rows with equal keys, the first one is viewed.
    ASSERT_EQ(w->rtbBrief->toPlainText(), QStringLiteral("第一份"));
    // The frame title holds the record count; it is kept to show the replace does not change it.
    const QString before = w->Frame4->title();
    w->ModifyRecord();
    // The trailing space is trimmed on save: "修改后的通知 " is stored as "修改后的通知".
    field(w, 5)->setText(QStringLiteral("修改后的通知 "));
    // Every question in this test is now answered No, including any the save raises.
    dialogs.setDefaultAnswer(Dialogs::Answer::No);
    // This save is refused: both rows remain, the first still carries its old name, and modify
    // mode stays on.
    w->cmdSave_Click();
    EXPECT_EQ(count(QStringLiteral("infile")), 2);
    EXPECT_EQ(rows(QStringLiteral("infile"))[0].value("filename").toString(), QStringLiteral("通知")) << "number taken by the other row";
    EXPECT_TRUE(ModifyMode);
    // A free number lets the second save through.
    field(w, 0)->setText(QStringLiteral("Co.-I-R1-N1-(2004)009"));
    w->rtbResult->setPlainText(QStringLiteral("已归档"));
    w->cmdSave_Click();

    const auto stored = rows(QStringLiteral("infile"));
    ASSERT_EQ(stored.size(), 2);
    // The untouched duplicate now comes first and the replacement second, keeping the viewed row's
    // brief and secret level beside the new name, number and result.
    EXPECT_EQ(stored[0].value("brief").toString(), QStringLiteral("第二份"));
    EXPECT_EQ(stored[1].value("filename").toString(), QStringLiteral("修改后的通知"));
    EXPECT_EQ(stored[1].value("inceptno").toString(), QStringLiteral("Co.-I-R1-N1-(2004)009"));
    EXPECT_EQ(stored[1].value("brief").toString(), QStringLiteral("第一份"));
    EXPECT_EQ(stored[1].value("dealresult").toString(), QStringLiteral("已归档"));
    EXPECT_EQ(stored[1].value("secretlevel").toString(), QStringLiteral("秘密"));
    EXPECT_EQ(w->Frame4->title(), before) << "the count is unchanged";
    EXPECT_NE(findLeaf(w, QStringLiteral("修改后的通知【Co.-I-R1-N1-(2004)009】")), nullptr) << "the tree is rebuilt";
    // The other duplicate keeps its leaf under the old name and number.
    EXPECT_NE(findLeaf(w, QStringLiteral("通知【Co.-I-R1-N1-(2004)001】")), nullptr);
    EXPECT_FALSE(ModifyMode);
    EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
}

TEST_F(ModifyTest, ModifiedRecordOfATypeNoLongerConfiguredKeepsItsTexts)
{
    frmInfile* w = openAndView({record({{QStringLiteral("filetype"), QStringLiteral("旧分类")},
                                        {QStringLiteral("fileclass"), QStringLiteral("旧子类")}})},
                               QStringLiteral("通知【Co.-I-R1-N1-(2004)001】"));
    // The stored type and class are not in the configured lists, yet a save of another field must
    // write them back unchanged.
    w->ModifyRecord();
    field(w, 4)->setText(QStringLiteral("原002"));
    w->cmdSave_Click();
    const auto stored = rows(QStringLiteral("infile"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].value("filetype").toString(), QStringLiteral("旧分类"));
    EXPECT_EQ(stored[0].value("fileclass").toString(), QStringLiteral("旧子类"));
    EXPECT_EQ(stored[0].value("originalno").toString(), QStringLiteral("原002"));
}

TEST_F(ModifyTest, FailedDateCheckKeepsModifyMode)
{
    frmInfile* w = openAndView({record()}, QStringLiteral("通知【Co.-I-R1-N1-(2004)001】"));
    w->ModifyRecord();
    // Month 13 and day 45 make the date invalid, so the save stops with the error dialog.
    field(w, 1)->setText(QStringLiteral("2004-13-45"));
    w->cmdSave_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("错误：\r日期格式无效，记录不能保存！      "));
    EXPECT_TRUE(ModifyMode);
    EXPECT_EQ(status(), QStringLiteral("修改记录！"));
    // The stored row still has its old name.
    EXPECT_EQ(rows(QStringLiteral("infile")).first().value("filename").toString(), QStringLiteral("通知"));
    // Corrected, the same save goes through.
    field(w, 1)->setText(QStringLiteral("2004-03-01"));
    w->cmdSave_Click();
    // Still one row: the corrected save replaces the row rather than adding one.
    EXPECT_EQ(count(QStringLiteral("infile")), 1);
    EXPECT_FALSE(ModifyMode);
}

TEST_F(ModifyTest, RefusedInsertLeavesTheStoredRowAndTheModifyMode)
{
    frmInfile* w = openAndView({record()}, QStringLiteral("通知【Co.-I-R1-N1-(2004)001】"));
    w->ModifyRecord();
    field(w, 5)->setText(QStringLiteral("改过的名称"));
    // The trigger aborts every insert into infile, so the new row cannot be written.
    ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON infile "
                                                        "BEGIN SELECT RAISE(ABORT, '拒绝写入'); END")));
    w->cmdSave_Click();
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("错误 ")));
    EXPECT_TRUE(dialogs.lastText().endsWith(QStringLiteral("\r无法保存记录！")));
    const auto stored = rows(QStringLiteral("infile"));
    // The refused insert must leave the old row in place, the window in modify mode and the typed
    // name on screen.
    ASSERT_EQ(stored.size(), 1) << "the old row is not lost with the new one refused";
    EXPECT_EQ(stored[0].value("filename").toString(), QStringLiteral("通知"));
    EXPECT_TRUE(ModifyMode);
    EXPECT_EQ(field(w, 5)->text(), QStringLiteral("改过的名称"));

    ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("DROP TRIGGER refuse")));
    // With the trigger gone, the same typed name saves over the single row.
    w->cmdSave_Click();
    ASSERT_EQ(count(QStringLiteral("infile")), 1);
    EXPECT_EQ(rows(QStringLiteral("infile"))[0].value("filename").toString(), QStringLiteral("改过的名称"));
}

TEST_F(ModifyTest, ARowChangedSinceTheViewIsNotReplacedButShownWithTheTypingKept)
{
    frmInfile* w = openAndView({record()}, QStringLiteral("通知【Co.-I-R1-N1-(2004)001】"));
    w->ModifyRecord();
    field(w, 4)->setText(QStringLiteral("原002"));
    // Meanwhile the row was given another record's keys (by a bulk change elsewhere).
    ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("UPDATE infile SET inceptno = 'Co.-I-R1-N1-(2004)077'")));
    w->cmdSave_Click();
    EXPECT_EQ(dialogs.lastText(),
              QStringLiteral("保存错误：\r正在修改的记录“通知”（编号 Co.-I-R1-N1-(2004)001）已被其他操作更改，修改未保存！\r"
                             "窗口现显示该记录已存储的内容，并保留了您修改过的内容，请核对后再保存。      "));
    auto stored = rows(QStringLiteral("infile"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].value("inceptno").toString(), QStringLiteral("Co.-I-R1-N1-(2004)077"));
    // The stored original number is unchanged, so nothing was written.
    EXPECT_EQ(stored[0].value("originalno").toString(), QStringLiteral("原001"));
    // The stored number on screen, the typed value kept, still modifying.
    EXPECT_TRUE(ModifyMode);
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("Co.-I-R1-N1-(2004)077"));
    EXPECT_EQ(field(w, 4)->text(), QStringLiteral("原002"));

    // Saved again: the typing over what is stored now.
    w->cmdSave_Click();
    stored = rows(QStringLiteral("infile"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].value("inceptno").toString(), QStringLiteral("Co.-I-R1-N1-(2004)077"));
    EXPECT_EQ(stored[0].value("originalno").toString(), QStringLiteral("原002"));
    EXPECT_FALSE(ModifyMode);
}
