// The alarm editor: set, join, sort, list and remove, with the file and the main window's alarm
// list and watch following every change.
#include "support/ToolsFixture.h"

#include "core/Windows.h"
#include "platform/Profile.h"
#include "shell/frmMain.h"
#include "tools/frmSetEvent.h"
#include "tools/modNoticeRing.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// Drives the alarm editor through its widgets. setNote types a time and a note and presses Set.
// clickItem selects a row and runs its click handler. shownList reads the editor's list as
// "time|note".
class EditorTest : public ToolsFixture
{
protected:
    frmSetEvent* openEditor()
    {
        main->M_Tool_Notice->trigger();
        auto* w = Windows::find<frmSetEvent>(QStringLiteral("frmSetEvent"));
        EXPECT_NE(w, nullptr);
        return w;
    }
    static void setNote(frmSetEvent* w, const QString& time, const QString& note)
    {
        w->txtTime->setText(time);
        w->txtEvent->setPlainText(note);
        click(w->cmdSet);
    }
    static void clickItem(frmSetEvent* w, int index)
    {
        QTreeWidgetItem* item = w->ListView1->topLevelItem(index);
        w->ListView1->setCurrentItem(item);
        w->ListView1_ItemClick(item);
    }
    static QStringList shownList(frmSetEvent* w)
    {
        QStringList rows;
        for (int i = 0; i < w->ListView1->topLevelItemCount(); ++i)
            rows << w->ListView1->topLevelItem(i)->text(0) + u'|' + w->ListView1->topLevelItem(i)->text(1);
        return rows;
    }
};

TEST_F(EditorTest, OpensWithTheProposedTimeAndTheDefaultTune)
{
    frmSetEvent* w = openEditor();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("提醒记事"));
    // The editor proposes a time on the clock's day, and the program's info.mid in the home folder
    // as the tune.
    EXPECT_EQ(w->txtTime->text(), QStringLiteral("2004-05-07 10:00"));
    EXPECT_EQ(w->txtMusic->text(), home() + QStringLiteral("/info.mid"));
    // Set stays disabled while the note is empty, and Remove is shown only in list mode.
    EXPECT_FALSE(w->cmdSet->isEnabled());
    EXPECT_FALSE(w->cmdRemove->isVisible());
    EXPECT_TRUE(w->Check1->isChecked());
}

TEST_F(EditorTest, NotesAreSortedIntoTimeOrderAndANoteForAnExistingTimeJoinsIt)
{
    frmSetEvent* w = openEditor();
    setNote(w, QStringLiteral("2004-05-08 10:00"), QStringLiteral("报表"));
    setNote(w, QStringLiteral("2004-05-08 09:00"), QStringLiteral("开会"));
    setNote(w, QStringLiteral("2004-05-08 11:00"), QStringLiteral("lunch"));
    // Surrounding blanks do not stop this time matching 10:00, and the line breaks (CRLF and
    // U+2028) are dropped from the joined text.
    setNote(w, QStringLiteral(" 2004-05-08 10:00 "), QStringLiteral("第二条\r\n第二行\u2028末尾"));

    EXPECT_TRUE(dialogs.shown.isEmpty());
    // Events are written in time order though set out of order, and the joined note is "报表 /
    // 第二条第二行末尾". Count is 3 after four Sets because one note joined an existing event.
    EXPECT_EQ(alarmFileText(alarmFile()), QStringLiteral("[General]\n"
                                                         "Count=3\n"
                                                         "Music=") +
                                              home() +
                                              QStringLiteral("/info.mid\n"
                                                             "[Event_1]\n"
                                                             "Time=2004-05-08 09:00\n"
                                                             "Content=开会\n"
                                                             "[Event_2]\n"
                                                             "Time=2004-05-08 10:00\n"
                                                             "Content=报表 / 第二条第二行末尾\n"
                                                             "[Event_3]\n"
                                                             "Time=2004-05-08 11:00\n"
                                                             "Content=lunch"));
    // The fields keep time and tune for the next note; the note field is emptied.
    EXPECT_TRUE(w->txtEvent->toPlainText().isEmpty());
    EXPECT_FALSE(w->cmdSet->isEnabled());
    // The time field keeps its text exactly as typed, blanks included.
    EXPECT_EQ(w->txtTime->text(), QStringLiteral(" 2004-05-08 10:00 "));
    // Nothing for today: the watch stays stopped.
    EXPECT_TRUE(listed().isEmpty());
    // Every note here is for 2004-05-08, the day after the clock's, so none is listed and Timer1
    // stays off.
    EXPECT_FALSE(main->Timer1->isRunning());
}

