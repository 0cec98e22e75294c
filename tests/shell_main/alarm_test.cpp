// Alarms at start-up (the purge of past events, today's list, the watch) and the alarm tick.
#include "MainFixture.h"

#include "support/AlarmFile.h"

#include "core/modGeneral.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "shell/frmMain.h"
#include "tools/modNoticeRing.h"

#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

class AlarmTest : public MainFixture
{
protected:
    // Each event as "Time|Content", in file order, which is the form the expectations below
    // compare against.
    QStringList fileEvents() { return alarmFileEvents(alarmFile()); }
    // Each row of the alarm list, with its two columns joined by '|', e.g. "18:00|evening".
    QStringList listed(frmMain* main)
    {
        QStringList rows;
        for (int i = 0; i < main->lvw1->topLevelItemCount(); ++i)
            rows << main->lvw1->topLevelItem(i)->text(0) + u'|' + main->lvw1->topLevelItem(i)->text(1);
        return rows;
    }
};

TEST_F(AlarmTest, PastAlarmsArePurgedAndTodaysRemainingOnesListed)
{
    // At 10:00:30 the 10:00 event counts as past along with 09:00 and yesterday's. Only 18:00
    // today is listed; tomorrow's event stays in the file but is not listed.
    clock.set(QDateTime(QDate(2004, 5, 7), QTime(10, 0, 30)));
    writeAlarms({{"2004-05-06 08:00", "yesterday"},
                 {"2004-05-07 09:00", "morning"},
                 {"2004-05-07 10:00", "this minute"},
                 {"2004-05-07 18:00", "evening"},
                 {"2004-05-08 09:00", "tomorrow"}});

    frmMain* main = openMain();

    EXPECT_EQ(fileEvents(), (QStringList{"2004-05-07 18:00|evening", "2004-05-08 09:00|tomorrow"}));
    // The file shrinks from five events to two, so the sections numbered above the new count must
    // be gone, not just left stale.
    EXPECT_TRUE(Profile::find(alarmFile(), QStringLiteral("Event_3"), QStringLiteral("Time")) == std::nullopt);
    EXPECT_TRUE(Profile::find(alarmFile(), QStringLiteral("Event_5"), QStringLiteral("Content")) == std::nullopt);
    EXPECT_EQ(listed(main), (QStringList{"18:00|evening"}));
    EXPECT_TRUE(main->Timer1->isRunning());
    // The watch ticks every 20 s while any of today's alarms remains.
    EXPECT_EQ(main->Timer1->interval(), 20000);
}

TEST_F(AlarmTest, AlarmsOnOtherDaysOnlyAreNotListed)
{
    clock.set(QDateTime(QDate(2004, 5, 7), QTime(10, 0)));
    writeAlarms({{"2004-05-01 08:00", "past"}, {"2004-06-01 08:00", "later"}});

    frmMain* main = openMain();

    EXPECT_EQ(fileEvents(), (QStringList{"2004-06-01 08:00|later"}));
    EXPECT_TRUE(listed(main).isEmpty());
    // No alarm today leaves the watch stopped.
    EXPECT_FALSE(main->Timer1->isRunning());
}

// An empty or unreadable time is never listed and never purged; such events move behind the dated
// ones and keep their own order.
TEST_F(AlarmTest, AnEventWithoutATimeIsSkippedAndKeptBehindTheOthers)
{
    clock.set(QDateTime(QDate(2004, 5, 7), QTime(10, 0)));
    writeAlarms({{"2004-05-07 09:00", "past"},
                 {"2004-05-07 11:00", "eleven"},
                 {"", "no time"},
                 {"2004-05-07 15:00", "three"},
                 {"yesterday noon", "not a date"},
                 {"2004-05-08 09:00", "tomorrow"}});

    frmMain* main = openMain();

    EXPECT_EQ(fileEvents(), (QStringList{"2004-05-07 11:00|eleven", "2004-05-07 15:00|three",
                                         "2004-05-08 09:00|tomorrow", "|no time", "yesterday noon|not a date"}));
    EXPECT_EQ(listed(main), (QStringList{"11:00|eleven", "15:00|three"}));
    EXPECT_TRUE(main->Timer1->isRunning());
}

