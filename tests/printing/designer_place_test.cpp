// Windows opened over the maximised designer: they lie wholly inside the main window's area and
// leave the designer maximised; the registers open maximised on every route; 关于 leaves it as it
// was, main toolbar hidden, and closes on Esc, as the designer's own about box does.
#include "DesignerFixture.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>

namespace {

// Adds one check to the designer fixture: where a child window's frame lies. It returns a gtest
// assertion result, so a failure prints the frame and the area instead of a bare false.
class DesignerPlaceTest : public DesignerFixture
{
protected:
    // Whether a child window's frame lies wholly inside the main window's area.
    ::testing::AssertionResult insideTheArea(const QString& name)
    {
        // Windows::find gives null for a window that is not open; that case fails with a message
        // rather than dereferencing null.
        QWidget* w = Windows::find(name);
        if (!w)
            return ::testing::AssertionFailure() << name.toStdString() << " is not open";
        // A sub-window of a QMdiArea is a child of the area's viewport. Its geometry is therefore
        // in viewport coordinates, the same ones as viewport()->rect(), which starts at 0,0.
        // Example: for an 800x600 viewport, a frame at 10,10 sized 790x590 ends at 799,599 and is
        // inside. One pixel wider, it ends at column 800 and fails.
        const QRect frame = frameOf(w)->geometry();
        const QRect area = main->MdiArea->viewport()->rect();
        if (area.contains(frame))
            return ::testing::AssertionSuccess();
        // Reads, for example, "frmQuery at 10,10 791x590 outside the area 800x600".
        return ::testing::AssertionFailure()
               << name.toStdString() << " at " << frame.x() << ',' << frame.y() << ' ' << frame.width() << 'x'
               << frame.height() << " outside the area " << area.width() << 'x' << area.height();
    }
};

}  // namespace

TEST_F(DesignerPlaceTest, WindowsOpenedOverTheDesignerLieInsideTheAreaAndLeaveItMaximised)
{
    // Each screen size gets a fresh designer, and the round ends by leaving it, so the next size
    // starts with no designer open.
    for (const QSize screen : {QSize(1280, 1024), QSize(1024, 768)}) {
        SCOPED_TRACE(screen.width());
        main->showNormal();
        main->resize(screen);
        QApplication::processEvents();
        frmPrint* w = design(0, {QStringLiteral("inceptno")});
        ASSERT_NE(w, nullptr);
        // The designer must start maximised, or the later checks that it stays maximised would
        // prove nothing.
        ASSERT_TRUE(frameOf(w)->isMaximized());

        // The query window opens first; the outgoing register then opens over both of them.
        main->M_Query_Query->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(Windows::isLoaded(QStringLiteral("frmQuery")));
        EXPECT_TRUE(frameOf(w)->isMaximized()) << "the designer keeps its place under the query window";
        EXPECT_TRUE(insideTheArea(QStringLiteral("frmQuery")));

        main->M_Rec_Issue->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(insideTheArea(QStringLiteral("frmOutfile")));
        EXPECT_TRUE(frameOf(w)->isMaximized());

        // A window the area holds stays inside it when the main window grows smaller.
        main->resize(screen * 3 / 4);
        // The resize to three quarters of the screen (960x768 in the first round) reaches the
        // area's layout only once events run. Both windows are then checked again against the
        // smaller area.
        QApplication::processEvents();
        EXPECT_TRUE(insideTheArea(QStringLiteral("frmQuery")));
        EXPECT_TRUE(insideTheArea(QStringLiteral("frmOutfile")));

        // The other windows go before the designer, so that leaving the designer is the last step
        // and frmPrint can be checked gone.
        for (const char* name : {"frmOutfile", "frmQuery"})
            Windows::unload(QLatin1String(name));
        w->M_Temp_Exit_Click();
        QApplication::processEvents();
        ASSERT_FALSE(Windows::isLoaded(QStringLiteral("frmPrint")));
    }
}

TEST_F(DesignerPlaceTest, AboutLeavesTheMaximisedDesignerAsItWasAndClosesOnEsc)
{
    standIns.restore(QStringLiteral("frmAbout"));
    frmPrint* w = design(0, {QStringLiteral("inceptno")});
    ASSERT_NE(w, nullptr);
    // The second round opens the query window and makes the designer the current sub-window again.
    // The query window stays open, so the about box is also tried with a second window behind the
    // designer.
    for (const bool queryOpen : {false, true}) {
        SCOPED_TRACE(queryOpen ? "with the query window open" : "alone");
        if (queryOpen) {
            main->M_Query_Query->trigger();
            QApplication::processEvents();
            main->MdiArea->setActiveSubWindow(frameOf(w));
            QApplication::processEvents();
        }
        // The main window must be active before 关于, so that the wait for the about box to become
        // active shows that it took the activation.
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
        ASSERT_TRUE(frameOf(w)->isMaximized());
        ASSERT_FALSE(toolbar()->isVisible());

        main->M_Help_About->trigger();
        QWidget* about = Windows::find(QStringLiteral("frmAbout"));
        ASSERT_NE(about, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(about));
        EXPECT_TRUE(frameOf(w)->isMaximized());
        EXPECT_FALSE(toolbar()->isVisible());
        EXPECT_EQ(main->MdiArea->currentSubWindow(), frameOf(w));

        // Esc goes to the about box itself. qWaitFor polls until it is unloaded, and processEvents
        // lets the area settle before the designer's state is read.
        QTest::keyClick(about, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([] { return !Windows::isLoaded(QStringLiteral("frmAbout")); }));
        QApplication::processEvents();
        EXPECT_TRUE(frameOf(w)->isMaximized());
        EXPECT_FALSE(toolbar()->isVisible());
        EXPECT_EQ(main->MdiArea->currentSubWindow(), frameOf(w));
    }
}


