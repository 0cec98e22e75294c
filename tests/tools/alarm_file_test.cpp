// The alarm file as the clerk's hands or an older program may have left it: a Set, a Remove
// and the pop-up's removal keep every other event with its time and note, whatever the file's
// Count, Music line, line ends or damaged lines, and Count is rewritten to the events kept.
#include "support/ToolsFixture.h"

#include "platform/Profile.h"
#include "shell/Windows.h"
#include "shell/frmMain.h"
#include "support/FailingReads.h"
#include "support/OrdinaryUser.h"
#include "tools/frmSetEvent.h"
#include "tools/modNoticeRing.h"

#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <optional>

namespace {

// Writes and reads the alarm file as raw bytes, so a test can hand the program any file and
// compare, byte for byte, what it leaves behind.
class AlarmFileTest : public ToolsFixture
{
protected:
    void putAlarmFile(const QByteArray& bytes)
    {
        QFile f(alarmFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray alarmBytes()
    {
        QFile f(alarmFile());
        // A file that is absent or unreadable comes back as an empty array instead of failing the
        // test here.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    frmSetEvent* openEditor()
    {
        main->M_Tool_Notice->trigger();
        auto* w = Windows::find<frmSetEvent>(QStringLiteral("frmSetEvent"));
        // This uses EXPECT rather than ASSERT because GoogleTest's ASSERT cannot be used in a
        // helper that returns a value; callers ASSERT on the returned pointer.
        EXPECT_NE(w, nullptr);
        return w;
    }
    // The file's events as "Time|Content", sorted, read both ways: as the program reads them and
    // as sections Event_1 … Event_<Count>, so that Count and the sections agree.
    QStringList storedEvents()
    {
        QStringList read;
        for (const modNoticeRing::NoticeEvent& e : modNoticeRing::ReadNoticeEvents())
            read << e.Time + u'|' + e.Content;
        std::sort(read.begin(), read.end());
        QStringList bySections = alarmFileEvents(alarmFile());
        std::sort(bySections.begin(), bySections.end());
        EXPECT_EQ(read, bySections) << "Count and the event sections disagree";
        return read;
    }
};

// Builds an n-event file with the given line end. Event i gets hour i/60%24, minute i%60 and
// content "note i", so i=75 gives 01:15 and i=300 gives 05:00. The times are distinct for every n
// up to 1440.
QByteArray manyEvents(int n, const char* end)
{
    // No Music line, so that a Set has to add one in front of every event.
    QByteArray text = QByteArray("[General]") + end + "Count=" + QByteArray::number(n) + end;
    for (int i = 1; i <= n; ++i)
        text += "[Event_" + QByteArray::number(i) + "]" + end + "Time=2005-01-01 " +
                QByteArray::number(i / 60 % 24).rightJustified(2, '0') + ":" +
                QByteArray::number(i % 60).rightJustified(2, '0') + end +
                "Content=note " + QByteArray::number(i) + end;
    return text;
}

// Bytes that are no text (a NUL byte among them), a line without "=", an unclosed section.
constexpr char kDamaged[] =
    "[General]\r\nCount=2\r\n\xff\xfe\x00junk\r\n[Event_1]\r\nTime=2004-05-08 09:00\r\nstray line\r\nContent=a\r\n"
    "[Event_2]\r\nTime=2004-05-09 09:00\r\n\x81\x20\xff=\r\nContent=b\r\n[Event_3\r\n";

TEST_F(AlarmFileTest, SetAndRemoveKeepEveryOtherEventWhateverTheFileLooksLike)
{
    const QString added = QStringLiteral("2004-06-01 08:00");
    const struct {
        const char* what;
        QByteArray file;
        QString removed;        // an event of the file taken out by the Remove
        QStringList kept;       // the file's other events, "Time|Content"
    } cases[] = {
        {"section line with text after it, CR and LF, no Music", "[General]Music\r[Event_1]\nTime=2", {}, {"2|"}},
        {"Count too small",
         "[General]\r\nCount=1\r\nMusic=x.mid\r\n[Event_1]\r\nTime=2004-05-08 09:00\r\nContent=a\r\n"
         "[Event_2]\r\nTime=2004-05-09 09:00\r\nContent=b\r\n",
         "2004-05-08 09:00",
         {"2004-05-09 09:00|b"}},
        {"Count missing, LF ends",
         "[General]\nMusic=x.mid\n[Event_1]\nTime=2004-05-08 09:00\nContent=a\n[Event_2]\nTime=2004-05-09 09:00\n"
         "Content=b\n[Event_3]\nTime=2004-05-10 09:00\nContent=c\n",
         "2004-05-09 09:00",
         {"2004-05-08 09:00|a", "2004-05-10 09:00|c"}},
        {"Count too large, CR ends",
         "[General]\rCount=9\r[Event_1]\rTime=2004-05-08 09:00\rContent=a\r[Event_2]\rTime=2004-05-09 09:00\rContent=b\r",
         "2004-05-08 09:00",
         {"2004-05-09 09:00|b"}},
        {"Count no number, a gap in the numbers",
         "[General]\r\nCount=zwei\r\n[Event_1]\r\nTime=2004-05-08 09:00\r\nContent=a\r\n[Event_3]\r\n"
         "Time=2004-05-10 09:00\r\nContent=c\r\n[Event_4]\r\nTime=2004-05-11 09:00\r\nContent=d\r\n",
         "2004-05-11 09:00",
         {"2004-05-08 09:00|a", "2004-05-10 09:00|c"}},
        {"damaged lines", QByteArray(kDamaged, sizeof kDamaged - 1),
         "2004-05-08 09:00",
         {"2004-05-09 09:00|b"}},
    };
    // In the first case, the lone CR after Music and the LF after the section header still split
    // the lines. Time=2 is therefore read as one event with empty content and kept as "2|".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        putAlarmFile(c.file);
        // The Set must succeed on every file shape; ASSERT ends the whole test on failure, not
        // only the current case.
        ASSERT_EQ(modNoticeRing::SetNotice(added, QStringLiteral("new"), QStringLiteral("/tune.mid")),
                  modNoticeRing::SetResult::Added);
        // The first case has no removal; each of the others takes out one event of its file.
        if (!c.removed.isEmpty()) {
            EXPECT_TRUE(modNoticeRing::RemoveNotice(c.removed));
        }
        QStringList expected = c.kept;
        expected << added + QStringLiteral("|new");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(storedEvents(), expected);
        // Count follows the events kept. In "Count too small" the file holds two events though
        // Count says 1; the Set makes three, the Remove leaves two, so Count must read "2".
        EXPECT_EQ(Profile::read(alarmFile(), QStringLiteral("General"), QStringLiteral("Count")),
                  QString::number(expected.size()));
        // The Set rewrites Music to the tune passed in, whether the file had x.mid or no Music
        // line at all.
        EXPECT_EQ(Profile::read(alarmFile(), QStringLiteral("General"), QStringLiteral("Music")),
                  QStringLiteral("/tune.mid"));
    }
}

TEST_F(AlarmFileTest, ALargeFileLosesNothingThroughTheEditorsSet)
{
    for (const char* end : {"\r\n", "\n", "\r"}) {
        // The line end is shown in hex so the trace names the case readably, e.g. "\r\n" appears
        // as 0d0a.
        SCOPED_TRACE(QByteArray(end).toHex().constData());
        putAlarmFile(manyEvents(300, end));
        const QStringList before = storedEvents();
        // Confirms all 300 events are read before the editor writes, so any loss afterwards comes
        // from the editor's Set.
        ASSERT_EQ(before.size(), 300);

        // Goes through the menu action and the editor's Set button, so the whole path from the
        // window to the file is exercised.
        main->M_Tool_Notice->trigger();
        auto* w = Windows::find<frmSetEvent>(QStringLiteral("frmSetEvent"));
        ASSERT_NE(w, nullptr);
        w->txtTime->setText(QStringLiteral("2004-06-01 08:00"));
        w->txtEvent->setPlainText(QStringLiteral("new"));
        click(w->cmdSet);

        QStringList expected = before;
        expected << QStringLiteral("2004-06-01 08:00|new");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(storedEvents(), expected);
        Windows::unload(QStringLiteral("frmSetEvent"));
    }
}

// An alarm file that is a link out of its folder is never written through, whether it leads to
// a file, or nowhere; the message names the link.
TEST_F(AlarmFileTest, AnAlarmFileLinkedOutOfItsFolderIsNeverWrittenThrough)
{
    // The link targets live in a separate temporary folder, outside the folder that holds the
    // alarm file.
    QTemporaryDir outside;
    const QString victim = outside.path() + QStringLiteral("/victim.ini");
    ASSERT_TRUE(writeAlarmFile(victim, {{"2004-05-08 09:00", "theirs"}}));
    const QByteArray before = [&] {
        QFile f(victim);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const struct {
        const char* what;
        QString target;
    } cases[] = {
        {"to a file", victim},
        {"nowhere, in a folder that is there", outside.path() + QStringLiteral("/new.ini")},
        {"nowhere, in a folder that is not", outside.path() + QStringLiteral("/gone/new.ini")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Whatever the previous case left at the alarm path is removed first, because QFile::link
        // fails when the name already exists.
        QFile::remove(alarmFile());
        ASSERT_TRUE(QFile::link(c.target, alarmFile()));

        main->M_Tool_Notice->trigger();
        auto* w = Windows::find<frmSetEvent>(QStringLiteral("frmSetEvent"));
        ASSERT_NE(w, nullptr);
        // Dialogs are cleared after the editor opens, so lastText holds only the Set's message.
        dialogs.clear();
        w->txtTime->setText(QStringLiteral("2004-06-01 08:00"));
        w->txtEvent->setPlainText(QStringLiteral("new"));
        click(w->cmdSet);
        EXPECT_EQ(dialogs.lastText(),
                  QStringLiteral("“%1”是指向其所在文件夹之外的链接，程序不经由它写入文件，提醒文件未更改。\r"
                                 "请删除该链接后再试。")
                      .arg(alarmFile()))
            << dialogs.lastText().toStdString();
        // The typed note stays in its field, so the refusal costs the clerk nothing.
        EXPECT_EQ(w->txtEvent->toPlainText(), QStringLiteral("new"));
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        // For the two dangling links, the target must still not exist afterwards. For the link to
        // victim this check holds trivially, and the byte comparison above does the work.
        EXPECT_FALSE(QFileInfo::exists(c.target) && c.target != victim);
        EXPECT_TRUE(QFileInfo(alarmFile()).isSymLink());
        Windows::unload(QStringLiteral("frmSetEvent"));
    }
}

TEST_F(AlarmFileTest, AFileThatCannotBeReadAsTheProgramsOwnIsKeptAndTheEditorSaysSo)
{
    const QString text = QStringLiteral("[General]\r\nCount=1\r\n[Event_1]\r\nTime=2004-05-08 09:00\r\nContent=甲\r\n");
    // A little-endian byte-order mark followed by the text's UTF-16 code units, two bytes per
    // QChar. This gives the same events in an encoding the editor must refuse to rewrite.
    const QByteArray utf16 =
        QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const struct {
        const char* what;
        QByteArray bytes;
        unsigned mode;
        const char* said;
        bool diskFails = false;  // its reads fail as on a disk with bad sectors
    } cases[] = {
        {"write-only", manyEvents(2, "\r\n"), 0200, "无法读取提醒文件"},
        {"UTF-16", utf16, 0600, "UTF-16"},
        {"on a failing disk", manyEvents(2, "\r\n"), 0600, "kdnotice.ini”时磁盘出错", true},
    };
    // Mode 0200 lets the owner write but not read, so the first case fails on reading rather than
    // on writing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        putAlarmFile(c.bytes);
        frmSetEvent* w = openEditor();
        ASSERT_NE(w, nullptr);
        dialogs.clear();
        {
            // The block limits OrdinaryUser and FailingReads to the Set itself; both are destroyed
            // before the checks below read the file.
            OrdinaryUser user(home());
            ASSERT_TRUE(OrdinaryUser::setMode(alarmFile(), c.mode));
            std::optional<FailingReads> bad;
            // Only the failing-disk case arms FailingReads, for the path part "/kdnotice.ini".
            if (c.diskFails)
                bad.emplace(QStringList{QStringLiteral("/kdnotice.ini")});
            w->txtTime->setText(QStringLiteral("2004-06-01 08:00"));
            w->txtEvent->setPlainText(QStringLiteral("new"));
            click(w->cmdSet);
            // The mode goes back to 0600 inside the block, so alarmBytes below can read the file
            // even in the write-only case.
            OrdinaryUser::setMode(alarmFile(), 0600);
        }
        EXPECT_TRUE(dialogs.lastText().contains(QString::fromUtf8(c.said))) << dialogs.lastText().toStdString();
        // Besides naming the reason, every message must state that the file is not rewritten
        // (不改写).
        EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("不改写"))) << dialogs.lastText().toStdString();
        EXPECT_EQ(w->txtEvent->toPlainText(), QStringLiteral("new"));
        EXPECT_EQ(alarmBytes(), c.bytes);
        Windows::unload(QStringLiteral("frmSetEvent"));
    }
}

TEST_F(AlarmFileTest, AFileThatCannotBeWrittenIsKeptAndTheEditorSaysWhy)
{
    const QByteArray before = manyEvents(2, "\r\n");
    putAlarmFile(before);
    frmSetEvent* w = openEditor();
    ASSERT_NE(w, nullptr);
    dialogs.clear();
    {
        OrdinaryUser user(home());
        // Mode 0400 lets the owner read but not write, so reading the file works and only the
        // write is refused.
        ASSERT_TRUE(OrdinaryUser::setMode(alarmFile(), 0400));
        w->txtTime->setText(QStringLiteral("2004-06-01 08:00"));
        w->txtEvent->setPlainText(QStringLiteral("new"));
        click(w->cmdSet);
        OrdinaryUser::setMode(alarmFile(), 0600);
    }
    // Only the opening of the message is fixed: it must name the path and say the alarm file is
    // unchanged.
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("没有写入“%1”的权限，提醒文件未更改。").arg(alarmFile())))
        << dialogs.lastText().toStdString();
    EXPECT_EQ(w->txtEvent->toPlainText(), QStringLiteral("new"));
    EXPECT_EQ(alarmBytes(), before);
}

