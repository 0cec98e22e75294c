// Viewing a stored record from the tree and from the query window.
#include "IncomingFixture.h"

#include "registers/common/window/RecordControls.h"

#include <QTest>

using namespace modGeneral;

class ViewTest : public IncomingFixture
{
protected:
    // Rows are inserted before the window opens, so the tree built while it opens includes them.
    frmInfile* openWith(const QList<QVariantMap>& records)
    {
        insertRows(QStringLiteral("infile"), records);
        return open();
    }
    // Clicks the leaf and answers the question.
    void view(frmInfile* w, const QString& leafText, Dialogs::Answer answer = Dialogs::Answer::Yes)
    {
        QTreeWidgetItem* leaf = findLeaf(w, leafText);
        ASSERT_NE(leaf, nullptr) << leafText.toStdString();
        dialogs.answerNext(answer);
        clickNode(w, leaf);
    }
    // QList::value returns an empty map when labelofinfile has no row.
    QVariantMap label() { return rows(QStringLiteral("labelofinfile")).value(0); }
};

TEST_F(ViewTest, LeafClickAsksAndShowsTheRecordLocked)
{
    // Both dates carry times, to show how each field shortens them.
    frmInfile* w = openWith({record({{QStringLiteral("inceptdate"), QStringLiteral("2004-08-28 09:05:00")},
                                     {QStringLiteral("issuedate"), QStringLiteral("2004-08-27 16:00:00")}})});
    view(w, QStringLiteral("通知【Co.-I-R1-N1-(2004)001】"));
    // The question names the type Root1, the record name and the number, under the title 文件管理.
    EXPECT_EQ(dialogs.shown.first().text,
              QStringLiteral("要调入【Root1】名为“通知”记录号为“Co.-I-R1-N1-(2004)001”的记录吗？   "));
    EXPECT_EQ(dialogs.shown.first().title, QStringLiteral("文件管理"));
    // The clicked leaf's name and number are kept in TreeRecordName and TreeRecordNo.
    EXPECT_EQ(TreeRecordName, QStringLiteral("通知"));
    EXPECT_EQ(TreeRecordNo, QStringLiteral("Co.-I-R1-N1-(2004)001"));

    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("Co.-I-R1-N1-(2004)001"));
    // The incept date is shown without seconds, so 09:05:00 becomes 09:05. The issue date is shown
    // as a date alone, with 16:00 dropped.
    EXPECT_EQ(field(w, 1)->text(), QStringLiteral("2004-08-28 09:05"));
    EXPECT_EQ(field(w, 3)->text(), QStringLiteral("2004-08-27"));
    EXPECT_EQ(field(w, 2)->text(), QStringLiteral("上级单位"));
    EXPECT_EQ(field(w, 5)->text(), QStringLiteral("通知"));
    EXPECT_EQ(field(w, 10)->text(), QStringLiteral("张三"));
    EXPECT_EQ(field(w, 13)->text(), QStringLiteral("3"));
    EXPECT_EQ(w->rtbSign->toPlainText(), QStringLiteral("同意"));
    EXPECT_EQ(w->cobSecretLevel->currentText(), QStringLiteral("秘密"));
    // Browsing locks the record: save and link-adding are off, label printing is on, the fields
    // are read-only and the first tab is shown.
    EXPECT_EQ(status(), QStringLiteral("浏览记录"));
    EXPECT_TRUE(BrowsingRecord);
    EXPECT_FALSE(w->cmdSave->isEnabled());
    EXPECT_TRUE(w->cmdPrintLabel->isEnabled());
    EXPECT_FALSE(w->cmdAddLink->isEnabled());
    EXPECT_TRUE(field(w, 5)->isReadOnly());
    EXPECT_TRUE(w->rtbBrief->isReadOnly());
    EXPECT_EQ(w->SSTab1->currentIndex(), 0);
}

TEST_F(ViewTest, AnsweringNoShowsNothing)
{
    frmInfile* w = openWith({record()});
    view(w, QStringLiteral("通知【Co.-I-R1-N1-(2004)001】"), Dialogs::Answer::No);
    EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
    // After No the window stays on a new record, whose number 002 follows the stored 001.
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("Co.-I-R1-N1-(2004)002"));
}

