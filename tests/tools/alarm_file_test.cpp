// The alarm file as the clerk's hands or an older program may have left it: a Set, a Remove
// and the pop-up's removal keep every other event with its time and note, whatever the file's
// Count, Music line, line ends or damaged lines, and Count is rewritten to the events kept.
#include "support/ToolsFixture.h"

#include "platform/Profile.h"
#include "shell/Windows.h"
#include "shell/frmMain.h"
#include "tools/frmSetEvent.h"
#include "tools/modNoticeRing.h"

#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>

namespace {

class AlarmFileTest : public ToolsFixture
{
protected:
    void putAlarmFile(const QByteArray& bytes)
    {
        QFile f(alarmFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        putAlarmFile(c.file);
        ASSERT_EQ(modNoticeRing::SetNotice(added, QStringLiteral("new"), QStringLiteral("/tune.mid")),
                  modNoticeRing::SetResult::Added);
        if (!c.removed.isEmpty()) {
            EXPECT_TRUE(modNoticeRing::RemoveNotice(c.removed));
        }
        QStringList expected = c.kept;
        expected << added + QStringLiteral("|new");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(storedEvents(), expected);
        EXPECT_EQ(Profile::read(alarmFile(), QStringLiteral("General"), QStringLiteral("Count")),
                  QString::number(expected.size()));
        EXPECT_EQ(Profile::read(alarmFile(), QStringLiteral("General"), QStringLiteral("Music")),
                  QStringLiteral("/tune.mid"));
    }
}

TEST_F(AlarmFileTest, ALargeFileLosesNothingThroughTheEditorsSet)
{
    for (const char* end : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(QByteArray(end).toHex().constData());
        putAlarmFile(manyEvents(300, end));
        const QStringList before = storedEvents();
        ASSERT_EQ(before.size(), 300);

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

TEST_F(AlarmFileTest, AnAlarmFileLinkedOutOfItsFolderIsNeverWrittenThrough)
{
    QTemporaryDir outside;
    const QString victim = outside.path() + QStringLiteral("/victim.ini");
    ASSERT_TRUE(writeAlarmFile(victim, {{"2004-05-08 09:00", "theirs"}}));
    const QByteArray before = [&] {
        QFile f(victim);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QFile::remove(alarmFile());
    ASSERT_TRUE(QFile::link(victim, alarmFile()));

    main->M_Tool_Notice->trigger();
    auto* w = Windows::find<frmSetEvent>(QStringLiteral("frmSetEvent"));
    ASSERT_NE(w, nullptr);
    dialogs.clear();
    w->txtTime->setText(QStringLiteral("2004-06-01 08:00"));
    w->txtEvent->setPlainText(QStringLiteral("new"));
    click(w->cmdSet);
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("链接"))) << dialogs.lastText().toStdString();
    EXPECT_EQ(w->txtEvent->toPlainText(), QStringLiteral("new"));
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_TRUE(QFileInfo(alarmFile()).isSymLink());
}

}  // namespace