TEST_F(AlarmFileTest, RemoveTakesTheChosenOfTwoEventsAtOneMinuteAndSaysWhenItCannot)
{
    // Two events share 08:00, so a removal by time alone could not tell "first" from "second".
    ASSERT_TRUE(writeAlarmFile(
        alarmFile(), {{"2004-06-01 08:00", "first"}, {"2004-06-01 08:00", "second"}, {"2004-06-02 08:00", "third"}}));
    frmSetEvent* w = openEditor();
    ASSERT_NE(w, nullptr);
    click(w->cmdList);
    ASSERT_EQ(w->ListView1->topLevelItemCount(), 3);
    QTreeWidgetItem* second = w->ListView1->topLevelItem(1);
    w->ListView1->setCurrentItem(second);
    // The click handler is called directly after setting the current item, as a mouse click on the
    // row would trigger it.
    w->ListView1_ItemClick(second);
    click(w->cmdRemove);
    EXPECT_EQ(storedEvents(),
              (QStringList{QStringLiteral("2004-06-01 08:00|first"), QStringLiteral("2004-06-02 08:00|third")}));
    EXPECT_EQ(w->ListView1->topLevelItemCount(), 2);

    // The chosen event is gone from the file before 删除 is pressed: nothing else goes, and the
    // clerk is told.
    QTreeWidgetItem* third = w->ListView1->topLevelItem(1);
    w->ListView1->setCurrentItem(third);
    w->ListView1_ItemClick(third);
    // The third event leaves the file behind the editor's back while its row stays selected.
    ASSERT_TRUE(modNoticeRing::RemoveNotice(QStringLiteral("2004-06-02 08:00")));
    dialogs.clear();
    click(w->cmdRemove);
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("所选提醒已不在提醒文件中")))
        << dialogs.lastText().toStdString();
    EXPECT_EQ(storedEvents(), QStringList{QStringLiteral("2004-06-01 08:00|first")});
}

