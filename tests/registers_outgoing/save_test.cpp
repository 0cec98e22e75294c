// Saving an outgoing record: refusals, the joined unit and annex columns, the leaf and count,
// the label question.
#include "OutgoingFixture.h"

#include <QGroupBox>
#include <QTest>

#include "registers/common/ClassTree.h"

using namespace modGeneral;

// Fixture for the save command. Each test opens the register, fills the required fields through
// fillRequired, saves, and inspects the stored outfile row.
class SaveTest : public OutgoingFixture
{
protected:
    // Every question defaults to No, so the label question after a save is declined and nothing
    // prints. Tests that want the sheet answer Yes for one dialog.
    void SetUp() override
    {
        OutgoingFixture::SetUp();
        dialogs.setDefaultAnswer(Dialogs::Answer::No);  // no label
    }
    // The first stored outfile row, or an empty map when nothing was stored.
    QVariantMap stored() { return rows(QStringLiteral("outfile")).value(0); }
};

TEST_F(SaveTest, MissingRequiredFieldsAreRefusedAndNothingIsStored)
{
    frmOutfile* w = open();
    struct Case {
        int field;
        QString text;
        bool refused;
    };
    // Each case refills a fresh record and then sets one field. Fields 0, 4, 5 and 7 are trimmed,
    // so blanks alone are refused. Field 2 is stored as typed, so a blank counts. Fields 3 and 6
    // may stay empty.
    const Case cases[] = {
        {0, QString(), true},  {1, QString(), true}, {2, QString(), true}, {4, QString(), true},
        {5, QString(), true},  {7, QString(), true},
        {0, QStringLiteral("  "), true},   // stored trimmed: blanks alone would store nothing
        {4, QStringLiteral(" "), true},
        {5, QStringLiteral("   "), true},
        {7, QStringLiteral(" "), true},
        {2, QStringLiteral(" "), false},   // a blank is content in a field stored as typed
        {3, QString(), false},             // drafter and subject words are optional
        {6, QString(), false},
    };
    for (const Case& c : cases) {
        dialogs.clear();
        w->cmdAdd_Click();
        // The file name carries the current row count, so each accepted case stores a different
        // name.
        fillRequired(w, QStringLiteral("文件%1").arg(count(QStringLiteral("outfile"))));
        field(w, c.field)->setText(c.text);
        const int before = count(QStringLiteral("outfile"));
        w->cmdSave_Click();
        if (c.refused) {
            EXPECT_EQ(dialogs.lastText(), QStringLiteral("保存错误：缺少关键信息，无记录保存！   ")) << c.field;
            EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("保存"));
            EXPECT_EQ(count(QStringLiteral("outfile")), before) << c.field;
            // The clerk is taken to the missing field, whose text stays.
            EXPECT_TRUE(QTest::qWaitFor([&] { return field(w, c.field)->hasFocus(); })) << c.field;
            // The refused field keeps exactly what was typed, blanks included; the wait above lets
            // focus arrive after the click returns.
            EXPECT_EQ(field(w, c.field)->text(), c.text);
        } else {
            EXPECT_EQ(count(QStringLiteral("outfile")), before + 1) << c.field;
        }
    }
}

TEST_F(SaveTest, UnitsCountsAndAnnexesAreJoinedIntoTheirColumns)
{
    frmOutfile* w = open();
    fillRequired(w, QStringLiteral("  关于进度的通知 "));
    // The lists mix full- and half-width commas with outer blanks. Each item is trimmed and the
    // items are joined with half-width commas, but the blank inside 乙 单位 stays.
    field(w, 4)->setText(QStringLiteral("  甲单位，乙 单位,丙单位 "));
    field(w, 7)->setText(QStringLiteral(" 2，3,1 "));
    field(w, 14)->setText(QStringLiteral("丁单位，戊单位"));
    field(w, 24)->setText(QStringLiteral("1，1"));
    field(w, 0)->setText(QStringLiteral(" Co.-O-R1-N1-(2004)001 "));
    field(w, 2)->setText(QStringLiteral(" 工程部 "));
    // A date with minutes but no seconds is stored with :00 seconds, and its year also fills
    // localyear.
    field(w, 1)->setText(QStringLiteral("2004-05-07 14:20"));
    // Annex row 2 only, row 3 with a comma inside its title.
    field(w, 16)->setText(QStringLiteral(" 施工图 "));
    field(w, 22)->setText(QStringLiteral("S-02"));
    field(w, 19)->setText(QStringLiteral("12"));
    // A half-width comma inside a title is stored as a full-width one, so the column, split on
    // commas, still yields three rows.
    field(w, 17)->setText(QStringLiteral("说明,附表"));
    w->cobSecretLevel->setEditText(QStringLiteral("内部"));
    w->rtbSign->setPlainText(QStringLiteral("同意发出"));
    w->cmdSave_Click();

    const QVariantMap r = stored();
    EXPECT_EQ(r.value("inceptunit").toString(), QStringLiteral("甲单位,乙 单位,丙单位"));
    EXPECT_EQ(r.value("share").toString(), QStringLiteral("2,3,1"));
    EXPECT_EQ(r.value("copyto").toString(), QStringLiteral("丁单位,戊单位"));
    EXPECT_EQ(r.value("copyshare").toString(), QStringLiteral("1,1"));
    EXPECT_EQ(r.value("annextopic").toString(), QStringLiteral(",施工图,说明，附表")) << "a title stays whole in its row";
    EXPECT_EQ(r.value("annexno").toString(), QStringLiteral(",S-02,"));
    EXPECT_EQ(r.value("annexpages").toString(), QStringLiteral(",12,"));
    EXPECT_EQ(r.value("filename").toString(), QStringLiteral("关于进度的通知"));
    EXPECT_EQ(r.value("issueno").toString(), QStringLiteral("Co.-O-R1-N1-(2004)001"));
    EXPECT_EQ(r.value("issuedepart").toString(), QStringLiteral(" 工程部 ")) << "stored as typed";
    EXPECT_EQ(r.value("issuedate").toString(), QStringLiteral("2004-05-07 14:20:00"));
    EXPECT_EQ(r.value("localyear").toString(), QStringLiteral("2004"));
    // With nothing chosen, the record takes the first type and class of the fixture's settings,
    // indices 0 and 0. The urgent level defaults to 普通 and pages to 1.
    EXPECT_EQ(r.value("filetype").toString(), QStringLiteral("Root1"));
    EXPECT_EQ(r.value("fileclass").toString(), QStringLiteral("Node1"));
    EXPECT_EQ(r.value("firsttypeindex").toInt(), 0);
    EXPECT_EQ(r.value("secondtypeindex").toInt(), 0);
    EXPECT_EQ(r.value("secretlevel").toString(), QStringLiteral("内部"));
    EXPECT_EQ(r.value("urgentlevel").toString(), QStringLiteral("普通"));
    EXPECT_EQ(r.value("ratify-content").toString(), QStringLiteral("同意发出"));
    EXPECT_EQ(r.value("pages").toString(), QStringLiteral("1"));
    // The joined unit lists are also left in the shared SendToList and CopyToList values.
    EXPECT_EQ(SendToList, QStringLiteral("甲单位,乙 单位,丙单位"));
    EXPECT_EQ(CopyToList, QStringLiteral("丁单位,戊单位"));
}

TEST_F(SaveTest, WithoutAnnexesEachAnnexColumnHoldsTwoCommas)
{
    frmOutfile* w = open();
    fillRequired(w);
    w->cmdSave_Click();
    // Even with no annex rows, each column keeps the two separators of its three empty rows.
    const QVariantMap r = stored();
    for (const char* column : {"annextopic", "annexno", "annexpages"})
        EXPECT_EQ(r.value(column).toString(), QStringLiteral(",,")) << column;
}

TEST_F(SaveTest, NewRecordGetsItsLeafTheCountAndTheNextNumber)
{
    // With these load settings, the frame caption changes after the save from the list title to a
    // count of the current year's records.
    WriteIni(QStringLiteral("Load"), QStringLiteral("Phase"), QStringLiteral("2003,2004"));
    WriteIni(QStringLiteral("Load"), QStringLiteral("LoadingYear"), QStringLiteral("LocalYear"));
    frmOutfile* w = open();
    EXPECT_EQ(w->Frame4->title(), QStringLiteral("发文 在库记录一览"));
    fillRequired(w);
    w->cmdSave_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("是否打印文件处理标签？      "));
    EXPECT_EQ(w->Frame4->title(), QStringLiteral("发文当前年度记录总数 1 条"));
    // The new leaf reads the file name, then the number in 【】. It hangs under the 2004 node of
    // type 0, class 0.
    QTreeWidgetItem* leaf = findLeaf(w, QStringLiteral("会议通知【Co.-O-R1-N1-(2004)001】"));
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->parent(), w->nodeByKey(ClassNodeKey(0, 0, QStringLiteral("2004"))));
    // After the save the number advances to 002 and the file name is cleared for the next record.
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("Co.-O-R1-N1-(2004)002"));
    EXPECT_EQ(field(w, 5)->text(), QString());
    EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
}

TEST_F(SaveTest, TakenNumberIsRefusedWithItsMessageOnly)
{
    insertRows(QStringLiteral("outfile"), {record()});
    frmOutfile* w = open();
    fillRequired(w);
    // A trailing blank does not make the number new. It is trimmed, matches the stored row, and
    // gives only the number message, while the filled fields stay.
    field(w, 0)->setText(QStringLiteral("Co.-O-R1-N1-(2004)001 "));
    w->cmdSave_Click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("编号验证错误：\r该编号已被占用，请检查最大编号！"));
    EXPECT_EQ(count(QStringLiteral("outfile")), 1);
    EXPECT_EQ(field(w, 5)->text(), QStringLiteral("会议通知"));
}

TEST_F(SaveTest, DateThatIsNoDateStoresNothing)
{
    frmOutfile* w = open();
    fillRequired(w);
    // Text that is no date refuses the save with an information message, and the form keeps its
    // content.
    field(w, 1)->setText(QStringLiteral("下周一"));
    w->cmdSave_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("错误：\r日期格式无效，记录不能保存！      "));
    EXPECT_EQ(dialogs.shown.last().style, Dialogs::Style::Information);
    EXPECT_EQ(count(QStringLiteral("outfile")), 0);
    EXPECT_EQ(field(w, 5)->text(), QStringLiteral("会议通知"));
}

TEST_F(SaveTest, PrintingRightAfterTheSaveCopiesTheWholeRowAndReportsAFailedPrintAsStored)
{
    // style1 has no outgoing layout: the record is stored, the label row written, and the
    // failure named.
    frmOutfile* w = open();
    fillRequired(w);
    field(w, 4)->setText(QStringLiteral("甲单位，乙单位"));
    // Yes to the label question. The record is stored and then copied into labelofoutfile with its
    // joined units, type index and default level, and printing runs under the fixture's style 1.
    dialogs.answerNext(Dialogs::Answer::Yes);
    w->cmdSave_Click();
    EXPECT_EQ(count(QStringLiteral("outfile")), 1);
    const QVariantMap label = rows(QStringLiteral("labelofoutfile")).value(0);
    EXPECT_EQ(label.value("inceptunit").toString(), QStringLiteral("甲单位,乙单位"));
    EXPECT_EQ(label.value("firsttypeindex").toInt(), 0);
    EXPECT_EQ(label.value("secretlevel").toString(), QStringLiteral("普通"));
    // At least three dialogs appear. The second to last is the style message, and the last reports
    // that the record was stored but not printed, followed by that message's head.
    ASSERT_GE(dialogs.shown.size(), 3);
    EXPECT_TRUE(dialogs.shown[dialogs.shown.size() - 2].text.startsWith(QStringLiteral("样式一没有发文的打印格式")));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("记录已保存，但未能打印：样式一没有发文的打印格式"));
    EXPECT_EQ(status(), QStringLiteral("编辑新记录")) << "the print command starts the next record";
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("Co.-O-R1-N1-(2004)002"));
}

TEST_F(SaveTest, NumberStoredInAnotherYearIsNeverProposedAgain)
{
    // The first save is dated 2003 while the proposed number carries 2004. The next proposal must
    // still skip 001, so the second save passes the number check.
    WriteIni(QStringLiteral("Load"), QStringLiteral("Phase"), QStringLiteral("2003,2004"));
    frmOutfile* w = open();
    ASSERT_EQ(field(w, 0)->text(), QStringLiteral("Co.-O-R1-N1-(2004)001"));
    fillRequired(w);
    field(w, 1)->setText(QStringLiteral("2003-12-30"));
    w->cmdSave_Click();
    ASSERT_EQ(count(QStringLiteral("outfile")), 1);
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("Co.-O-R1-N1-(2004)002"));
    fillRequired(w, QStringLiteral("第二份通知"));
    w->cmdSave_Click();
    EXPECT_FALSE(dialogs.sawText(QStringLiteral("编号验证错误")));
    EXPECT_EQ(count(QStringLiteral("outfile")), 2);
}

TEST_F(SaveTest, ALevelLongerThanItsColumnIsRefused)
{
    frmOutfile* w = open();
    fillRequired(w);
    // 21 characters are refused with the 20-character limit named. Exactly 20 is stored whole, so
    // the limit is inclusive.
    w->cobUrgentLevel->setEditText(QString(21, u'急'));
    w->cmdSave_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("错误 -1：加急的内容超过了 20 个字符\r无法保存记录！"));
    EXPECT_EQ(count(QStringLiteral("outfile")), 0);
    w->cobUrgentLevel->setEditText(QString(20, u'急'));
    w->cmdSave_Click();
    ASSERT_EQ(count(QStringLiteral("outfile")), 1);
    EXPECT_EQ(rows(QStringLiteral("outfile")).first().value("urgentlevel").toString(), QString(20, u'急'));
}