TEST_F(AlarmTest, ACountThatIsNoNumberIsTakenFromTheEventsPresent)
{
    // A damaged count neither hides the events nor lets a later alarm overwrite them.
    writeAlarms({{"2004-05-07 08:00", "past"}, {"2004-05-07 18:00", "evening"}, {"2004-05-08 09:00", "tomorrow"}});
    // Count is overwritten after the events are written, so the file holds three events but a
    // count of "abc". With no clock.set, the fixture's date of 2004-05-07 makes 08:00 past.
    Profile::write(alarmFile(), QStringLiteral("General"), QStringLiteral("Count"), QStringLiteral("abc"));

    frmMain* main = openMain();

    EXPECT_EQ(fileEvents(), (QStringList{"2004-05-07 18:00|evening", "2004-05-08 09:00|tomorrow"}));
    EXPECT_EQ(listed(main), (QStringList{"18:00|evening"}));
    EXPECT_TRUE(main->Timer1->isRunning());
}

TEST_F(AlarmTest, TheWatchRingsOnceTheFirstAlarmsTimeHasCome)
{
    clock.set(QDateTime(QDate(2004, 5, 7), QTime(10, 0)));
    writeAlarms({{"2004-05-07 10:05", "call"}, {"2004-05-07 11:00", "meeting"}});
    frmMain* main = openMain();

    // Advancing from 10:00 to 10:04 passes twelve 20 s ticks, all before the 10:05 alarm.
    clock.advance(4 * 60 * 1000);  // ticks every 20 s up to 10:04
    EXPECT_FALSE(standIns.log.contains(QStringLiteral("frmNotice")));
    EXPECT_TRUE(main->Timer1->isRunning());

    // The minute that reaches 10:05 shows the notice once. The watch is then disabled with
    // interval 0, so the 11:00 alarm does not ring from this timer.
    clock.advance(60 * 1000);
    EXPECT_EQ(standIns.log.count(QStringLiteral("frmNotice")), 1);
    EXPECT_FALSE(main->Timer1->isEnabled());
    EXPECT_EQ(main->Timer1->interval(), 0);
}

TEST_F(AlarmTest, AnAlarmWhoseMinutePassedWithoutATickStillRings)
{
    clock.set(QDateTime(QDate(2004, 5, 7), QTime(10, 0)));
    writeAlarms({{"2004-05-07 10:05", "call"}});
    frmMain* main = openMain();

    // The clock jumps past 10:05 without any tick in between; the next tick must still ring, so an
    // alarm's time is tested as reached, not as the exact current minute.
    clock.set(QDateTime(QDate(2004, 5, 7), QTime(10, 30)));  // the computer slept through 10:05
    main->Timer1->setInterval(20000);
    clock.advance(20000);

    EXPECT_EQ(standIns.log.count(QStringLiteral("frmNotice")), 1);
}

// ReadNoticeEvent splits Time at the space: "2004-08-28 09:05" gives Day "2004-08-28" and Clock
// "09:05", a lone "09:05" gives an empty Day, and an empty Time gives both empty.
TEST(NoticeRingTest, ReadsTheEventParts)
{
    const struct {
        const char* time;
        const char* day;
        const char* clock;
    } cases[] = {
        {"2004-08-28 09:05", "2004-08-28", "09:05"},
        {"09:05", "", "09:05"},
        {"", "", ""},
    };
    QTemporaryDir home;
    // Without a fixture, the program home is pointed at a temporary folder for the run and unset
    // again at the end.
    qputenv("LEDGERKEEPER_HOME", home.path().toUtf8());
    Paths::resetForTests();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        // Each case overwrites event 1, so the reads below see only that case's time.
        modNoticeRing::WriteNoticeEvent(1, QString::fromUtf8(c.time), QStringLiteral("text"), QStringLiteral("1"));
        // Index 0 carries the count (1 after writing event 1) but no time or content.
        const modNoticeRing::NoticeEvent none = modNoticeRing::ReadNoticeEvent(0);
        EXPECT_EQ(none.Count, 1);
        EXPECT_TRUE(none.Time.isEmpty() && none.Content.isEmpty());
        const modNoticeRing::NoticeEvent e = modNoticeRing::ReadNoticeEvent(1);
        EXPECT_EQ(e.Day, QString::fromUtf8(c.day));
        EXPECT_EQ(e.Clock, QString::fromUtf8(c.clock));
        EXPECT_EQ(e.Content, QStringLiteral("text"));
    }
    // An index past the written events reads an empty time.
    EXPECT_TRUE(modNoticeRing::ReadNoticeEvent(2).Time.isEmpty());
    qunsetenv("LEDGERKEEPER_HOME");
    Paths::resetForTests();
}

}  // namespace
