// Issue rows: the stored form, the editor with its checks, the picked row, and the rows read back.
#include "DrawingFixture.h"

#include "registers/common/DrawingIssueRows.h"

using namespace modGeneral;
using DrawingIssueRows::IssueRow;

class IssueRowsTest : public DrawingFixture
{
protected:
    static QStringList units(frmDrawing* w)
    {
        QStringList list;
        for (const IssueRow& r : w->issueRows())
            list << r.unit;
        return list;
    }
};

// Round-trips Join and Split over an empty list, one full row, a row with empty receiver and
// brief, and a mix of rows. Each case must come back equal to the input, with the uneven flag
// cleared.
TEST(IssueRowColumns, JoinAndSplitKeepEveryValueInItsRow)
{
    const IssueRow a{QStringLiteral("施工队"), QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("张三"),
                     QStringLiteral("2004-05-07"), QStringLiteral("S-1")};
    const IssueRow noReceiver{QStringLiteral("监理"), QStringLiteral("2"), QStringLiteral("12"), QString(),
                              QStringLiteral("2004-05-08"), QString()};
    const QList<QList<IssueRow>> cases{{}, {a}, {noReceiver}, {a, noReceiver, a}};
    for (const auto& rows : cases) {
        const DrawingIssueRows::StoredColumns stored = DrawingIssueRows::Join(rows);
        // The flag starts true, so the EXPECT_FALSE below proves that Split wrote it rather than
        // leaving it alone.
        bool uneven = true;
        EXPECT_EQ(DrawingIssueRows::Split(stored, &uneven), rows) << rows.size();
        EXPECT_FALSE(uneven);
    }
    // Empty values keep their place between separators. Receivers 张三, empty and 张三 join to 张三##张三,
    // so a later Split still finds three receivers.
    EXPECT_EQ(DrawingIssueRows::Join({a, noReceiver, a}).receiver, QStringLiteral("张三##张三"));
    // An empty list joins to empty columns. That matches the empty case above, which splits back
    // to no rows.
    EXPECT_EQ(DrawingIssueRows::Join({}).unit, QString());

    // Columns of different lengths (written elsewhere): nothing is dropped, the gaps are empty.
    bool uneven = false;
    // Unit holds two values and copies holds three. Split builds as many rows as the longest
    // column (3 here), fills the missing third unit with an empty string and sets uneven.
    const auto rows = DrawingIssueRows::Split({QStringLiteral("A#B"), QStringLiteral("1#2#3"), QString(), QString(),
                                               QString(), QString()},
                                              &uneven);
    EXPECT_TRUE(uneven);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2].unit, QString());
    EXPECT_EQ(rows[2].copies, QStringLiteral("3"));
}

// Rows typed into the editor are saved as '#'-joined columns, then read back into the list when
// the record is viewed.
TEST_F(IssueRowsTest, RowsAreStoredColumnWiseAndReadBack)
{
    frmDrawing* w = open();
    fillNew(w);
    addIssueRow(w, QStringLiteral("施工队"), QStringLiteral("1"), QStringLiteral("张三"));
    addIssueRow(w, QStringLiteral("监理"), QStringLiteral("2"), QString());
    // The third row has a unit with surrounding spaces and a slash date. The stored columns below
    // show that both are kept exactly as typed, neither trimmed nor reformatted.
    addIssueRow(w, QStringLiteral(" 设计院 "), QStringLiteral("3"), QStringLiteral("王五"), QStringLiteral("2004/5/9"));
    ASSERT_EQ(w->lvw->topLevelItemCount(), 3);
    EXPECT_EQ(w->lvw->topLevelItem(0)->text(3), QStringLiteral("张三")) << "column 3 is the receiver";
    EXPECT_EQ(w->lvw->topLevelItem(0)->text(4), QStringLiteral("2004-05-07")) << "column 4 is the date";
    EXPECT_EQ(w->txtRecieve[0]->text(), QString()) << "the editor is emptied";
    w->cmdSave_Click();

    const QVariantMap r = rows().first();
    // Each column holds the rows' values joined by '#' in list order. The second row's empty
    // receiver leaves '##' in inceptman.
    EXPECT_EQ(r.value("inceptunit").toString(), QStringLiteral("施工队#监理# 设计院 "));
    EXPECT_EQ(r.value("inceptcopy").toString(), QStringLiteral("1#2#3"));
    EXPECT_EQ(r.value("inceptman").toString(), QStringLiteral("张三##王五"));
    EXPECT_EQ(r.value("inceptdate").toString(), QStringLiteral("2004-05-07#2004-05-07#2004/5/9"));
    // Pages and brief are not typed per row here, so every row repeats the same two values taken
    // from the record's fields.
    EXPECT_EQ(r.value("inceptpages").toString(), QStringLiteral("12#12#12"));
    EXPECT_EQ(r.value("inceptbrief").toString(), QStringLiteral("S-201#S-201#S-201"));

    // Viewing the saved record switches to the issue tab (index 1). It rebuilds the list from the
    // stored columns in their stored order, spaces included.
    viewLeaf(w, QStringLiteral("J01结构施工图【TZ-001<S-201>】"));
    ASSERT_EQ(w->lvw->topLevelItemCount(), 3);
    EXPECT_EQ(units(w), (QStringList{QStringLiteral("施工队"), QStringLiteral("监理"), QStringLiteral(" 设计院 ")}));
    EXPECT_EQ(w->lvw->topLevelItem(1)->text(3), QString());
    EXPECT_EQ(w->lvw->topLevelItem(2)->text(3), QStringLiteral("王五"));
    EXPECT_EQ(w->SSTab1->currentIndex(), 1);
}