TEST_F(ViewTest, YearTypeAndClassNodesDoNothing)
{
    frmInfile* w = openWith({record()});
    QTreeWidgetItem* year = w->TreeView1->topLevelItem(0);
    // Only leaves ask anything, so clicking the year, type and class nodes shows no dialog.
    for (QTreeWidgetItem* node : {year, year->child(0), year->child(0)->child(0)})
        clickNode(w, node);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(ViewTest, LabelCopyCarriesTheRecordAsShownWithItsLevelsAndYear)
{
    // Viewing a record writes a copy of it into labelofinfile.
    WriteIni(QStringLiteral("Load"), QStringLiteral("Phase"), QStringLiteral("2003,2004"));
    // A name containing an apostrophe must reach the label copy unchanged.
    frmInfile* w = openWith({record({{QStringLiteral("localyear"), QStringLiteral("2003")},
                                     {QStringLiteral("inceptdate"), QStringLiteral("2003-08-28 09:05:00")},
                                     {QStringLiteral("issuedate"), QStringLiteral("2003-08-20 00:00:00")},
                                     {QStringLiteral("filename"), QStringLiteral("O'Brien 的来函")}})});
    view(w, QStringLiteral("O'Brien 的来函【Co.-I-R1-N1-(2004)001】"));
    ASSERT_EQ(count(QStringLiteral("labelofinfile")), 1);
    const QVariantMap l = label();
    EXPECT_EQ(l.value("filename").toString(), QStringLiteral("O'Brien 的来函"));
    EXPECT_EQ(l.value("inceptdate").toString(), QStringLiteral("2003-08-28 09:05:00"));
    EXPECT_EQ(l.value("issuedate").toString(), QStringLiteral("2003-08-20 00:00:00"));
    // The year comes from the record, 2003, even though its number carries (2004).
    EXPECT_EQ(l.value("localyear").toString(), QStringLiteral("2003"));
    EXPECT_EQ(l.value("secretlevel").toString(), QStringLiteral("秘密"));
    EXPECT_EQ(l.value("urgentlevel").toString(), QStringLiteral("加急"));
    EXPECT_EQ(l.value("filetype").toString(), QStringLiteral("Root1"));
    EXPECT_EQ(l.value("fileclass").toString(), QStringLiteral("Node1"));
    EXPECT_EQ(l.value("dealresult").toString(), QStringLiteral("已办"));
    // The label row either has no firsttypeindex column or holds a null there.
    EXPECT_FALSE(l.value("firsttypeindex").isValid() && !l.value("firsttypeindex").isNull());
}

TEST_F(ViewTest, TypeAndClassNoLongerConfiguredShowTheirStoredTexts)
{
    frmInfile* w = openWith({record({{QStringLiteral("filetype"), QStringLiteral("旧分类")},
                                     {QStringLiteral("fileclass"), QStringLiteral("旧子类")}})});
    // Setting QueryRecordName and QueryRecordNo and then calling cmdRefresh_Click is the query
    // window's route to a record.
    QueryRecordName = QStringLiteral("通知");
    QueryRecordNo = QStringLiteral("Co.-I-R1-N1-(2004)001");
    w->cmdRefresh_Click();
    // Type and class texts that the tree no longer has are still shown in the combos and copied
    // into the label.
    EXPECT_EQ(RecordControls::comboText(w->cobFileType), QStringLiteral("旧分类"));
    EXPECT_EQ(RecordControls::comboText(w->cobFileClass), QStringLiteral("旧子类"));
    EXPECT_EQ(label().value("filetype").toString(), QStringLiteral("旧分类"));
    EXPECT_EQ(label().value("fileclass").toString(), QStringLiteral("旧子类"));
}

TEST_F(ViewTest, QueryJumpFindsTrimmedKeysAndCollapsesTheTree)
{
    // The stored name and the query keys carry blanks in different places, and they are matched
    // after trimming. The field then shows the stored name with its blanks.
    frmInfile* w = openWith({record({{QStringLiteral("filename"), QStringLiteral(" 通知 ")}})});
    QueryRecordName = QStringLiteral("通知  ");
    QueryRecordNo = QStringLiteral("  Co.-I-R1-N1-(2004)001");
    w->cmdRefresh_Click();
    EXPECT_EQ(status(), QStringLiteral("浏览记录"));
    EXPECT_EQ(field(w, 5)->text(), QStringLiteral(" 通知 "));
    // After a query jump the year node is collapsed.
    EXPECT_FALSE(w->TreeView1->topLevelItem(0)->isExpanded());
}

TEST_F(ViewTest, QueryHitThatIsGoneIsSaidAndChangesNothing)
{
    frmInfile* w = openWith({record()});
    field(w, 5)->setText(QStringLiteral("半截输入"));
    // An extra row in lvw shows whether the list is cleared.
    w->lvw->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("a.doc"), QStringLiteral("/docs/")}));
    QueryRecordName = QStringLiteral("不存在");
    QueryRecordNo = QStringLiteral("X");
    // The record cannot be found, so typing, list row and status all stay as they were.
    w->cmdRefresh_Click();
    EXPECT_EQ(field(w, 5)->text(), QStringLiteral("半截输入"));
    EXPECT_EQ(w->lvw->topLevelItemCount(), 1);
    EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
    EXPECT_EQ(dialogs.lastText(),
              QStringLiteral("名为“不存在”记录号为“X”的记录已不存在，可能已被移动、改号或删除。    "));
}