TEST_F(EditorTest, ATodaysNoteStartsTheWatchAndRemovingItStopsIt)
{
    frmSetEvent* w = openEditor();
    setNote(w, QStringLiteral("2004-05-08 08:00"), QStringLiteral("tomorrow"));
    setNote(w, QStringLiteral("2004-05-07 16:00"), QStringLiteral("today"));
    // Only the note for the clock's day enters the main window's list, shown as hh:mm, and the
    // watch polls every 20000 ms.
    EXPECT_EQ(listed(), (QStringList{"16:00|today"}));
    EXPECT_TRUE(main->Timer1->isRunning());
    EXPECT_EQ(main->Timer1->interval(), 20000);

    click(w->cmdList);
    EXPECT_EQ(w->cmdList->text(), QStringLiteral("记  事"));
    EXPECT_TRUE(w->cmdRemove->isVisible());
    EXPECT_FALSE(w->cmdRemove->isEnabled());
    // In list mode, frame2 moves up to Label1's position.
    EXPECT_EQ(w->frame2->y(), w->Label1->y());
    EXPECT_EQ(shownList(w), (QStringList{"2004-05-07 16:00|today", "2004-05-08 08:00|tomorrow"}));

    clickItem(w, 0);
    ASSERT_TRUE(w->cmdRemove->isEnabled());
    click(w->cmdRemove);
    EXPECT_EQ(alarmFileEvents(alarmFile()), (QStringList{"2004-05-08 08:00|tomorrow"}));
    // Removing the first of two events renumbers the survivor to Event_1, so no Event_2 section is
    // left.
    EXPECT_FALSE(Profile::find(alarmFile(), QStringLiteral("Event_2"), QStringLiteral("Time")).has_value());
    EXPECT_EQ(shownList(w), (QStringList{"2004-05-08 08:00|tomorrow"}));
    EXPECT_FALSE(w->cmdRemove->isEnabled());
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_FALSE(main->Timer1->isRunning());
    // A stopped watch also reports an interval of 0.
    EXPECT_EQ(main->Timer1->interval(), 0);

    // Removing the last event deletes its section too.
    clickItem(w, 0);
    click(w->cmdRemove);
    EXPECT_EQ(Profile::read(alarmFile(), QStringLiteral("General"), QStringLiteral("Count")), QStringLiteral("0"));
    EXPECT_FALSE(Profile::find(alarmFile(), QStringLiteral("Event_1"), QStringLiteral("Time")).has_value());

    // Pressing cmdList again returns to note mode, hides Remove and empties the list.
    click(w->cmdList);
    EXPECT_EQ(w->cmdList->text(), QStringLiteral("列  表"));
    EXPECT_FALSE(w->cmdRemove->isVisible());
    EXPECT_EQ(w->ListView1->topLevelItemCount(), 0);
}

TEST_F(EditorTest, ATodaysAlarmThatHasNotRungYetStaysListedWhenTheListIsRebuilt)
{
    // 09:00 came while the watch could not ring it (a pop-up was open): it is still in the file.
    writeAlarmFile(alarmFile(), {{"2004-05-07 09:00", "missed"}, {"2004-05-07 11:00", "later"},
                                 {"2004-05-08 09:00", "tomorrow"}});
    frmSetEvent* w = openEditor();
    setNote(w, QStringLiteral("2004-05-09 09:00"), QStringLiteral("new"));
    // Rebuilding the list after the Set keeps today's 09:00 even though its time has passed,
    // because it is still in the file; the 05-08 event is not today's.
    EXPECT_EQ(listed(), (QStringList{"09:00|missed", "11:00|later"}));
    // After one 20-second poll of the watch, the missed alarm opens its notice window.
    clock.advance(20 * 1000);
    EXPECT_NE(Windows::find(QStringLiteral("frmNotice")), nullptr);
}