TEST_F(IssueRowsTest, RowsWithBadValuesAreRefusedAndTheListStays)
{
    frmDrawing* w = open();
    struct Case {
        QString unit, copies, date;
        QString message;
    };
    const QString format = QStringLiteral("引用了无效格式，请检查是否输入了非法日期或非法数字。    ");
    // Each case trips a different check: empty copies, a non-numeric copies value, an impossible
    // date, a unit of only spaces, and a unit containing the separator '#'. The first three share
    // one format message.
    const Case cases[] = {
        {QStringLiteral("施工队"), QString(), QStringLiteral("2004-05-07"), format},
        {QStringLiteral("施工队"), QStringLiteral("一"), QStringLiteral("2004-05-07"), format},
        {QStringLiteral("施工队"), QStringLiteral("1"), QStringLiteral("2004-13-45"), format},
        {QStringLiteral("  "), QStringLiteral("1"), QStringLiteral("2004-05-07"), QStringLiteral("请填写领图单位。    ")},
        {QStringLiteral("施工#队"), QStringLiteral("1"), QStringLiteral("2004-05-07"),
         QStringLiteral("发图记录中不能含有字符“#”，请修改后再添加。    ")},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that lastText reflects only this attempt's message.
        dialogs.clear();
        addIssueRow(w, c.unit, c.copies, QStringLiteral("张三"), c.date);
        EXPECT_EQ(dialogs.lastText(), c.message) << c.unit.toStdString() << c.copies.toStdString();
        // After every refusal the list stays empty and the receiver box still holds the typed 张三,
        // so a refused Add loses nothing the clerk entered.
        EXPECT_EQ(w->lvw->topLevelItemCount(), 0);
        EXPECT_EQ(w->txtRecieve[4]->text(), QStringLiteral("张三")) << "the editor keeps its values";
    }
    dialogs.clear();
    // The '#' check covers the receiver as well as the unit. A '#' in any value would add a
    // separator and shift that column's later values when it is split.
    addIssueRow(w, QStringLiteral("施工队"), QStringLiteral("1"), QStringLiteral("张#三"));
    EXPECT_EQ(w->lvw->topLevelItemCount(), 0) << "no value of a row may hold #";
}

TEST_F(IssueRowsTest, APickedRowIsOverwrittenUntilTheListChanges)
{
    frmDrawing* w = open();
    for (const char* unit : {"甲", "乙", "丙"})
        addIssueRow(w, QString::fromUtf8(unit), QStringLiteral("1"), QString());
    QTreeWidgetItem* second = w->lvw->topLevelItem(1);
    // Emitting itemClicked picks the second row. It loads the row into the editor, so the unit
    // combo shows 乙, and remembers it as the row to overwrite.
    Q_EMIT w->lvw->itemClicked(second, 0);
    EXPECT_EQ(w->cobUnitName->currentText(), QStringLiteral("乙"));
    w->txtRecieve[0]->setText(QStringLiteral("5"));
    // With a row picked, Add overwrites it in place: the count stays 3 and row 1's copies become
    // 5.
    w->cmdAddTo_Click();
    ASSERT_EQ(w->lvw->topLevelItemCount(), 3);
    EXPECT_EQ(w->lvw->topLevelItem(1)->text(1), QStringLiteral("5"));
    // After the overwrite the pick is gone, so 丁 is appended instead of replacing 乙 again.
    addIssueRow(w, QStringLiteral("丁"), QStringLiteral("1"), QString());
    EXPECT_EQ(units(w), (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("丁")}));

    // Pick the last row, then remove another: the pick is gone, the next Add appends.
    Q_EMIT w->lvw->itemClicked(w->lvw->topLevelItem(3), 0);
    // Row 3 (丁) is picked, then row 0 is selected and removed. The removal drops the pick, so 戊 is
    // appended after 丁 rather than written over it.
    w->lvw->topLevelItem(0)->setSelected(true);
    w->cmdRemove_Click();
    addIssueRow(w, QStringLiteral("戊"), QStringLiteral("1"), QString());
    EXPECT_EQ(units(w), (QStringList{QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("丁"), QStringLiteral("戊")}));

    // A new record empties the list and forgets the pick as well.
    Q_EMIT w->lvw->itemClicked(w->lvw->topLevelItem(2), 0);
    dialogs.answerNext(Dialogs::Answer::Yes);  // the rows added are typing 新增 asks about
    w->cmdAdd_Click();
    // The Yes answer lets 新增 start a new record. That empties the list and the pick, so 己 becomes
    // the only row.
    addIssueRow(w, QStringLiteral("己"), QStringLiteral("1"), QString());
    EXPECT_EQ(units(w), QStringList{QStringLiteral("己")});

    dialogs.clear();
    w->lvw->clearSelection();
    // Remove with nothing selected shows the select-an-item message and leaves the single row in
    // place.
    w->cmdRemove_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("请选择移除项目。     "));
    EXPECT_EQ(w->lvw->topLevelItemCount(), 1);
}

