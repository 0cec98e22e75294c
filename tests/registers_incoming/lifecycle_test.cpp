// The incoming window inside the real main window: opened by 文件接收 with its command locked,
// one register window at a time, activation, the tree menu, closing.
#include "registers/incoming/frmInfile.h"
#include "support/MainWindowFixture.h"

#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>

#include <optional>

using namespace modGeneral;

class LifecycleTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The other register window this test opens beside the incoming one.
        standIns.add(QStringLiteral("frmOutfile"), Windows::Kind::Child);
    }
    frmInfile* openIncoming()
    {
        main->M_Rec_Incept->trigger();
        QApplication::processEvents();
        return Windows::find<frmInfile>(QStringLiteral("frmInfile"));
    }
};

TEST_F(LifecycleTest, IncomingCommandLocksItselfUntilTheWindowCloses)
{
    Windows::show(QStringLiteral("frmOutfile"));
    frmInfile* w = openIncoming();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmOutfile"))) << "one register window at a time";
    EXPECT_FALSE(main->M_Rec_Incept->isEnabled());
    EXPECT_FALSE(main->button(2)->isEnabled());
    EXPECT_EQ(GetStatusText(2), QStringLiteral("编辑新记录"));
    EXPECT_TRUE(frameOf(w)->isMaximized());

    ModifyMode = true;
    CameFromQuery = true;
    w->cmdClose_Click();
    QApplication::processEvents();
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmInfile")));
    EXPECT_TRUE(main->M_Rec_Incept->isEnabled());
    EXPECT_TRUE(main->button(2)->isEnabled());
    EXPECT_EQ(GetStatusText(2), QString());
    EXPECT_FALSE(ModifyMode);
    EXPECT_FALSE(CameFromQuery);
}

TEST_F(LifecycleTest, CommandsThatCloseTheWindowAskBeforeDroppingUnsavedTyping)
{
    // Nothing typed: 密码修改 closes the window as it always did, without a question.
    frmInfile* w = openIncoming();
    ASSERT_NE(w, nullptr);
    dialogs.clear();
    main->M_Tool_ModifyPass->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmInfile")));
    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("frmCheckPass")));
    Windows::unload(QStringLiteral("frmCheckPass"));

    // Typing into a new record: the clerk keeps it and the command is dropped.
    w = openIncoming();
    ASSERT_NE(w, nullptr);
    typeInto(w->txtInput[5], QStringLiteral("Notice"));
    dialogs.clear();
    dialogs.answerNext(Dialogs::Answer::No);
    main->M_Tool_ModifyPass->trigger();
    QApplication::processEvents();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(),
              QStringLiteral("“文件接收”中正在编辑的新记录尚未保存，关闭窗口将丢失已输入的内容。\r是否放弃？    "));
    EXPECT_EQ(Windows::find<frmInfile>(QStringLiteral("frmInfile")), w);
    EXPECT_EQ(w->txtInput[5]->text(), QStringLiteral("Notice"));
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmCheckPass")));

    // 系统设置 asks the same; dropping the typing closes the window and the command goes on.
    dialogs.answerNext(Dialogs::Answer::Yes);
    main->M_Sys_Options->trigger();
    QApplication::processEvents();
    EXPECT_EQ(dialogs.shown.size(), 2);
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmInfile")));
    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("frmCheckPass")));
}

TEST_F(LifecycleTest, AnotherChildWindowTakesOverAndAQueryJumpCollapsesTheYear)
{
    frmInfile* w = openIncoming();
    ASSERT_NE(w, nullptr);
    CameFromQuery = true;
    Windows::show(QStringLiteral("frmAbout"));
    QApplication::processEvents();
    EXPECT_FALSE(CameFromQuery);
    EXPECT_NE(main->MdiArea->activeSubWindow(), frameOf(w));
    EXPECT_FALSE(main->MdiArea->activeSubWindow()->isMaximized()) << "the other window keeps its own size";
    EXPECT_TRUE(frameOf(w)->isMinimized());

    QTreeWidgetItem* year = w->nodeByKey(QStringLiteral("Y2004"));
    ASSERT_NE(year, nullptr);
    year->setExpanded(true);
    CameFromQuery = true;
    // The maximised frame's buttons go into the menu bar: whatever the fonts' heights, that
    // never moves the area under the frame (a resize of the area takes the frame out of its
    // maximised state).
    const QSize area = main->MdiArea->size();
    main->MdiArea->setActiveSubWindow(frameOf(w));
    QApplication::processEvents();
    EXPECT_TRUE(frameOf(w)->isMaximized());
    EXPECT_EQ(main->MdiArea->size(), area);
    EXPECT_FALSE(year->isExpanded());

    // Beside a window that is not maximised it minimises itself; when it comes back it maximises
    // itself again, also while the query window is open.
    QueryWindowOpen = true;
    frameOf(w)->showNormal();
    QWidget* about = Windows::find(QStringLiteral("frmAbout"));
    frameOf(about)->showNormal();
    main->MdiArea->setActiveSubWindow(frameOf(about));
    QApplication::processEvents();
    EXPECT_TRUE(frameOf(w)->isMinimized());
    EXPECT_EQ(main->MdiArea->activeSubWindow(), frameOf(about));
    main->MdiArea->setActiveSubWindow(frameOf(w));
    QApplication::processEvents();
    EXPECT_TRUE(frameOf(w)->isMaximized());
}