TEST_F(EditorTest, RemoveWorksOnTheFileAsItStandsNotOnAnOlderList)
{
    frmSetEvent* w = openEditor();
    setNote(w, QStringLiteral("2004-05-07 10:00"), QStringLiteral("rings soon"));
    setNote(w, QStringLiteral("2004-05-09 08:00"), QStringLiteral("keep"));
    setNote(w, QStringLiteral("2004-05-10 08:00"), QStringLiteral("remove me"));
    click(w->cmdList);
    ASSERT_EQ(w->ListView1->topLevelItemCount(), 3);

    // Behind the list the first alarm rings (the pop-up takes it out) and a new one is set.
    ASSERT_TRUE(modNoticeRing::RemoveNotice(QStringLiteral("2004-05-07 10:00")));
    ASSERT_EQ(modNoticeRing::SetNotice(QStringLiteral("2004-05-08 08:00"), QStringLiteral("new"), QString()),
              modNoticeRing::SetResult::Added);

    // Row 2 is "remove me" in the list as it was built before the changes. The Remove finds that
    // event in the file as it stands now, and the list is rebuilt from the file.
    clickItem(w, 2);
    click(w->cmdRemove);
    EXPECT_EQ(alarmFileEvents(alarmFile()), (QStringList{"2004-05-08 08:00|new", "2004-05-09 08:00|keep"}));
    EXPECT_EQ(shownList(w), alarmFileEvents(alarmFile()));

    // An item whose event has left the file meanwhile removes nothing else.
    ASSERT_TRUE(modNoticeRing::RemoveNotice(QStringLiteral("2004-05-09 08:00")));
    // Row 1 of the rebuilt list is "keep", which has already left the file, so "new" remains and
    // nothing else goes.
    clickItem(w, 1);
    click(w->cmdRemove);
    EXPECT_EQ(alarmFileEvents(alarmFile()), (QStringList{"2004-05-08 08:00|new"}));
}

TEST_F(EditorTest, TimesThatAreNoTimesOrNotInTheFutureAreRefused)
{
    // Messages are compared exactly, trailing blanks included.
    const QString format = QStringLiteral("闹铃时间必须符合 yyyy-mm-dd hh:mm 格式，如 2000-01-01 00:01。   ");
    const QString future = QStringLiteral("闹铃时间必须设在将来。     ");
    const struct {
        const char* time;
        QString message;
    } cases[] = {
        {"2004-8-28 09:05", format},    // 15 characters
        {"2004-13-45 25:61", format},   // 16 characters, no date
        {"tomorrow morning", format},
        {"2004-05-07 09:29", future},
    };
    frmSetEvent* w = openEditor();
    const QString before = alarmFileText(alarmFile());
    // Each refused Set shows exactly one error dialog and keeps the note in its field. The file
    // text is compared once, after all cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        dialogs.clear();
        setNote(w, QString::fromUtf8(c.time), QStringLiteral("note"));
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.lastText(), c.message);
        EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("错误"));
        EXPECT_EQ(w->txtEvent->toPlainText(), QStringLiteral("note"));
    }
    EXPECT_EQ(alarmFileText(alarmFile()), before);
}

TEST_F(EditorTest, TheProposedTimeLateInTheEveningLiesInThePast)
{
    // At 23:45 the proposed 00:15 keeps the clock's date, so it lies in the past and the Set is
    // refused.
    clock.set(QDateTime(QDate(2004, 5, 7), QTime(23, 45)));
    frmSetEvent* w = openEditor();
    EXPECT_EQ(w->txtTime->text(), QStringLiteral("2004-05-07 00:15"));
    w->txtEvent->setPlainText(QStringLiteral("late"));
    click(w->cmdSet);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("闹铃时间必须设在将来。     "));
}

TEST_F(EditorTest, ANoteIsAtMost200CharactersAndBlanksAloneCannotBeSet)
{
    frmSetEvent* w = openEditor();
    w->txtEvent->setPlainText(QStringLiteral("   "));
    EXPECT_FALSE(w->cmdSet->isEnabled());

    // With two leading blanks and 201 characters, the field ends up with exactly 200 characters
    // and no blanks, and a hint dialog says so.
    w->txtEvent->setPlainText(QStringLiteral("  ") + QString(201, u'记'));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("不能超过200字符。     "));
    EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("提示"));
    EXPECT_EQ(w->txtEvent->toPlainText(), QString(200, u'记'));
    EXPECT_TRUE(w->cmdSet->isEnabled());
}