TEST_F(IssueRowsTest, TheUnitComboFillsDefaultsAndEnterWalksTheEditor)
{
    frmDrawing* w = open();
    w->show();
    // The window must be visible and active for setFocus and key clicks to reach its widgets.
    QApplication::setActiveWindow(w);
    field(w, 4)->setText(QStringLiteral("12"));
    field(w, 3)->setText(QStringLiteral("S-9"));
    w->SSTab1->setCurrentIndex(1);
    w->cobUnitName->setFocus();
    // Once events run, focusing the unit combo fills the editor defaults: copies 1, pages 12 from
    // field 4, and the date 2004-05-07.
    QApplication::processEvents();
    EXPECT_EQ(w->txtRecieve[0]->text(), QStringLiteral("1"));
    EXPECT_EQ(w->txtRecieve[1]->text(), QStringLiteral("12"));
    EXPECT_EQ(w->txtRecieve[2]->text(), QStringLiteral("2004-05-07"));

    // Leaving it blank keeps Add disabled; a unit enables it and brings the drawing number.
    w->cobUnitName->setEditText(QStringLiteral("  "));
    // Return in a blank unit still moves focus on to the copies box. Add stays disabled because a
    // unit of only spaces counts as empty.
    QTest::keyClick(w->cobUnitName, Qt::Key_Return);
    EXPECT_TRUE(w->txtRecieve[0]->hasFocus());
    EXPECT_FALSE(w->cmdAddTo->isEnabled());
    w->cobUnitName->setFocus();
    w->cobUnitName->setEditText(QStringLiteral("施工队"));
    // A real unit enables Add and copies the drawing number S-9 from field 3 into the brief box.
    QTest::keyClick(w->cobUnitName, Qt::Key_Return);
    EXPECT_TRUE(w->cmdAddTo->isEnabled());
    EXPECT_EQ(w->txtRecieve[3]->text(), QStringLiteral("S-9"));
    // Return walks boxes 0 to 4 one at a time. Return in the last box, the receiver, performs Add
    // and produces the single row checked below.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(w->txtRecieve[i], Qt::Key_Return);
        EXPECT_TRUE(w->txtRecieve[i + 1]->hasFocus()) << i;
    }
    w->txtRecieve[4]->setText(QStringLiteral("张三"));
    QTest::keyClick(w->txtRecieve[4], Qt::Key_Return);
    ASSERT_EQ(w->lvw->topLevelItemCount(), 1);
    EXPECT_EQ(w->lvw->topLevelItem(0)->text(3), QStringLiteral("张三"));
}