TEST_F(AlarmFileTest, KeysItDoesNotKnowAndNotesThatAreNoTextSurviveEveryWrite)
{
    // A note whose bytes are not GBK (0x81 0x20), and keys of another program in both events.
    const QByteArray oddNote = "Content=\x81\x20odd";
    // Repeat and Owner are keys the program does not use; they must stay in their sections through
    // every rewrite.
    putAlarmFile("[General]\r\nCount=2\r\nMusic=x.mid\r\n[Event_1]\r\nTime=2004-06-02 08:00\r\n" + oddNote +
                 "\r\nRepeat=daily\r\n[Event_2]\r\nTime=2004-06-03 08:00\r\nContent=plain\r\nOwner=clerk7\r\n");
    // A new first event renumbers both; a removal and the start-up pass write again.
    ASSERT_EQ(
        modNoticeRing::SetNotice(QStringLiteral("2004-06-01 08:00"), QStringLiteral("new"), QStringLiteral("x.mid")),
        modNoticeRing::SetResult::Added);
    // The earlier Set made 06-01 08:00 into Event_1 and pushed the file's two events to 2 and 3;
    // this Remove brings them back to 1 and 2.
    ASSERT_TRUE(modNoticeRing::RemoveNotice(QStringLiteral("2004-06-01 08:00")));
    ASSERT_EQ(
        modNoticeRing::SetNotice(QStringLiteral("2004-06-01 09:00"), QStringLiteral("later"), QStringLiteral("x.mid")),
        modNoticeRing::SetResult::Added);
    // At 2004-06-01 10:00, the 09:00 "later" event is past and is purged. The file ends with only
    // the two original events, again numbered 1 and 2.
    modNoticeRing::PurgePastEvents(QDateTime(QDate(2004, 6, 1), QTime(10, 0)));

    const QByteArray bytes = alarmBytes();
    EXPECT_TRUE(bytes.contains("[Event_1]\r\nTime=2004-06-02 08:00\r\n" + oddNote + "\r\nRepeat=daily\r\n"))
        << bytes.constData();
    EXPECT_TRUE(bytes.contains("[Event_2]\r\nTime=2004-06-03 08:00\r\nContent=plain\r\nOwner=clerk7\r\n"))
        << bytes.constData();
    EXPECT_FALSE(bytes.contains("later"));
    EXPECT_EQ(Profile::read(alarmFile(), QStringLiteral("General"), QStringLiteral("Count")), QStringLiteral("2"));
}

}  // namespace
