// Windows opened over the maximised designer: they lie wholly inside the main window's area and
// leave the designer maximised; 关于 leaves it as it was, main toolbar hidden, and closes on Esc.
#include "DesignerFixture.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

namespace {

class DesignerPlaceTest : public DesignerFixture
{
protected:
    // Whether a child window's frame lies wholly inside the main window's area.
    ::testing::AssertionResult insideTheArea(const QString& name)
    {
        QWidget* w = Windows::find(name);
        if (!w)
            return ::testing::AssertionFailure() << name.toStdString() << " is not open";
        const QRect frame = frameOf(w)->geometry();
        const QRect area = main->MdiArea->viewport()->rect();
        if (area.contains(frame))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << name.toStdString() << " at " << frame.x() << ',' << frame.y() << ' ' << frame.width() << 'x'
               << frame.height() << " outside the area " << area.width() << 'x' << area.height();
    }
};

}  // namespace

TEST_F(DesignerPlaceTest, WindowsOpenedOverTheDesignerLieInsideTheAreaAndLeaveItMaximised)
{
    for (const QSize screen : {QSize(1280, 1024), QSize(1024, 768)}) {
        SCOPED_TRACE(screen.width());
        main->showNormal();
        main->resize(screen);
        QApplication::processEvents();
        frmPrint* w = design(0, {QStringLiteral("inceptno")});
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(frameOf(w)->isMaximized());

        main->M_Query_Query->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(Windows::isLoaded(QStringLiteral("frmQuery")));
        EXPECT_TRUE(frameOf(w)->isMaximized()) << "the designer keeps its place under the query window";
        EXPECT_TRUE(insideTheArea(QStringLiteral("frmQuery")));

        // 文件发放 (Ctrl+O) does not maximise itself while the query window is open.
        main->M_Rec_Issue->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(insideTheArea(QStringLiteral("frmOutfile")));
        EXPECT_TRUE(frameOf(w)->isMaximized());

        // A window the area holds stays inside it when the main window grows smaller.
        main->resize(screen * 3 / 4);
        QApplication::processEvents();
        EXPECT_TRUE(insideTheArea(QStringLiteral("frmQuery")));
        EXPECT_TRUE(insideTheArea(QStringLiteral("frmOutfile")));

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
    for (const bool queryOpen : {false, true}) {
        SCOPED_TRACE(queryOpen ? "with the query window open" : "alone");
        if (queryOpen) {
            main->M_Query_Query->trigger();
            QApplication::processEvents();
            main->MdiArea->setActiveSubWindow(frameOf(w));
            QApplication::processEvents();
        }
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

        QTest::keyClick(about, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([] { return !Windows::isLoaded(QStringLiteral("frmAbout")); }));
        QApplication::processEvents();
        EXPECT_TRUE(frameOf(w)->isMaximized());
        EXPECT_FALSE(toolbar()->isVisible());
        EXPECT_EQ(main->MdiArea->currentSubWindow(), frameOf(w));
    }
}