TEST_F(IssueRowsTest, InModifyModeAPickedRowIsChangedAndWrittenBackWithItsOwnDrawingNumbers)
{
    // One record with two issue rows whose briefs differ (S-101/1-5 and S-101/6), so a row's own
    // drawing number can be told apart from the record's S-101.
    insertRows(QStringLiteral("drawing"), {drawing({{QStringLiteral("inceptunit"), QStringLiteral("施工队#监理")},
                                                    {QStringLiteral("inceptcopy"), QStringLiteral("1#2")},
                                                    {QStringLiteral("inceptpages"), QStringLiteral("12#12")},
                                                    {QStringLiteral("inceptdate"), QStringLiteral("2004-05-01#2004-05-02")},
                                                    {QStringLiteral("inceptman"), QStringLiteral("张三#李四")},
                                                    {QStringLiteral("inceptbrief"), QStringLiteral("S-101/1-5#S-101/6")}})});
    frmDrawing* w = open();
    w->show();
    QApplication::setActiveWindow(w);
    viewLeaf(w, QStringLiteral("J01结构施工图【TZ-001<S-101>】"));
    // The default gesture unlocks the browsed record. Entering modify mode by itself is not yet an
    // unsaved change.
    gesture(w);
    ASSERT_EQ(status(), QStringLiteral("修改记录！"));
    EXPECT_FALSE(w->hasUnsavedChanges());

    Q_EMIT w->lvw->itemClicked(w->lvw->topLevelItem(0), 0);
    EXPECT_TRUE(w->cmdAddTo->isEnabled()) << "a picked row can be written back at once";
    // Passing through the unit box keeps the row's own drawing numbers.
    w->cobUnitName->setFocus();
    QApplication::processEvents();
    w->txtRecieve[0]->setFocus();
    QApplication::processEvents();
    // After focus passes through the combo, the brief still shows the picked row's S-101/1-5 and
    // not the record's drawing number.
    EXPECT_EQ(w->txtRecieve[3]->text(), QStringLiteral("S-101/1-5"));
    w->txtRecieve[0]->setText(QStringLiteral("3"));
    w->cmdAddTo_Click();
    ASSERT_EQ(w->lvw->topLevelItemCount(), 2);
    // Only copies changed. The first row's unit, pages, receiver, date and brief all come through
    // as stored.
    EXPECT_EQ(w->issueRows().first(), (IssueRow{QStringLiteral("施工队"), QStringLiteral("3"), QStringLiteral("12"), QStringLiteral("张三"),
                                               QStringLiteral("2004-05-01"), QStringLiteral("S-101/1-5")}));
    EXPECT_TRUE(w->hasUnsavedChanges()) << "a changed row is a change of the record";

    w->cmdSave_Click();
    const QVariantMap r = rows().first();
    // Row 1's copies 3 replaces 1 and row 2 keeps 2. Each row's brief is written back unchanged,
    // and after the save nothing is pending.
    EXPECT_EQ(r.value("inceptcopy").toString(), QStringLiteral("3#2"));
    EXPECT_EQ(r.value("inceptbrief").toString(), QStringLiteral("S-101/1-5#S-101/6"));
    EXPECT_FALSE(w->hasUnsavedChanges());
}

TEST_F(IssueRowsTest, StoredColumnsOfDifferentLengthsAreShownWithANote)
{
    // The unit column holds two values, copies three and receiver one. Viewing must still show
    // every value, filling the gaps.
    insertRows(QStringLiteral("drawing"), {drawing({{QStringLiteral("inceptunit"), QStringLiteral("甲#乙")},
                                                    {QStringLiteral("inceptcopy"), QStringLiteral("1#2#3")},
                                                    {QStringLiteral("inceptman"), QStringLiteral("张三")}})});
    frmDrawing* w = open();
    dialogs.clear();
    viewLeaf(w, QStringLiteral("J01结构施工图【TZ-001<S-101>】"));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("该记录各列发图记录的项数不一致，缺少的项显示为空。"));
    ASSERT_EQ(w->lvw->topLevelItemCount(), 3);
    EXPECT_EQ(w->lvw->topLevelItem(2)->text(1), QStringLiteral("3"));
    // Row 1's receiver is empty because inceptman held only one value. The record stays in browse
    // status despite the notice.
    EXPECT_EQ(w->lvw->topLevelItem(1)->text(3), QString());
    EXPECT_EQ(status(), QStringLiteral("浏览记录"));
}

TEST_F(IssueRowsTest, OneRowOrNoRowReadsBackAsSaved)
{
    frmDrawing* w = open();
    fillNew(w, QStringLiteral("S-1"));
    addIssueRow(w, QStringLiteral("施工队"), QStringLiteral("1"), QString());
    w->cmdSave_Click();
    fillNew(w, QStringLiteral("S-2"));
    w->cmdSave_Click();
    // The single row had no receiver, so inceptman is empty just as in a record with no rows. Only
    // the unit column tells the two apart.
    EXPECT_EQ(rows()[0].value("inceptman").toString(), QString());
    EXPECT_EQ(rows()[0].value("inceptunit").toString(), QStringLiteral("施工队"));
    EXPECT_EQ(rows()[1].value("inceptunit").toString(), QString());

    viewLeaf(w, QStringLiteral("J01结构施工图【TZ-001<S-1>】"));
    ASSERT_EQ(w->issueRows().size(), 1);
    EXPECT_EQ(w->issueRows().first(), (IssueRow{QStringLiteral("施工队"), QStringLiteral("1"), QStringLiteral("12"), QString(),
                                               QStringLiteral("2004-05-07"), QStringLiteral("S-201")}));
    viewLeaf(w, QStringLiteral("J01结构施工图【TZ-002<S-2>】"));
    // A record with empty columns reads back as no rows, not as one row of empty values.
    EXPECT_TRUE(w->issueRows().isEmpty());
}
