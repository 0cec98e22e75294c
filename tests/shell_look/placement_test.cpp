// Child windows sit whole inside the main window's area: a window opened while the main window
// is still taking its size is centred in the area the main window ends with.
#include "support/MainWindowFixture.h"

#include "shell/Windows.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

class PlacementTest : public MainWindowFixture
{
};

TEST_F(PlacementTest, TheSettingsWindowIsCentredInTheAreaTheMainWindowEndsWith)
{
    // As at the first start: the settings window opens before the main window has its size.
    main->setWindowState(Qt::WindowNoState);
    main->resize(815, 357);
    QApplication::processEvents();
    QWidget* options = Windows::show(QStringLiteral("frmOptions"));
    ASSERT_NE(options, nullptr);
    QApplication::processEvents();

    for (const QSize screen : {QSize(1024, 768), QSize(1280, 1024)}) {
        main->resize(screen);
        QApplication::processEvents();
        QMdiSubWindow* frame = frameOf(options);
        ASSERT_NE(frame, nullptr);
        const QWidget* area = frame->parentWidget();
        EXPECT_GE(frame->y(), 0) << screen.width();
        EXPECT_NEAR(frame->geometry().center().x(), area->rect().center().x(), 1) << screen.width();
        EXPECT_NEAR(frame->geometry().center().y(), area->rect().center().y(), 1) << screen.width();
    }

    // A window the clerk moved stays where it was put.
    QMdiSubWindow* frame = frameOf(options);
    frame->move(5, 5);
    main->resize(1100, 800);
    QApplication::processEvents();
    EXPECT_EQ(frame->pos(), QPoint(5, 5));
    Windows::unload(QStringLiteral("frmOptions"));
}
