// Child windows sit whole inside the main window's area: a window opened while the main window
// is still taking its size is centred in the area the main window ends with, at its own size. The
// main window's normal size and place lie inside the screen's free area at every screen size.
#include "support/MainWindowFixture.h"
#include "support/StandInScreen.h"

#include "config/frmOptions.h"
#include "core/Windows.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QLabel>
#include <QList>
#include <QMargins>
#include <QMdiSubWindow>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

class PlacementTest : public MainWindowFixture
{
protected:
    // The main window as the first start shows it: at the size it is built with, before the
    // desktop maximises it.
    void startSmall()
    {
        main->setWindowState(Qt::WindowNoState);
        main->resize(815, 357);
        QApplication::processEvents();
    }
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

TEST_F(PlacementTest, TheSettingsWindowOpenedBeforeTheMainWindowHasItsSizeComesUpWhole)
{
    for (const QSize screen : {QSize(1024, 768), QSize(1280, 1024)}) {
        SCOPED_TRACE(screen.width());
        // Its own size: opened in the main window that already has the screen's size.
        main->resize(screen);
        QApplication::processEvents();
        QWidget* options = Windows::show(QStringLiteral("frmOptions"));
        ASSERT_NE(options, nullptr);
        QApplication::processEvents();
        const QSize own = frameOf(options)->size();
        Windows::unload(QStringLiteral("frmOptions"));

        startSmall();
        auto* w = qobject_cast<frmOptions*>(Windows::show(QStringLiteral("frmOptions")));
        ASSERT_NE(w, nullptr);
        QApplication::processEvents();
        main->resize(screen);
        QApplication::processEvents();
        QMdiSubWindow* frame = frameOf(w);
        EXPECT_EQ(frame->size(), own) << frame->width() << 'x' << frame->height();
        EXPECT_TRUE(frame->parentWidget()->rect().contains(frame->geometry()));
        for (const QWidget* c : QList<QWidget*>{w->lblTip, w->cmdOK, w->cmdCancel, w->cmdApply}) {
            SCOPED_TRACE(c->objectName().toStdString());
            EXPECT_TRUE(frame->rect().contains(QRect(c->mapTo(frame, QPoint()), c->size())));
        }
        Windows::unload(QStringLiteral("frmOptions"));
    }
}

TEST_F(PlacementTest, AWindowShrunkToASmallAreaGrowsBackToTheSizeItWasLastGiven)
{
    standIns.add(QStringLiteral("frmSetEvent"), Windows::Kind::Child);
    QWidget* w = Windows::show(QStringLiteral("frmSetEvent"));
    ASSERT_NE(w, nullptr);
    QMdiSubWindow* frame = frameOf(w);
    frame->resize(600, 500);
    QApplication::processEvents();

    startSmall();
    const QSize room = frame->parentWidget()->size();
    ASSERT_LT(room.height(), 500);
    EXPECT_EQ(frame->size(), QSize(600, 500).boundedTo(room)) << frame->width() << 'x' << frame->height();
    main->resize(1024, 768);
    QApplication::processEvents();
    EXPECT_EQ(frame->size(), QSize(600, 500)) << frame->width() << 'x' << frame->height();

    // A size given while the area is small is the one it keeps.
    startSmall();
    frame->resize(300, 200);
    main->resize(1024, 768);
    QApplication::processEvents();
    EXPECT_EQ(frame->size(), QSize(300, 200)) << frame->width() << 'x' << frame->height();
    Windows::unload(QStringLiteral("frmSetEvent"));
}

// The main window starts maximised. The title bar's restore button gives it the size and place
// it had before (its designed size rescaled to the screen, wider than a 1024 or 1280 pixels wide
// screen): they lie inside the screen's free area, the frame included, with the designed height
// where that has room. A window system that gives them back before it tells the frame (the size
// was reckoned while the frame was still unknown) sees the window come back inside at once.
class MainWindowSizeTest : public MainWindowFixture, public ::testing::WithParamInterface<QSize>
{
protected:
    void SetUp() override
    {
        screen = std::make_unique<StandInScreen>(GetParam());
        MainWindowFixture::SetUp();
    }
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        screen.reset();
    }

    std::unique_ptr<StandInScreen> screen;
};

TEST_P(MainWindowSizeTest, TheRestoredMainWindowLiesInsideTheScreen)
{
    const QRect area = screen->available();
    EXPECT_TRUE(main->isMaximized());
    const QMargins frame(main->geometry().left() - main->frameGeometry().left(),
                         main->geometry().top() - main->frameGeometry().top(),
                         main->frameGeometry().right() - main->geometry().right(),
                         main->frameGeometry().bottom() - main->geometry().bottom());
    const QRect normal = main->normalGeometry().marginsAdded(frame);
    EXPECT_TRUE(area.contains(normal)) << normal.x() << ',' << normal.y() << ' ' << normal.width() << 'x'
                                       << normal.height();
    // 5355 twips rescaled to the screen's height (the frame is rescaled with it: a few pixels more).
    EXPECT_NEAR(main->normalGeometry().height(), 357.0 * GetParam().height() / 600, 4);

    main->showNormal();
    main->setGeometry(QRect(area.topLeft(), QSize(area.width(), main->normalGeometry().height())));
    QApplication::processEvents();
    const QRect outer = main->frameGeometry();
    EXPECT_TRUE(area.contains(outer)) << outer.x() << ',' << outer.y() << ' ' << outer.width() << 'x' << outer.height();
}

INSTANTIATE_TEST_SUITE_P(Screens, MainWindowSizeTest, ::testing::Values(QSize(1024, 768), QSize(1280, 1024)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });
