/*
 * Tests the new-record state of the incoming window: what it shows on opening, how settings
 * written before open() shape its defaults, the rule that enables the automatic-number switch, how
 * the next number follows the stored ones, and the warning for a number already taken. Each test
 * writes settings first, then opens the window, which reads them when it opens. The last test also
 * loads a stored record through QueryRecordName and QueryRecordNo with cmdRefresh_Click, to show
 * that the row being modified does not count as taking its own number.
 */
#include "IncomingFixture.h"

#include <QApplication>

using namespace modGeneral;

class NewRecordTest : public IncomingFixture
{
};

TEST_F(NewRecordTest, OpeningShowsTreeDefaultsAndTheFirstNumber)
{
    frmInfile* w = open();
    ASSERT_NE(w, nullptr);
    // With no stored rows, numbering starts at 001 for the first type and class.
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("Co.-I-R1-N1-(2004)001"));
    EXPECT_EQ(field(w, 1)->text(), QStringLiteral("2004-05-07"));
    EXPECT_EQ(field(w, 3)->text(), QStringLiteral("2004-05-07"));
    EXPECT_EQ(field(w, 2)->text(), QStringLiteral("Root1"));
    EXPECT_EQ(field(w, 5)->text(), QStringLiteral("Root1Node1"));
    // Fields 7 and 13 both start at "1".
    EXPECT_EQ(field(w, 7)->text(), QStringLiteral("1"));
    EXPECT_EQ(field(w, 13)->text(), QStringLiteral("1"));
    EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
    EXPECT_TRUE(w->cmdSave->isEnabled());
    EXPECT_FALSE(w->cmdPrintLabel->isEnabled());
    EXPECT_FALSE(w->chkAutoNo->isEnabled());
    EXPECT_EQ(w->TreeView1->topLevelItemCount(), 1);
    // The tree shows one year node.
    EXPECT_EQ(w->TreeView1->topLevelItem(0)->text(0), QStringLiteral("2004 年度"));
}

TEST_F(NewRecordTest, DefaultsFollowTheSettings)
{
    // DefineTimeForIncept adds the time to the receive date. IntervalDate with a count of 3 puts
    // field 3 three days before: 2004-05-07 becomes 2004-05-04.
    WriteIni(QStringLiteral("Other"), QStringLiteral("DefineTimeForIncept"), QStringLiteral("TRUE"));
    WriteIni(QStringLiteral("Other"), QStringLiteral("IntervalDate"), QStringLiteral("1"));
    WriteIni(QStringLiteral("Other"), QStringLiteral("IntervalDateCount"), QStringLiteral("3"));
    WriteIni(QStringLiteral("Login"), QStringLiteral("UserName"), QStringLiteral("收文员"));
    WriteIni(QStringLiteral("Login"), QStringLiteral("FirstSendTo"), QStringLiteral("市政府"));
    frmInfile* w = open();
    EXPECT_EQ(field(w, 1)->text(), QStringLiteral("2004-05-07 09:30"));
    EXPECT_EQ(field(w, 3)->text(), QStringLiteral("2004-05-04"));
    EXPECT_EQ(field(w, 11)->text(), QStringLiteral("收文员"));
    // FirstSendTo is not used while the chosen type supplies a sender, and field 10 starts empty.
    EXPECT_EQ(field(w, 10)->text(), QString());
    EXPECT_EQ(field(w, 2)->text(), QStringLiteral("Root1")) << "choosing the type proposes it as sender";
    EXPECT_EQ(w->cobSecretLevel->currentText(), QStringLiteral("普通"));
    EXPECT_EQ(w->cobUrgentLevel->count(), 4);

    // A new record keeps the sender, deliverer and receiver typed before; an empty sender
    // gets the default.
    field(w, 10)->setText(QStringLiteral("送件人"));
    field(w, 11)->setText(QStringLiteral("签收人"));
    field(w, 6)->setText(QStringLiteral("主题词"));
    // 新增 keeps fields 10 and 11 but clears field 6.
    w->cmdAdd_Click();
    EXPECT_EQ(field(w, 10)->text(), QStringLiteral("送件人"));
    EXPECT_EQ(field(w, 11)->text(), QStringLiteral("签收人"));
    EXPECT_EQ(field(w, 6)->text(), QString());
    field(w, 2)->clear();
    // After the sender is cleared, a new record fills it from FirstSendTo.
    w->NewInceptRecord();
    EXPECT_EQ(field(w, 2)->text(), QStringLiteral("市政府"));
}

TEST_F(NewRecordTest, AutomaticNumberSwitchFollowsTheLockedRule)
{
    struct Case {
        const char* locked;
        bool enabled;
    };
    // Only "False" and "0" leave the switch enabled; "True", "1" and an empty value all disable
    // it.
    const Case cases[] = {{"True", false}, {"1", false}, {"", false}, {"False", true}, {"0", true}};
    for (const Case& c : cases) {
        WriteIni(QStringLiteral("No-Rule"), QStringLiteral("Locked"), QLatin1String(c.locked));
        frmInfile* w = open();
        EXPECT_EQ(w->chkAutoNo->isEnabled(), c.enabled) << c.locked;
        // Unloading before the next case makes the next open() read the new setting.
        Windows::unload(QStringLiteral("frmInfile"));
    }
    // Unticked, the number is left for typing by hand and no longer proposed.
    WriteIni(QStringLiteral("No-Rule"), QStringLiteral("Locked"), QStringLiteral("False"));
    frmInfile* w = open();
    // Unticking clears the proposed number.
    w->chkAutoNo->setChecked(false);
    EXPECT_EQ(field(w, 0)->text(), QString());
    field(w, 0)->setText(QStringLiteral("手工-1"));
    // A new record keeps the hand-typed number and still fills field 5 from the type.
    w->cmdAdd_Click();
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("手工-1"));
    EXPECT_EQ(field(w, 5)->text(), QStringLiteral("Root1Node1"));
}

TEST_F(NewRecordTest, NumberContinuesFromTheClassAndHintsAtGaps)
{
    // With 001 and 003 stored, the proposal is the highest plus one, 004, not the gap 002.
    insertRows(QStringLiteral("infile"),
               {record({{QStringLiteral("inceptno"), QStringLiteral("Co.-I-R1-N1-(2004)001")}}),
                record({{QStringLiteral("inceptno"), QStringLiteral("Co.-I-R1-N1-(2004)003")}})});
    frmInfile* w = open();
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("Co.-I-R1-N1-(2004)004"));
    dialogs.clear();
    // The add command reports the gap but keeps 004.
    w->cmdAdd_Click();  // now shown maximised in the main window
    EXPECT_TRUE(dialogs.sawText(QStringLiteral("记录编号存在漏号现象")));
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("Co.-I-R1-N1-(2004)004"));
}

TEST_F(NewRecordTest, LeavingATakenNumberWarnsExceptForTheRowBeingModified)
{
    insertRows(QStringLiteral("infile"),
               {record(), record({{QStringLiteral("inceptno"), QStringLiteral("Co.-I-R1-N1-(2004)002")},
                                  {QStringLiteral("filename"), QStringLiteral("第二件")}})});
    frmInfile* w = open();
    // The surrounding spaces are ignored, so the text still matches the stored 001.
    field(w, 0)->setText(QStringLiteral(" Co.-I-R1-N1-(2004)001 "));
    FieldWatch::focusField(field(w, 0));
    FieldWatch::focusField(field(w, 1));
    // Moving focus from field 0 to field 1 runs the check; processEvents lets queued events run
    // before the dialog count is read.
    QApplication::processEvents();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("编号验证错误：\r该编号已被占用，请检查最大编号！"));

    // Modifying the first record: its own number is free, the second record's is not.
    dialogs.clear();
    QueryRecordName = QStringLiteral("通知");
    QueryRecordNo = QStringLiteral("Co.-I-R1-N1-(2004)001");
    // The query globals name a stored record, and refresh loads it for browsing.
    w->cmdRefresh_Click();
    w->ModifyRecord();
    FieldWatch::focusField(field(w, 0));
    FieldWatch::focusField(field(w, 1));
    QApplication::processEvents();
    EXPECT_TRUE(dialogs.shown.isEmpty());
    field(w, 0)->setText(QStringLiteral("Co.-I-R1-N1-(2004)002"));
    // The other row's number 002 is still taken, so the save is refused and modify mode stays on.
    w->cmdSave_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("编号验证错误：\r该编号已被占用，请检查最大编号！"));
    EXPECT_EQ(rows(QStringLiteral("infile"), QStringLiteral(" WHERE inceptno = ?"), {QStringLiteral("Co.-I-R1-N1-(2004)002")}).size(), 1);
    EXPECT_TRUE(ModifyMode);
}