// A register opens maximised by its menu item, its key or the window menu, over the designer and
// the query window or without them; the status bar follows the window that is current.
TEST_F(DesignerPlaceTest, RegistersOpenMaximisedOnEveryRouteAndTheStatusBarFollowsTheCurrentWindow)
{
    // aboutToShow is emitted by hand because the menu is never opened, so anything connected to it
    // runs first. The first item whose text equals the title is triggered; the result is false
    // when none matches.
    const auto fromWindowMenu = [this](const QString& title) {
        emit main->M_Windows->aboutToShow();
        for (QAction* a : main->M_Windows->actions())
            if (a->text() == title) {
                a->trigger();
                QApplication::processEvents();
                return true;
            }
        return false;
    };
    // True only when the window is open, its frame is maximised, and that frame is the active
    // sub-window of modGeneral::MainMdiArea.
    const auto maximised = [](const char* name) {
        QWidget* w = Windows::find(QLatin1String(name));
        return w && frameOf(w)->isMaximized() && frameOf(w) == modGeneral::MainMdiArea->activeSubWindow();
    };
    for (const bool withDesigner : {true, false}) {
        SCOPED_TRACE(withDesigner ? "over the designer" : "without the designer");
        // In the round without a designer, w is null; frameOf(w) is used only when withDesigner
        // holds.
        frmPrint* w = withDesigner ? design(0, {QStringLiteral("inceptno")}) : nullptr;
        main->M_Query_Query->trigger();
        QApplication::processEvents();
        // The query window must be current, so that Ctrl+O is tested with the query window in
        // front.
        ASSERT_EQ(main->MdiArea->activeSubWindow(), frameOf(Windows::find(QStringLiteral("frmQuery"))));

        // Ctrl+O with the query window current.
        QTest::keyClick(main, Qt::Key_O, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_TRUE(maximised("frmOutfile"));
        EXPECT_EQ(modGeneral::GetStatusText(2), QStringLiteral("编辑新记录"));

        if (withDesigner) {
            ASSERT_TRUE(fromWindowMenu(QStringLiteral("打印模板设计")));
            EXPECT_EQ(main->MdiArea->activeSubWindow(), frameOf(w));
            EXPECT_TRUE(frameOf(w)->isMaximized());
            // Slot 2 of the status bar carries the register's mode. With the designer current it
            // must be empty.
            EXPECT_EQ(modGeneral::GetStatusText(2), QString()) << "the register's mode is no text of the designer";
        } else {
            ASSERT_TRUE(fromWindowMenu(QStringLiteral("记录查询")));
        }
        ASSERT_TRUE(fromWindowMenu(QStringLiteral("文件发放")));
        EXPECT_TRUE(maximised("frmOutfile"));
        EXPECT_EQ(modGeneral::GetStatusText(2), QStringLiteral("编辑新记录"));

        // 登记 → 文件接收 with the query window current.
        ASSERT_TRUE(fromWindowMenu(QStringLiteral("记录查询")));
        main->M_Rec_Incept->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(maximised("frmInfile"));
        ASSERT_TRUE(fromWindowMenu(QStringLiteral("记录查询")));
        main->M_Rec_Drawing->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(maximised("frmDrawing"));

        for (const char* name : {"frmInfile", "frmOutfile", "frmDrawing", "frmQuery"})
            Windows::unload(QLatin1String(name));
        if (w)
            w->M_Temp_Exit_Click();
        // The dialogs recorded while leaving the designer are cleared, so the next round starts
        // with none.
        dialogs.clear();
        QApplication::processEvents();
    }
}

TEST_F(DesignerPlaceTest, TheDesignersAboutBoxClosesOnEsc)
{
    frmPrint* w = design(0, {QStringLiteral("inceptno")});
    ASSERT_NE(w, nullptr);
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    w->M_Help_About->trigger();
    QWidget* about = Windows::find(QStringLiteral("frmPAbout"));
    ASSERT_NE(about, nullptr);
    QApplication::processEvents();
    // The designer's own about box opens as a sub-window of the area, not as a window of its own.
    ASSERT_EQ(main->MdiArea->activeSubWindow(), frameOf(about));
    QWidget* focus = QApplication::focusWidget();
    // Esc is sent to the focus widget. It must be the box or a child of it, or the key would go
    // elsewhere.
    ASSERT_TRUE(focus == about || about->isAncestorOf(focus)) << (focus ? focus->objectName().toStdString() : "no focus");
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([] { return !Windows::isLoaded(QStringLiteral("frmPAbout")); }));
    QApplication::processEvents();
    // Closing the box hands the area back to the designer, still maximised.
    EXPECT_EQ(main->MdiArea->activeSubWindow(), frameOf(w));
    EXPECT_TRUE(frameOf(w)->isMaximized());
}
