// The outgoing window inside the real main window: opened by 文件发放 with its command locked,
// one register window at a time, activation after a query jump, closing.
#include "registers/incoming/frmInfile.h"
#include "registers/outgoing/frmOutfile.h"
#include "support/MainWindowFixture.h"

#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>

#include <optional>

using namespace modGeneral;

class LifecycleTest : public MainWindowFixture
{
protected:
    frmOutfile* openOutgoing()
    {
        // Triggers the same action the main window's menu uses, then looks the window up by name.
        // The result is nullptr if the window did not load.
        main->M_Rec_Issue->trigger();
        QApplication::processEvents();
        return Windows::find<frmOutfile>(QStringLiteral("frmOutfile"));
    }
};

TEST_F(LifecycleTest, OutgoingCommandLocksItselfUntilTheWindowCloses)
{
    // Opening the incoming window first shows that opening the outgoing one unloads it.
    main->M_Rec_Incept->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(Windows::isLoaded(QStringLiteral("frmInfile")));
    frmOutfile* w = openOutgoing();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmInfile"))) << "one register window at a time";
    EXPECT_TRUE(main->M_Rec_Incept->isEnabled()) << "the incoming window released its command";
    EXPECT_FALSE(main->M_Rec_Issue->isEnabled());
    // Toolbar button 3 is disabled together with the menu action while the window is open.
    EXPECT_FALSE(main->button(3)->isEnabled());
    EXPECT_EQ(GetStatusText(2), QStringLiteral("编辑新记录"));
    EXPECT_TRUE(frameOf(w)->isMaximized());

    // Both flags are set just before closing to show that cmdClose_Click clears them.
    ModifyMode = true;
    CameFromQuery = true;
    w->cmdClose_Click();
    QApplication::processEvents();
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmOutfile")));
    EXPECT_TRUE(main->M_Rec_Issue->isEnabled());
    EXPECT_TRUE(main->button(3)->isEnabled());
    EXPECT_EQ(GetStatusText(2), QString());
    EXPECT_FALSE(ModifyMode);
    EXPECT_FALSE(CameFromQuery);
}

TEST_F(LifecycleTest, ActivationAfterAQueryJumpCollapsesTheFirstYear)
{
    // Two phase years give two year nodes with 2003 first, so the first node is not the 2004 node.
    WriteIni(QStringLiteral("Load"), QStringLiteral("Phase"), QStringLiteral("2003,2004"));
    frmOutfile* w = openOutgoing();
    ASSERT_NE(w, nullptr);
    // Showing another window takes the activation away, so the later setActiveSubWindow really
    // activates the outgoing window again.
    Windows::show(QStringLiteral("frmAbout"));
    QApplication::processEvents();

    QTreeWidgetItem* first = w->TreeView1->topLevelItem(0);
    ASSERT_EQ(first->text(0), QStringLiteral("2003 年度"));
    first->setExpanded(true);
    w->nodeByKey(QStringLiteral("Y2004"))->setExpanded(true);
    // With CameFromQuery set, the activation maximizes the frame and collapses the first year node
    // but leaves Y2004 expanded.
    CameFromQuery = true;
    main->MdiArea->setActiveSubWindow(frameOf(w));
    QApplication::processEvents();
    EXPECT_TRUE(frameOf(w)->isMaximized());
    EXPECT_FALSE(first->isExpanded()) << "the first year node, even when it is not the current year's";
    EXPECT_TRUE(w->nodeByKey(QStringLiteral("Y2004"))->isExpanded());
}

TEST_F(LifecycleTest, TheTreeKeepsItsOwnMenu)
{
    frmOutfile* w = openOutgoing();
    ASSERT_NE(w, nullptr);
    auto* treeMenu = main->findChild<QMenu*>(QStringLiteral("M_Tree"));
    ASSERT_NE(treeMenu, nullptr);
    QTreeWidgetItem* type = w->nodeByKey(QStringLiteral("FileType0-2004"));
    ASSERT_NE(type, nullptr);
    w->TreeView1->setCurrentItem(type);
    const QPoint over = w->TreeView1->visualItemRect(type).center();
    // A right-button release followed by a context-menu request on the viewport reproduces what a
    // right click delivers. The tree's M_Tree menu must open, not the record menu.
    QMouseEvent release(QEvent::MouseButtonRelease, over, w->TreeView1->viewport()->mapToGlobal(over), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w->TreeView1->viewport(), &release);
    QContextMenuEvent request(QContextMenuEvent::Mouse, over, w->TreeView1->viewport()->mapToGlobal(over));
    QApplication::sendEvent(w->TreeView1->viewport(), &request);
    EXPECT_TRUE(treeMenu->isVisible());
    EXPECT_FALSE(w->mnuRecord->isVisible());
    treeMenu->hide();
}
