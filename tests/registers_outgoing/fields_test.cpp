// Entry fields: the Enter order, the selection of the defaults, the first annex row filled from
// the file name, and the checks when a field is left.
#include "OutgoingFixture.h"

#include <QApplication>
#include <QTest>

using namespace modGeneral;

class FieldsTest : public OutgoingFixture
{
protected:
    // open() already makes main the active application window; this also calls activateWindow on
    // it, so the focus checks below run against an active window.
    frmOutfile* openActive()
    {
        frmOutfile* w = open();
        QApplication::setActiveWindow(main.get());
        main->activateWindow();
        QApplication::processEvents();
        return w;
    }
    static void focus(QWidget* target)
    {
        // Processing events after the move lets the leave handler of the old field and the enter
        // handler of the new one run before the test checks their effects.
        FieldWatch::focusField(target);
        QApplication::processEvents();
    }
};

TEST_F(FieldsTest, EnterWalksTheFieldsInTheWindowsOrder)
{
    frmOutfile* w = openActive();
    struct Step {
        int from;
        QWidget* to;
    };
    // Each step pairs a field index with the widget Enter must reach. The order is not numeric: 4
    // goes to 14 and 14 back to 5. Some fields hand over to a combo box or a rich-text box instead
    // of another field.
    const Step steps[] = {
        {0, field(w, 1)},   {3, field(w, 4)},   {4, field(w, 14)},  {14, field(w, 5)},  {5, field(w, 13)},
        {13, field(w, 6)},  {6, field(w, 7)},   {7, field(w, 24)},  {24, field(w, 8)},  {8, field(w, 11)},
        {11, w->cobFileType}, {10, w->cobFileClass}, {9, w->rtbSign}, {15, field(w, 18)}, {18, field(w, 16)},
        {20, field(w, 21)}, {23, w->rtbBrief},
    };
    for (const Step& s : steps) {
        focus(field(w, s.from));
        // ASSERT stops at the first field that cannot take the focus, because the Enter check
        // after it would prove nothing.
        ASSERT_TRUE(field(w, s.from)->hasFocus()) << s.from;
        QTest::keyClick(field(w, s.from), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_TRUE(s.to->hasFocus()) << "Enter in field " << s.from;
    }
}

TEST_F(FieldsTest, DefaultsAreSelectedOverTheirTrimmedLength)
{
    frmOutfile* w = openActive();
    // Three characters followed by two spaces: the selection covers exactly the three characters,
    // not the trailing spaces.
    field(w, 4)->setText(QStringLiteral("市政府  "));
    focus(field(w, 4));
    EXPECT_EQ(FocusedFieldIndex, 4);
    EXPECT_EQ(field(w, 4)->selectedText(), QStringLiteral("市政府"));
    focus(field(w, 6));
    EXPECT_EQ(FocusedFieldIndex, 6);
    // Fields 3, 5 and 13 take the focus with their text left unselected, unlike field 4.
    for (int i : {3, 5, 13}) {
        field(w, i)->setText(QStringLiteral("王五"));
        focus(field(w, i));
        EXPECT_EQ(FocusedFieldIndex, i);
        EXPECT_FALSE(field(w, i)->hasSelectedText()) << "field " << i << " keeps its text unselected";
    }
}

TEST_F(FieldsTest, EnteringTheFirstAnnexTopicFillsItFromTheFileName)
{
    frmOutfile* w = openActive();
    field(w, 5)->setText(QStringLiteral("关于进度的通知"));
    field(w, 13)->setText(QStringLiteral("6"));
    focus(field(w, 15));
    // Entering field 15 while it is empty copies the file name into it and the page count from
    // field 13 into field 18.
    EXPECT_EQ(field(w, 15)->text(), QStringLiteral("关于进度的通知"));
    EXPECT_EQ(field(w, 18)->text(), QStringLiteral("6"));

    // The pages cleared alone are not filled again while the topic holds text.
    field(w, 18)->clear();
    // Leaving to 16 and returning re-enters 15. Since 15 still holds the topic, field 18 stays
    // empty.
    focus(field(w, 16));
    focus(field(w, 15));
    EXPECT_EQ(field(w, 18)->text(), QString());
}

TEST_F(FieldsTest, LeavingTheFileNameFillsTheFirstAnnexRowUnlessSwitchedOff)
{
    struct Case {
        const char* setting;  // nullptr: missing
        bool fills;
    };
    // Of the values tried, the missing key, "True" and the non-ASCII value fill the annex row;
    // "False", "false" and "0" do not.
    const Case cases[] = {{nullptr, true}, {"True", true}, {"是", true}, {"False", false}, {"false", false}, {"0", false}};
    frmOutfile* w = openActive();
    for (const Case& c : cases) {
        // The setting is written only when a case gives one, so the first case runs with the key
        // absent and each later case overwrites the previous value.
        if (c.setting)
            WriteIni(QStringLiteral("Other"), QStringLiteral("EnableAnnexInfo"), QString::fromUtf8(c.setting));
        // Starting a new record before each case leaves the annex row empty, so each case's fill
        // is seen on its own.
        w->cmdAdd_Click();
        field(w, 13)->setText(QStringLiteral("3"));
        focus(field(w, 5));
        field(w, 5)->setText(QStringLiteral("通知"));
        focus(field(w, 6));
        EXPECT_EQ(field(w, 15)->text(), c.fills ? QStringLiteral("通知") : QString()) << (c.setting ? c.setting : "missing");
        EXPECT_EQ(field(w, 18)->text(), c.fills ? QStringLiteral("3") : QString()) << (c.setting ? c.setting : "missing");
    }
    // The two fills are independent: a typed topic stays, empty pages are filled.
    WriteIni(QStringLiteral("Other"), QStringLiteral("EnableAnnexInfo"), QStringLiteral("True"));
    w->cmdAdd_Click();
    field(w, 15)->setText(QStringLiteral("另一个附件"));
    focus(field(w, 5));
    field(w, 5)->setText(QStringLiteral("通知"));
    focus(field(w, 6));
    EXPECT_EQ(field(w, 15)->text(), QStringLiteral("另一个附件"));
    // Pages get "1" because, after cmdAdd_Click, field 13 holds the new-record default of 1.
    EXPECT_EQ(field(w, 18)->text(), QStringLiteral("1"));
}

TEST_F(FieldsTest, BrowsedRecordIsNotFilledByFocus)
{
    // The stored annex topic and page lists hold only empty entries, so the browsed record shows
    // an empty first annex row.
    insertRows(QStringLiteral("outfile"), {record({{QStringLiteral("AnnexTopic"), QStringLiteral(",,")},
                                                   {QStringLiteral("AnnexPages"), QStringLiteral(",,")}})});
    frmOutfile* w = openActive();
    viewByQuery(w, QStringLiteral("通知"), QStringLiteral("Co.-O-R1-N1-(2004)001"));
    focus(field(w, 5));
    focus(field(w, 15));
    focus(field(w, 6));
    // When a stored record is being browsed, the focus moves that fill a new record leave the
    // annex row empty and raise no dialog.
    EXPECT_EQ(field(w, 15)->text(), QString());
    EXPECT_EQ(field(w, 18)->text(), QString());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(FieldsTest, InvalidIssueDateIsReportedWhicheverFieldIsLeft)
{
    frmOutfile* w = openActive();
    focus(field(w, 1));
    field(w, 1)->setText(QStringLiteral("2004-13-01"));
    focus(field(w, 2));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("请输入合法日期！      "));
    EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("提示"));
    // The invalid date pulls the focus back to field 1 instead of letting it reach field 2.
    EXPECT_TRUE(field(w, 1)->hasFocus());
    EXPECT_EQ(field(w, 1)->text(), QStringLiteral("2004-13-01")) << "the text stays for correction";
    EXPECT_EQ(dialogs.shown.size(), 1) << "the way back runs no further check";

    // Leaving it again repeats the message while the date stays invalid.
    focus(field(w, 6));
    EXPECT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(field(w, 1)->hasFocus());
    // A date with a time of day passes the check, so leaving field 1 raises no further message.
    field(w, 1)->setText(QStringLiteral("2004-12-01 08:00"));
    focus(field(w, 2));
    EXPECT_EQ(dialogs.shown.size(), 2);

    // Another field left while the date is invalid sends the focus to the date.
    field(w, 1)->setText(QStringLiteral("坏日期"));
    // Leaving field 3 still checks the date in field 1, and the focus returns to field 1.
    focus(field(w, 3));
    EXPECT_EQ(dialogs.shown.size(), 3);
    EXPECT_TRUE(field(w, 1)->hasFocus());
}

TEST_F(FieldsTest, FileNameIsCutAt200CharactersAndATakenNumberIsReported)
{
    insertRows(QStringLiteral("outfile"), {record()});
    frmOutfile* w = openActive();
    focus(field(w, 5));
    // 201 characters is one over the limit: the text is cut to 200 and the length message is
    // shown.
    field(w, 5)->setText(QString(201, u'文'));
    focus(field(w, 6));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("文件名长度不能超过200字！      "));
    EXPECT_EQ(field(w, 5)->text(), QString(200, u'文'));

    dialogs.clear();
    focus(field(w, 0));
    // The leading space does not stop the match, so the number is still reported as taken by the
    // stored record.
    field(w, 0)->setText(QStringLiteral(" Co.-O-R1-N1-(2004)001"));
    focus(field(w, 1));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("编号验证错误：\r该编号已被占用，请检查最大编号！"));
}
