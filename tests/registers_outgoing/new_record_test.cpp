// A new outgoing record: its defaults, the issue time with its delay, the automatic number.
#include "OutgoingFixture.h"

using namespace modGeneral;

class NewRecordTest : public OutgoingFixture
{
};

TEST_F(NewRecordTest, OpeningShowsTheTreeTheDefaultsAndTheFirstNumber)
{
    // These two settings supply the recipients shown in field 4 and the copy-to list shown in
    // field 14.
    WriteIni(QStringLiteral("Login"), QStringLiteral("FirstSendTo"), QStringLiteral("市政府，市建委"));
    WriteIni(QStringLiteral("Login"), QStringLiteral("CopyTo"), QStringLiteral("档案室"));
    frmOutfile* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("文件发放"));
    // The table is empty, so the first proposed number ends in 001.
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("Co.-O-R1-N1-(2004)001"));
    EXPECT_EQ(field(w, 1)->text(), QStringLiteral("2004-05-07"));
    EXPECT_EQ(field(w, 2)->text(), QStringLiteral("某市建设局"));
    EXPECT_EQ(field(w, 4)->text(), QStringLiteral("市政府，市建委"));
    EXPECT_EQ(field(w, 14)->text(), QStringLiteral("档案室"));
    // Fields 7, 13 and 24 start at 1, and every field in the list after them must start empty.
    for (int i : {7, 13, 24})
        EXPECT_EQ(field(w, i)->text(), QStringLiteral("1")) << i;
    for (int i : {3, 5, 6, 8, 9, 10, 11, 12, 15, 16, 17, 18, 19, 20, 21, 22, 23})
        EXPECT_EQ(field(w, i)->text(), QString()) << "design text left in field " << i;
    EXPECT_EQ(w->cobFileType->currentText(), QStringLiteral("Root1"));
    EXPECT_EQ(w->cobFileClass->currentText(), QStringLiteral("Node1"));
    EXPECT_EQ(w->cobUrgentLevel->currentText(), QStringLiteral("普通"));
    EXPECT_EQ(w->Frame4->title(), QStringLiteral("发文 在库记录一览"));
    EXPECT_EQ(w->TreeView1->topLevelItem(0)->text(0), QStringLiteral("2004 年度"));
    EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
    EXPECT_TRUE(w->cmdSave->isEnabled());
    EXPECT_FALSE(w->cmdPrintLabel->isEnabled());
    EXPECT_FALSE(w->chkAutoNo->isEnabled()) << "the default rule locks automatic numbering";
    EXPECT_EQ(w->SSTab1->tabText(0), QStringLiteral("内容摘要/附件列表"));
}

TEST_F(NewRecordTest, RecipientsAreReplacedTheDepartmentAndDelivererCarryOver)
{
    WriteIni(QStringLiteral("Login"), QStringLiteral("FirstSendTo"), QStringLiteral("市政府"));
    frmOutfile* w = open();
    field(w, 2)->setText(QStringLiteral("办公室"));
    field(w, 4)->setText(QStringLiteral("别的单位"));
    field(w, 14)->setText(QStringLiteral("抄送某处"));
    field(w, 10)->setText(QStringLiteral("送件人"));
    field(w, 11)->setText(QStringLiteral("签收人"));
    field(w, 16)->setText(QStringLiteral("附件二"));
    field(w, 24)->setText(QStringLiteral("5"));
    // A new record replaces the recipients and the copy-to list with their defaults, keeps the
    // deliverer in field 10, clears fields 11 and 16 and resets field 24 to 1.
    w->cmdAdd_Click();
    EXPECT_EQ(field(w, 4)->text(), QStringLiteral("市政府"));
    EXPECT_EQ(field(w, 14)->text(), QString()) << "replaced also by an empty default";
    EXPECT_EQ(field(w, 2)->text(), QStringLiteral("某市建设局")) << "re-choosing the type writes the organisation";
    EXPECT_EQ(field(w, 10)->text(), QStringLiteral("送件人"));
    EXPECT_EQ(field(w, 11)->text(), QString());
    EXPECT_EQ(field(w, 16)->text(), QString());
    EXPECT_EQ(field(w, 24)->text(), QStringLiteral("1"));

    // The record routine alone keeps a department typed before; an empty one gets the default.
    field(w, 2)->setText(QStringLiteral("办公室"));
    w->NewIssueRecord();
    EXPECT_EQ(field(w, 2)->text(), QStringLiteral("办公室"));
    field(w, 2)->clear();
    w->NewIssueRecord();
    EXPECT_EQ(field(w, 2)->text(), QStringLiteral("某市建设局"));
}

