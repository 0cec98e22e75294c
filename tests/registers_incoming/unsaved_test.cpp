// Every route that drops typing in a register window asks first, and 否 keeps window and typing:
// another register window opened, 关闭, the window's ✕, 新增, a tree leaf.
#include "registers/incoming/frmInfile.h"
#include "support/MainWindowFixture.h"
#include "support/RecordWindowTesting.h"

#include "core/Windows.h"
#include "core/modGeneral.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

using namespace modGeneral;

namespace {

// This is the exact question for a new record with typing that closing would lose, padding blanks
// included.
const QString kNewRecordClosing =
    QStringLiteral("“文件接收”中正在编辑的新记录尚未保存，关闭窗口将丢失已输入的内容。\r是否放弃？    ");

}  // namespace

class UnsavedTypingTest : public MainWindowFixture
{
protected:
    // The fixture keeps one stored record, so the tree has a leaf 通知【N1】 to click and modify.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The record is number N1 of 2004 under the first type and class, which puts its leaf
        // under the first year node.
        insertRows(QStringLiteral("infile"), {{{QStringLiteral("filetype"), QStringLiteral("Root1")},
                                               {QStringLiteral("inceptno"), QStringLiteral("N1")},
                                               {QStringLiteral("inceptdate"), QStringLiteral("2004-03-01 00:00:00")},
                                               {QStringLiteral("filename"), QStringLiteral("通知")},
                                               {QStringLiteral("localyear"), QStringLiteral("2004")},
                                               {QStringLiteral("firsttypeindex"), 0},
                                               {QStringLiteral("secondtypeindex"), 0}}});
    }
    frmInfile* openIncoming()
    {
        // The window is opened through the main window's menu action, then events are processed so
        // that it exists before it is looked up by name.
        main->M_Rec_Incept->trigger();
        QApplication::processEvents();
        return Windows::find<frmInfile>(QStringLiteral("frmInfile"));
    }
};

TEST_F(UnsavedTypingTest, OpeningAnotherRegisterWindowAsksAboutANewOrModifiedRecord)
{
    frmInfile* w = openIncoming();
    ASSERT_NE(w, nullptr);
    // Typing into the name field is what makes the new record count as unsaved.
    typeInto(w->txtInput[5], QStringLiteral("Notice"));
    dialogs.clear();
    dialogs.answerNext(Dialogs::Answer::No);
    // Opening the outgoing register is what raises the question about the incoming window.
    main->M_Rec_Issue->trigger();
    QApplication::processEvents();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(), kNewRecordClosing);
    EXPECT_EQ(Windows::find<frmInfile>(QStringLiteral("frmInfile")), w);
    EXPECT_EQ(w->txtInput[5]->text(), QStringLiteral("Notice"));
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmOutfile")));
    EXPECT_TRUE(main->M_Rec_Issue->isEnabled()) << "a window not opened locks no command";

    // A stored record being modified counts as well; 是 drops it and opens the other window.
    QTreeWidgetItem* leaf = RecordWindowTesting::findLeaf(w, QStringLiteral("通知【N1】"));
    ASSERT_NE(leaf, nullptr);
    dialogs.answerNext(Dialogs::Answer::Yes);  // the leaf's question, which also drops the typing
    RecordWindowTesting::clickNode(w, leaf);
    // ModifyRecord turns the loaded record into one being modified, which the status shows.
    w->ModifyRecord();
    ASSERT_EQ(GetStatusText(2), QStringLiteral("修改记录！"));
    w->rtbResult->setFocus();
    // Typing into the result field through key clicks makes the stored record count as modified.
    QTest::keyClicks(w->rtbResult, QStringLiteral("ok"));
    dialogs.clear();
    dialogs.answerNext(Dialogs::Answer::Yes);
    main->M_Rec_Issue->trigger();
    // Yes drops the modification, closes the incoming window and opens the outgoing one.
    QApplication::processEvents();
    ASSERT_EQ(dialogs.shown.size(), 1) << "asked once, not again as the window closes";
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("“文件接收”中正在修改的记录尚未保存")));
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmInfile")));
    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("frmOutfile")));
}

TEST_F(UnsavedTypingTest, CloseCrossAndAddAskAndNoKeepsTheTyping)
{
    frmInfile* w = openIncoming();
    ASSERT_NE(w, nullptr);
    typeInto(w->txtInput[5], QStringLiteral("Notice"));
    dialogs.clear();

    // Answers are queued one at a time, and the dialog count is never cleared below, so it adds up
    // over the three routes.
    dialogs.answerNext(Dialogs::Answer::No);
    w->cmdClose->click();
    QApplication::processEvents();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(), kNewRecordClosing);
    EXPECT_EQ(Windows::find<frmInfile>(QStringLiteral("frmInfile")), w);

    dialogs.answerNext(Dialogs::Answer::No);
    frameOf(w)->close();  // the window's ✕
    QApplication::processEvents();
    // The ✕ asks the same question, and No leaves the window open and visible.
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(Windows::find<frmInfile>(QStringLiteral("frmInfile")), w);
    EXPECT_TRUE(frameOf(w)->isVisible());

    // 新增 asks with its own wording, naming a new record instead of closing.
    dialogs.answerNext(Dialogs::Answer::No);
    w->cmdAdd->click();
    ASSERT_EQ(dialogs.shown.size(), 3);
    EXPECT_EQ(dialogs.lastText(),
              QStringLiteral("“文件接收”中正在编辑的新记录尚未保存，新增记录将丢失已输入的内容。\r是否放弃？    "));
    EXPECT_EQ(w->txtInput[5]->text(), QStringLiteral("Notice"));

    // Yes drops the typing and starts a fresh record.
    dialogs.answerNext(Dialogs::Answer::Yes);
    w->cmdAdd->click();
    EXPECT_NE(w->txtInput[5]->text(), QStringLiteral("Notice"));
    // Nothing typed since: 新增 and 关闭 ask nothing.
    w->cmdAdd->click();
    w->cmdClose->click();
    QApplication::processEvents();
    // The total stays at 4: the last 新增 and 关闭 asked nothing, and the window closed.
    EXPECT_EQ(dialogs.shown.size(), 4);
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmInfile")));
}

TEST_F(UnsavedTypingTest, ALeafsQuestionSaysTheTypingGoes)
{
    frmInfile* w = openIncoming();
    ASSERT_NE(w, nullptr);
    QTreeWidgetItem* leaf = RecordWindowTesting::findLeaf(w, QStringLiteral("通知【N1】"));
    ASSERT_NE(leaf, nullptr);
    typeInto(w->txtInput[5], QStringLiteral("Notice"));
    dialogs.clear();
    dialogs.answerNext(Dialogs::Answer::No);
    // The leaf asks a single question that joins the loading question and the loss warning.
    RecordWindowTesting::clickNode(w, leaf);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("要调入【")));
    // The warning follows the loading question after two \r separators.
    EXPECT_TRUE(dialogs.lastText().endsWith(
        QStringLiteral("\r\r“文件接收”中正在编辑的新记录尚未保存，调入该记录将丢失已输入的内容。")));
    // No keeps the typing and leaves the status on 编辑新记录.
    EXPECT_EQ(w->txtInput[5]->text(), QStringLiteral("Notice"));
    EXPECT_EQ(GetStatusText(2), QStringLiteral("编辑新记录"));
}
