// The progress window, alone and as the compaction drives it.
#include "core/Twips.h"
#include "core/frmShowInfo.h"
#include "core/modGeneral.h"
#include "support/AppFixture.h"

#include <QCoreApplication>
#include <QFrame>
#include <QMainWindow>
#include <QMdiArea>

using namespace modGeneral;

namespace {

class ShowInfoTest : public AppFixture
{
protected:
    void TearDown() override
    {
        // Unloading here means no test starts with a window that another test left loaded.
        frmShowInfo::unload();
        AppFixture::TearDown();
    }
};

// After unload, a second instance() must come back with the bar hidden, zero width and the 5580 by
// 1365 twips size, even though setProgress(11, 11) had shown the bar in the first window.
TEST_F(ShowInfoTest, LoadsShownWithTheBarHiddenAndEmptyWhateverTheLastUseLeft)
{
    frmShowInfo& first = frmShowInfo::instance();
    EXPECT_TRUE(first.isVisible());
    EXPECT_FALSE(first.lblProgress->isVisible());
    EXPECT_EQ(first.barWidthTwips(), 0);
    first.setProgress(11, 11);
    EXPECT_TRUE(first.lblProgress->isVisible());
    frmShowInfo::unload();
    EXPECT_FALSE(frmShowInfo::isLoaded());

    frmShowInfo& again = frmShowInfo::instance();
    EXPECT_FALSE(again.lblProgress->isVisible());
    EXPECT_EQ(again.barWidthTwips(), 0);
    EXPECT_EQ(again.lblProgress->width(), 0);
    EXPECT_EQ(again.size(), QSize(Twips::toPixels(5580), Twips::toPixels(1365)));
}

TEST_F(ShowInfoTest, TheBarGrowsToShape1WidthLess100Twips)
{
    frmShowInfo& w = frmShowInfo::instance();
    w.showBar(true);
    // The expected width uses integer division: at i = 5 it is 5000*5/11 = 2272 twips, and at i =
    // 11 it is the full 5000, which is Shape1's 5100 less 100.
    for (int i = 0; i <= 11; ++i) {
        w.setProgress(i, 11);
        EXPECT_EQ(w.barWidthTwips(), 5000 * i / 11) << i;
    }
    EXPECT_EQ(w.barWidthTwips(), 5100 - 100);
    EXPECT_EQ(w.lblProgress->width(), Twips::toPixels(5000));
    EXPECT_EQ(w.lblProgress->x(), Twips::toPixels(315));
}

TEST_F(ShowInfoTest, TheSettingsUpgradeTextShowsNoBar)
{
    frmShowInfo& w = frmShowInfo::instance();
    // This tip must hide both shapes and the bar but keep the label. A window loaded afterwards
    // with the compaction tip shows both shapes again, so the hiding does not carry over.
    w.setTip(QStringLiteral("正在更新配置文件，请稍候……"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.Shape1->isVisible());
    EXPECT_FALSE(w.Shape2->isVisible());
    EXPECT_FALSE(w.lblProgress->isVisible());
    EXPECT_TRUE(w.lblTip->isVisible());
    frmShowInfo::unload();

    frmShowInfo& other = frmShowInfo::instance();
    other.setTip(QStringLiteral("正在压缩数据库……"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(other.Shape1->isVisible());
    EXPECT_TRUE(other.Shape2->isVisible());
}

TEST_F(ShowInfoTest, IsCentredOnTheMainWindowsClientArea)
{
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.setGeometry(100, 80, 800, 600);
    main.show();
    MainWindow = &main;
    MainMdiArea = area;
    frmShowInfo& w = frmShowInfo::instance();
    // The client rectangle is the MDI area in screen coordinates. Each axis of the window's centre
    // may differ from it by at most one pixel.
    const QRect client(area->mapToGlobal(QPoint(0, 0)), area->size());
    EXPECT_LE(std::abs(w.geometry().center().x() - client.center().x()), 1);
    EXPECT_LE(std::abs(w.geometry().center().y() - client.center().y()), 1);
    EXPECT_EQ(w.parentWidget(), &main);
    frmShowInfo::unload();
    // The globals are cleared because main is destroyed when this test ends.
    MainWindow = nullptr;
    MainMdiArea = nullptr;
}

// Records what the progress window shows at each of the compaction's pauses.
class WatchingClock : public FakeClock
{
public:
    // One snapshot per pause: the pause length in milliseconds, the tip text, whether the bar
    // label is visible and its width in twips.
    struct Seen {
        int ms;
        QString tip;
        bool barVisible;
        int barTwips;
    };
    QList<Seen> seen;
    void pause(int ms) override
    {
        // instance() is called only when the window is loaded, because calling it otherwise would
        // load a window and record one the compaction never showed.
        if (frmShowInfo::isLoaded()) {
            frmShowInfo& w = frmShowInfo::instance();
            seen.append({ms, w.tip(), w.lblProgress->isVisible(), w.barWidthTwips()});
        } else {
            seen.append({ms, QStringLiteral("<not loaded>"), false, 0});
        }
        FakeClock::pause(ms);
    }
};

TEST_F(ShowInfoTest, TheCompactionShowsItsStepsAndAFullBar)
{
    WatchingClock watching;
    // The fixture's clock is put back before any ASSERT, so a failed ASSERT cannot leave the
    // watcher installed.
    Clock::setBackend(&watching);
    ASSERT_TRUE(CompactDatabase(userFolder() + QStringLiteral("/~file.dat")));
    Clock::setBackend(&clock);
    // Exactly two pauses are expected: 1500 ms before the work with the bar hidden, then 2000 ms
    // at the end with the bar full. After these, the window must be unloaded.
    ASSERT_EQ(watching.seen.size(), 2);
    EXPECT_EQ(watching.seen[0].ms, 1500);
    EXPECT_EQ(watching.seen[0].tip, QStringLiteral("正在准备压缩数据库……"));
    EXPECT_FALSE(watching.seen[0].barVisible);
    EXPECT_EQ(watching.seen[1].ms, 2000);
    EXPECT_EQ(watching.seen[1].tip, QStringLiteral("压缩完成！"));
    EXPECT_TRUE(watching.seen[1].barVisible);
    EXPECT_EQ(watching.seen[1].barTwips, 5000);
    EXPECT_FALSE(frmShowInfo::isLoaded());
}

}  // namespace