TEST_F(LifecycleTest, TreeMenuComesUpOverNodesWithChildrenOnly)
{
    frmInfile* w = openIncoming();
    ASSERT_NE(w, nullptr);
    auto* menu = main->findChild<QMenu*>(QStringLiteral("M_Tree"));
    ASSERT_NE(menu, nullptr);
    QTreeWidgetItem* cls = w->nodeByKey(QStringLiteral("FileClass0.0-2004"));
    ASSERT_NE(cls, nullptr);
    ASSERT_EQ(cls->childCount(), 0);
    w->TreeView1->setCurrentItem(cls);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w->TreeView1->viewport(), &release);
    EXPECT_FALSE(menu->isVisible()) << "an empty class is a node without children";

    QTreeWidgetItem* year = w->nodeByKey(QStringLiteral("Y2004"));
    w->TreeView1->setCurrentItem(year);
    QApplication::sendEvent(w->TreeView1->viewport(), &release);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();

    // The right button's menu request over the tree does not bring up the window's own menu.
    const QPoint over = w->TreeView1->visualItemRect(w->nodeByKey(QStringLiteral("FileType0-2004"))).center();
    QContextMenuEvent request(QContextMenuEvent::Mouse, over, w->TreeView1->viewport()->mapToGlobal(over));
    QApplication::sendEvent(w->TreeView1->viewport(), &request);
    EXPECT_FALSE(w->mnuRecord->isVisible());
    // Elsewhere in the window it does.
    QContextMenuEvent elsewhere(QContextMenuEvent::Mouse, QPoint(1, 1), w->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(w, &elsewhere);
    EXPECT_TRUE(w->mnuRecord->isVisible());
    w->mnuRecord->hide();
}

TEST_F(LifecycleTest, SymbolsAreRefusedInALockedLevelField)
{
    insertRows(QStringLiteral("infile"), {{{QStringLiteral("filetype"), QStringLiteral("Root1")},
                                           {QStringLiteral("inceptno"), QStringLiteral("N-1")},
                                           {QStringLiteral("inceptdate"), QStringLiteral("2004-03-01 00:00:00")},
                                           {QStringLiteral("issuedate"), QStringLiteral("2004-03-01 00:00:00")},
                                           {QStringLiteral("filename"), QStringLiteral("通知")},
                                           {QStringLiteral("localyear"), QStringLiteral("2004")},
                                           {QStringLiteral("firsttypeindex"), 0},
                                           {QStringLiteral("secondtypeindex"), 0},
                                           {QStringLiteral("SecretLevel"), QStringLiteral("秘密")}}});
    frmInfile* w = openIncoming();
    ASSERT_NE(w, nullptr);
    QAction* theta = nullptr;
    for (QAction* a : main->button(17)->menu()->actions())
        if (a->text() == QStringLiteral("θ"))
            theta = a;
    ASSERT_NE(theta, nullptr);
    FocusedFieldIndex = 5;

    // A new record: the level takes the symbol.
    w->cobSecretLevel->lineEdit()->setFocus();
    QApplication::processEvents();
    theta->trigger();
    EXPECT_EQ(w->cobSecretLevel->currentText(), QStringLiteral("普通θ"));
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // A browsed record: its level is locked and says so.
    QueryRecordName = QStringLiteral("通知");
    QueryRecordNo = QStringLiteral("N-1");
    dialogs.answerNext(Dialogs::Answer::Yes);  // the jump drops the new record's typed symbol
    w->cmdRefresh_Click();
    w->cobSecretLevel->lineEdit()->setFocus();
    QApplication::processEvents();
    theta->trigger();
    EXPECT_EQ(w->cobSecretLevel->currentText(), QStringLiteral("秘密"));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("不能执行所请求的操作：\r当前单元格处于锁定状态！          "));
}
