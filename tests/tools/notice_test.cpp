// The alarm pop-up: it takes the alarm it shows out of the file and the main window's list,
// re-arms the watch, slides up into the screen's corner and rings the tune.
#include "support/StandInScreen.h"
#include "support/ToolsFixture.h"

#include "core/Windows.h"
#include "platform/Profile.h"
#include "shell/frmMain.h"
#include "tools/frmNotice.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

namespace {

class NoticeTest : public ToolsFixture
{
protected:
    // Writes the alarms and lets the main window list today's, as after a change by the editor.
    void setAlarms(const QList<QPair<QString, QString>>& events)
    {
        ASSERT_TRUE(writeAlarmFile(alarmFile(), events));
        main->RebuildAlarmList();
    }
    static frmNotice* notice() { return Windows::find<frmNotice>(QStringLiteral("frmNotice")); }
    static void clickAway(frmNotice* w)
    {
        QTest::mouseClick(w->lblClose, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
};

TEST_F(NoticeTest, ThePopUpTakesTheFirstAlarmAndTheWatchRunsOnForTheNext)
{
    setAlarms({{"2004-05-07 10:00", "开会"}, {"2004-05-07 10:30", "回电话"}});
    clock.advance(29 * 60 * 1000 + 40 * 1000);
    ASSERT_EQ(notice(), nullptr);
    clock.advance(20 * 1000);  // the tick at 10:00:00

    frmNotice* w = notice();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->lblTip->text(), QStringLiteral("开会"));
    EXPECT_EQ(w->Label1->text(), QStringLiteral("-- 事务提醒 --"));
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(alarmFileEvents(alarmFile()), (QStringList{"2004-05-07 10:30|回电话"}));
    EXPECT_EQ(listed(), (QStringList{"10:30|回电话"}));
    EXPECT_TRUE(main->Timer1->isRunning());
    EXPECT_EQ(main->Timer1->interval(), 20000);
    EXPECT_EQ(sound.played, (QStringList{home() + QStringLiteral("/info.mid")}));
    EXPECT_EQ(sound.beeps, 0);

    // It rises from below the screen into the bottom right corner and rests there.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(w->x() + w->width(), screen.right() + 1);
    EXPECT_GT(w->y(), screen.bottom());
    clock.advance(500);
    EXPECT_GT(w->y(), w->restingTop());
    EXPECT_TRUE(w->Timer2->isRunning());
    clock.advance(10 * 1000);
    EXPECT_EQ(w->y(), w->restingTop());
    EXPECT_LT(w->y() + w->height(), screen.bottom());
    EXPECT_FALSE(w->Timer2->isRunning());

    // A click closes it and stops the tune; the watch keeps running for 10:30.
    clickAway(w);
    EXPECT_EQ(notice(), nullptr);
    EXPECT_EQ(sound.stops, 1);
    EXPECT_TRUE(main->Timer1->isRunning());
}

// On a desktop with a panel along the bottom, the pop-up rests above the panel, in the corner of
// the screen's free area, never under the panel.
TEST_F(NoticeTest, ThePopUpRestsAboveTheDesktopsPanel)
{
    const StandInScreen screen(QSize(1024, 768));
    setAlarms({{"2004-05-07 09:31", "开会"}});
    clock.advance(60 * 1000);
    frmNotice* w = notice();
    ASSERT_NE(w, nullptr);
    clock.advance(10 * 1000);
    ASSERT_FALSE(w->Timer2->isRunning());
    EXPECT_EQ(w->x() + w->width(), screen.available().right() + 1);
    EXPECT_LE(w->y() + w->height(), screen.available().bottom() + 1);
    EXPECT_GT(w->y() + w->height(), screen.available().bottom() - w->height());
    clickAway(w);
}

TEST_F(NoticeTest, TheLastAlarmOfTheDayStopsTheWatch)
{
    setAlarms({{"2004-05-07 09:31", "last"}, {"2004-05-08 09:00", "tomorrow"}});
    clock.advance(60 * 1000);
    ASSERT_NE(notice(), nullptr);
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_FALSE(main->Timer1->isRunning());
    EXPECT_EQ(main->Timer1->interval(), 0);
    clickAway(notice());
    EXPECT_FALSE(main->Timer1->isRunning());
    EXPECT_EQ(alarmFileEvents(alarmFile()), (QStringList{"2004-05-08 09:00|tomorrow"}));
}

TEST_F(NoticeTest, AnAlarmDueWhileThePopUpIsOpenIsShownWhenItCloses)
{
    setAlarms({{"2004-05-07 09:31", "first"}, {"2004-05-07 09:32", "second"}});
    clock.advance(60 * 1000);
    frmNotice* first = notice();
    ASSERT_NE(first, nullptr);
    clock.advance(3 * 60 * 1000);  // 09:32 passes while the first pop-up is open
    EXPECT_EQ(notice(), first);
    EXPECT_EQ(first->lblTip->text(), QStringLiteral("first"));
    EXPECT_EQ(alarmFileEvents(alarmFile()), (QStringList{"2004-05-07 09:32|second"}));

    clickAway(first);
    frmNotice* second = notice();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->lblTip->text(), QStringLiteral("second"));
    EXPECT_TRUE(alarmFileEvents(alarmFile()).isEmpty());
    EXPECT_EQ(Profile::read(alarmFile(), QStringLiteral("General"), QStringLiteral("Count")), QStringLiteral("0"));
    EXPECT_EQ(sound.played.size(), 2);
}

TEST_F(NoticeTest, ThePopUpRemovesTheEventItShowsAndNeverWritesANegativeCount)
{
    setAlarms({{"2004-05-07 09:31", "shown"}});
    // An earlier alarm that the list does not hold (it was missed) stays in the file.
    writeAlarmFile(alarmFile(), {{"2004-05-07 09:00", "missed"}, {"2004-05-07 09:31", "shown"}});
    clock.advance(60 * 1000);
    ASSERT_NE(notice(), nullptr);
    EXPECT_EQ(notice()->lblTip->text(), QStringLiteral("shown"));
    EXPECT_EQ(alarmFileEvents(alarmFile()), (QStringList{"2004-05-07 09:00|missed"}));
    clickAway(notice());

    // The file was emptied by hand while the list still holds an alarm.
    setAlarms({{"2004-05-07 09:40", "gone"}});
    writeAlarmFile(alarmFile(), {});
    clock.advance(10 * 60 * 1000);
    ASSERT_NE(notice(), nullptr);
    EXPECT_EQ(notice()->lblTip->text(), QStringLiteral("gone"));
    EXPECT_EQ(Profile::read(alarmFile(), QStringLiteral("General"), QStringLiteral("Count")), QStringLiteral("0"));
}

TEST_F(NoticeTest, WithoutAPlayableTuneItBeepsFiveTimesAndStillShowsTheNote)
{
    const QString tune = home() + QStringLiteral("/info.mid");
    const QString broken = home() + QStringLiteral("/broken.mid");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("MThd\0\0\0\6 not a tune", 20);
    f.close();
    const struct {
        const char* name;
        QString music;        // [General] Music
        bool removeTune;      // info.mid taken out of the program folder
        bool device;          // an audio device is there
        QString played;       // the tune asked for
        int beeps;
    } cases[] = {
        {"configured tune missing: the program's tune", home() + "/gone.mid", false, true, tune, 0},
        {"no tune configured", QString(), false, true, tune, 0},
        {"broken tune file", broken, false, true, broken, 5},
        {"no audio device", tune, false, false, tune, 5},
        {"no tune at all", QString(), true, true, tune, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.removeTune)
            QFile::remove(tune);
        sound.played.clear();
        sound.beeps = 0;
        sound.deviceAvailable = c.device;
        setAlarms({{"2004-05-07 23:59", "note"}});
        Profile::write(alarmFile(), QStringLiteral("General"), QStringLiteral("Music"), c.music);
        Windows::show(QStringLiteral("frmNotice"));
        ASSERT_NE(notice(), nullptr);
        EXPECT_EQ(notice()->lblTip->text(), QStringLiteral("note"));
        EXPECT_EQ(sound.played, QStringList{c.played});
        EXPECT_EQ(sound.beeps, c.beeps);
        clickAway(notice());
    }
}

}  // namespace