TEST_F(EditorTest, JoinedNotesBeyondTheSettingsLengthAreKeptWhole)
{
    frmSetEvent* w = openEditor();
    const QString first(200, u'甲');
    const QString second(200, u'乙');
    setNote(w, QStringLiteral("2004-05-08 09:00"), first);
    setNote(w, QStringLiteral("2004-05-08 09:00"), second);
    // The joined content is 200 + 3 + 200 = 403 characters, kept whole in the file and in the
    // list.
    EXPECT_EQ(modNoticeRing::ReadNoticeEvent(1).Content, first + QStringLiteral(" / ") + second);
    click(w->cmdList);
    EXPECT_EQ(w->ListView1->topLevelItem(0)->text(1), first + QStringLiteral(" / ") + second);
}

TEST_F(EditorTest, TheTuneIsChosenAndStoredAtEverySet)
{
    frmSetEvent* w = openEditor();
    const QString chosen = home() + QStringLiteral("/mine.mid");
    // fileNext queues the answer for the next file dialog; an empty answer acts as a cancel.
    dialogs.fileNext(chosen);
    click(w->cmdBrowse);
    EXPECT_EQ(w->txtMusic->text(), chosen);
    dialogs.fileNext(QString());  // cancelled: the tune chosen last stays
    click(w->cmdBrowse);
    EXPECT_EQ(w->txtMusic->text(), chosen);
    setNote(w, QStringLiteral("2004-05-08 09:00"), QStringLiteral("a"));
    // The chosen tune reaches General/Music through the Set.
    EXPECT_EQ(Profile::read(alarmFile(), QStringLiteral("General"), QStringLiteral("Music")), chosen);

    // A new editor proposes the program's tune again, and its Set stores it.
    click(w->cmdClose);
    // A fresh editor goes back to home()/info.mid, and its Set overwrites the tune stored before.
    w = openEditor();
    setNote(w, QStringLiteral("2004-05-08 09:00"), QStringLiteral("b"));
    EXPECT_EQ(Profile::read(alarmFile(), QStringLiteral("General"), QStringLiteral("Music")),
              home() + QStringLiteral("/info.mid"));
}

TEST_F(EditorTest, BrokenSectionsOfAHandEditedFileAreNotLost)
{
    // Count is no number, one event has a time that is no time, one section is empty.
    writeAlarmFile(alarmFile(), {{"2004-05-09 08:00", "later"}, {"someday", "undated"}, {"", ""},
                                 {"2004-05-08 08:00", "earlier"}});
    // Count is overwritten after the events are written, so it is not a number while four event
    // sections exist.
    Profile::write(alarmFile(), QStringLiteral("General"), QStringLiteral("Count"), QStringLiteral("four"));

    frmSetEvent* w = openEditor();
    setNote(w, QStringLiteral("2004-05-08 12:00"), QStringLiteral("new"));

    // The dated events come out in time order with the new one among them, and the undated one
    // comes last. No entry appears for the empty section.
    EXPECT_EQ(alarmFileEvents(alarmFile()), (QStringList{"2004-05-08 08:00|earlier", "2004-05-08 12:00|new",
                                                         "2004-05-09 08:00|later", "someday|undated"}));
}

TEST_F(EditorTest, OpenedBesideAMaximisedRegisterItKeepsItsOwnSize)
{
    QWidget* reg = openRegister();
    auto* regFrame = qobject_cast<QMdiSubWindow*>(reg->parentWidget());
    ASSERT_NE(regFrame, nullptr);
    // The register is maximised first, so the editor opens into an area whose active window is
    // maximised.
    regFrame->showMaximized();
    QCoreApplication::processEvents();

    frmSetEvent* w = openEditor();
    ASSERT_NE(w, nullptr);
    QCoreApplication::processEvents();
    auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(frame, nullptr);
    // The editor's frame stays unmaximised, narrower than the viewport and wholly inside it.
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_LT(frame->width(), frame->mdiArea()->viewport()->width());
    EXPECT_TRUE(frame->mdiArea()->viewport()->rect().contains(frame->geometry()));
}

}  // namespace