// A leaf whose record was moved or renumbered since the tree was built is said to be gone before
// any question; the typing stays on screen, still guarded, and the tree is rebuilt.
TEST_F(ViewTest, LeafWhoseRecordIsGoneIsSaidAndTheTypingStaysGuarded)
{
    const QString oldLeaf = QStringLiteral("通知【Co.-I-R1-N1-(2004)001】");
    frmInfile* w = openWith({record()});
    typeInto(field(w, 5), QStringLiteral("typing"));
    QTreeWidgetItem* leaf = findLeaf(w, oldLeaf);
    ASSERT_NE(leaf, nullptr);
    // The record is renumbered behind the tree's back, so the old leaf now points at a number that
    // no longer exists.
    ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("UPDATE infile SET inceptno = 'Co.-I-R1-N1-(2004)009'")));
    dialogs.clear();
    // With Yes as the default, any question would be answered Yes. Only one dialog shows, the gone
    // message, so no loading question was asked.
    dialogs.setDefaultAnswer(Dialogs::Answer::Yes);
    clickNode(w, leaf);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(
        dialogs.lastText(),
        QStringLiteral("名为“通知”记录号为“Co.-I-R1-N1-(2004)001”的记录已不存在，可能已被移动、改号或删除。    "));
    EXPECT_EQ(field(w, 5)->text(), QStringLiteral("typing"));
    EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
    // Link-adding stays enabled, as it does while a new record is edited and unlike browsing.
    EXPECT_TRUE(w->cmdAddLink->isEnabled());
    // qWaitFor keeps processing events until the renumbered leaf appears, so the tree may be
    // rebuilt after the click has returned.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return findLeaf(w, QStringLiteral("通知【Co.-I-R1-N1-(2004)009】")) != nullptr; }));
    EXPECT_EQ(findLeaf(w, oldLeaf), nullptr);

    // No to 新增's question keeps the typing, which shows the record is still guarded.
    dialogs.answerNext(Dialogs::Answer::No);
    w->cmdAdd_Click();
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("正在编辑的新记录尚未保存")))
        << dialogs.lastText().toStdString();
    EXPECT_EQ(field(w, 5)->text(), QStringLiteral("typing"));
}

// Opening a class lays its leaves out once, not three times.
TEST_F(ViewTest, OpeningAClassMeasuresEachTextOnce)
{
    QList<QVariantMap> records;
    // The numbers are padded to three digits: i = 7 gives (2004)007.
    for (int i = 1; i <= 30; ++i)
        records << record({{QStringLiteral("inceptno"), QStringLiteral("Co.-I-R1-N1-(2004)%1").arg(i, 3, 10, QChar(u'0'))},
                           {QStringLiteral("filename"), QStringLiteral("通知%1").arg(i)}});
    frmInfile* w = openWith(records);
    // Opening the first class must measure each of its 30 leaf texts exactly once.
    RecordWindowTesting::expectOpeningMeasuresEachTextOnce(w->TreeView1->topLevelItem(0)->child(0)->child(0), 30);
}