TEST_F(NewRecordTest, IssueTimeIsNowPlusTheDelayAsOneDateAndTime)
{
    struct Case {
        const char* define;
        const char* delay;
        QDateTime now;
        const char* shown;
    };
    // Each case gives the switch, the delay in minutes, the clock time and the expected text. With
    // the switch on, the shown time is now plus the delay: 23:50 plus 30 minutes gives 00:20 of
    // the next day, a non-numeric or empty delay adds 0, and -15 goes back to the previous day.
    // With the switch off, only the date is shown.
    const Case cases[] = {
        {"True", "30", QDateTime(QDate(2004, 5, 7), QTime(10, 45)), "2004-05-07 11:15"},
        {"true", "30", QDateTime(QDate(2004, 5, 7), QTime(23, 50)), "2004-05-08 00:20"},  // past midnight with its date
        {"TRUE", "30", QDateTime(QDate(2004, 12, 31), QTime(23, 45)), "2005-01-01 00:15"},
        {"True", "半小时", QDateTime(QDate(2004, 5, 7), QTime(10, 45)), "2004-05-07 10:45"},  // not a number: 0
        {"True", "", QDateTime(QDate(2004, 5, 7), QTime(10, 45)), "2004-05-07 10:45"},
        {"True", "-15", QDateTime(QDate(2004, 5, 7), QTime(0, 10)), "2004-05-06 23:55"},
        {"False", "30", QDateTime(QDate(2004, 5, 7), QTime(23, 50)), "2004-05-07"},
        {"1", "30", QDateTime(QDate(2004, 5, 7), QTime(23, 50)), "2004-05-07"},  // only "true" switches the time on
    };
    frmOutfile* w = open();
    for (const Case& c : cases) {
        WriteIni(QStringLiteral("Other"), QStringLiteral("DefineTimeForIssue"), QLatin1String(c.define));
        WriteIni(QStringLiteral("Other"), QStringLiteral("DelayMinutes"), QString::fromUtf8(c.delay));
        // The clock is set before cmdAdd_Click so the new record's date and time are computed from
        // it.
        clock.set(c.now);
        w->cmdAdd_Click();
        EXPECT_EQ(field(w, 1)->text(), QLatin1String(c.shown)) << c.define << " " << c.delay;
    }
}

TEST_F(NewRecordTest, NumberFollowsTheClassAndTheUntickedBoxLeavesItToTheUser)
{
    // Two types are defined, with two classes for the second one. The No-Style entry Out-1-1 is
    // the style the expected number shows after type 1 and class 1 are selected.
    WriteChunkedIni(QStringLiteral("FileType"), QStringLiteral("IssueType"), QStringLiteral("Root1,函件"));
    WriteIni(QStringLiteral("FileType"), QStringLiteral("IssueTypeCount"), QStringLiteral("2"));
    WriteChunkedIni(QStringLiteral("FileClass"), QStringLiteral("Out-1"), QStringLiteral("通知,批复"));
    WriteIni(QStringLiteral("No-Style"), QStringLiteral("Out-1-1"), QStringLiteral("Co.-O-H-P"));
    // Unlocking the rule is what enables the auto-number box checked below.
    WriteIni(QStringLiteral("No-Rule"), QStringLiteral("Locked"), QStringLiteral("False"));
    // A stored row numbered 011 under type 1 and class 1 makes 012 the next proposed number.
    insertRows(QStringLiteral("outfile"), {record({{QStringLiteral("issueno"), QStringLiteral("Co.-O-H-P-(2004)011")},
                                                   {QStringLiteral("firsttypeindex"), 1},
                                                   {QStringLiteral("secondtypeindex"), 1}})});
    frmOutfile* w = open();
    ASSERT_TRUE(w->chkAutoNo->isEnabled());
    field(w, 5)->setText(QStringLiteral("已填写的名称"));
    w->selectType(1);
    w->selectClass(1);
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("Co.-O-H-P-(2004)012"));
    EXPECT_EQ(field(w, 5)->text(), QStringLiteral("已填写的名称")) << "the outgoing number proposes no file name";

    // Unticking clears the number and leaves it to the user. The following new record keeps the
    // typed number and the chosen class.
    w->chkAutoNo->setChecked(false);
    EXPECT_EQ(field(w, 0)->text(), QString());
    field(w, 0)->setText(QStringLiteral("手工-7"));
    w->cmdAdd_Click();
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("手工-7"));
    EXPECT_EQ(w->cobFileClass->currentText(), QStringLiteral("批复"));
}
