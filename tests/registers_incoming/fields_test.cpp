// Entry fields: the Enter walk, the checks when a field is left, the issue date that follows
// the receive date.
#include "IncomingFixture.h"

#include "core/modResizeForm.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

using namespace modGeneral;

class FieldsTest : public IncomingFixture
{
protected:
    // Activates the main window again after open, so that focus moves in the window produce the
    // focus events the field checks run on.
    frmInfile* openActive()
    {
        frmInfile* w = open();
        QApplication::setActiveWindow(main.get());
        main->activateWindow();
        QApplication::processEvents();
        return w;
    }
    // Leaves the focused field for another one, as a Tab press would.
    static void moveFocusTo(QWidget* target)
    {
        // The focus is moved with the Tab reason, so leaving the field is seen as a Tab press.
        target->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
};

TEST_F(FieldsTest, EnterWalksTheFieldsInTheirOrder)
{
    frmInfile* w = openActive();
    struct Step {
        int from;
        QWidget* to;
    };
    // Each step names the field where Enter is pressed and the widget expected to receive focus.
    // Enter in field 11 keeps the focus in field 11.
    const Step steps[] = {
        {0, field(w, 1)}, {3, field(w, 4)}, {6, field(w, 7)}, {7, field(w, 13)}, {13, w->rtbBrief},
        {8, field(w, 9)}, {9, w->rtbSign},  {10, field(w, 11)}, {11, field(w, 11)},
    };
    for (const Step& s : steps) {
        // The source field is focused the way the window tracks it, and its focus is asserted
        // before Return is sent.
        FieldWatch::focusField(field(w, s.from));
        QApplication::processEvents();
        ASSERT_TRUE(field(w, s.from)->hasFocus()) << s.from;
        QTest::keyClick(field(w, s.from), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_TRUE(s.to->hasFocus()) << "Enter in field " << s.from;
    }
    // The walk into a rich text box on another tab brings that tab to the front.
    EXPECT_EQ(w->SSTab1->currentWidget(), w->fraResult);
}

TEST_F(FieldsTest, FocusRecordsTheFieldIndex)
{
    frmInfile* w = openActive();
    // FocusedFieldIndex follows the latest focused field, here 6 and then back to 0.
    FieldWatch::focusField(field(w, 6));
    QApplication::processEvents();
    EXPECT_EQ(FocusedFieldIndex, 6);
    FieldWatch::focusField(field(w, 0));
    QApplication::processEvents();
    EXPECT_EQ(FocusedFieldIndex, 0);
}

TEST_F(FieldsTest, TypingTheReceiveDateCopiesItIntoTheIssueDate)
{
    frmInfile* w = openActive();
    // The receive date is copied into the issue date while it is typed, even when the date is
    // incomplete, such as "2004-03".
    typeInto(field(w, 1), QStringLiteral("2004-03"));
    EXPECT_EQ(field(w, 3)->text(), QStringLiteral("2004-03"));
}

TEST_F(FieldsTest, ReceiveDateThatIsNoDateIsRefusedAndTheIssueDateStays)
{
    frmInfile* w = openActive();
    field(w, 3)->setText(QStringLiteral("2004-05-01"));
    FieldWatch::focusField(field(w, 1));
    // The copy into the issue date happens while typing; what counts is that the refusal itself
    // does not wipe the issue date.
    field(w, 1)->blockSignals(true);
    field(w, 1)->setText(QStringLiteral("不是日期"));
    field(w, 1)->blockSignals(false);
    // Leaving the field clears it, shows one prompt and puts the focus back into it.
    moveFocusTo(field(w, 4));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("请输入合法日期！      "));
    EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("提示"));
    EXPECT_EQ(field(w, 1)->text(), QString());
    EXPECT_EQ(field(w, 3)->text(), QStringLiteral("2004-05-01"));
    EXPECT_TRUE(field(w, 1)->hasFocus());
    EXPECT_EQ(dialogs.shown.size(), 1) << "the way back to the field runs no further check";
}

TEST_F(FieldsTest, IssueDateLaterThanTheReceiveDateIsRefused)
{
    frmInfile* w = openActive();
    field(w, 1)->setText(QStringLiteral("2004-03-01"));
    FieldWatch::focusField(field(w, 3));
    // An issue date one day after the receive date is refused, and the focus returns to field 3.
    field(w, 3)->setText(QStringLiteral("2004-03-02"));
    moveFocusTo(field(w, 4));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("日期验证错误：\r发件日期不得大于收件日期！      "));
    EXPECT_TRUE(field(w, 3)->hasFocus());

    dialogs.clear();
    // Equal dates pass.
    field(w, 3)->setText(QStringLiteral("2004-03-01"));
    moveFocusTo(field(w, 4));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "equal dates pass";
}

TEST_F(FieldsTest, LeavingTheReceiveDateSetsTheIssueDateByTheInterval)
{
    // With the interval on and set to 3, leaving the receive date sets the issue date 3 days
    // earlier. The time part is dropped, and 2004 is a leap year: 03-01 steps back through 02-29
    // and 02-28 to 02-27.
    WriteIni(QStringLiteral("Other"), QStringLiteral("IntervalDate"), QStringLiteral("True"));
    WriteIni(QStringLiteral("Other"), QStringLiteral("IntervalDateCount"), QStringLiteral("3"));
    frmInfile* w = openActive();
    FieldWatch::focusField(field(w, 1));
    field(w, 1)->setText(QStringLiteral("2004-03-01 10:20"));
    moveFocusTo(field(w, 2));
    EXPECT_EQ(field(w, 3)->text(), QStringLiteral("2004-02-27"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(FieldsTest, FileNameIsCutAt200Characters)
{
    frmInfile* w = openActive();
    // A name of 201 characters is refused and cut back to its first 200.
    const QString long201(201, u'文');
    FieldWatch::focusField(field(w, 5));
    field(w, 5)->setText(long201);
    moveFocusTo(field(w, 6));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("文件名长度不能超过200字！      "));
    EXPECT_EQ(field(w, 5)->text(), QString(200, u'文'));

    dialogs.clear();
    FieldWatch::focusField(field(w, 5));
    // The text is 204 characters raw but 200 after trimming, so the length is checked on the
    // trimmed text.
    field(w, 5)->setText(QStringLiteral("  ") + QString(200, u'文') + QStringLiteral("  "));
    moveFocusTo(field(w, 6));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "blanks around 200 characters do not count";
}

TEST_F(FieldsTest, CaptionsMoveWithTheirFieldsWhenTheWindowIsRescaled)
{
    frmInfile* w = open();
    // Finds the label captioned 接收日期 inside Frame1.
    QLabel* caption = nullptr;
    for (QLabel* l : w->Frame1->findChildren<QLabel*>())
        if (l->text() == QStringLiteral("接收日期"))
            caption = l;
    ASSERT_NE(caption, nullptr);
    QLineEdit* date = field(w, 1);
    const int gapBefore = date->x() - caption->x();
    // With FirstFit off, scaling horizontally by 2 doubles the gap between the label and its date
    // field.
    modResizeForm::FirstFit = false;
    modResizeForm::ScaleControls(2.0f, 1.0f, w);
    EXPECT_EQ(date->x() - caption->x(), 2 * gapBefore);
}

TEST_F(FieldsTest, ABrowsedRecordWithoutAReceiveDateRunsNoFieldCheck)
{
    // A stored record whose receive date is null is browsed through cmdRefresh_Click, using the
    // fixture record's name and number.
    insertRows(QStringLiteral("infile"), {record({{QStringLiteral("inceptdate"), QVariant()}})});
    frmInfile* w = openActive();
    QueryRecordName = QStringLiteral("通知");
    QueryRecordNo = QStringLiteral("Co.-I-R1-N1-(2004)001");
    w->cmdRefresh_Click();
    ASSERT_EQ(status(), QStringLiteral("浏览记录"));
    ASSERT_TRUE(field(w, 1)->text().isEmpty());
    // Entering and leaving the empty, locked date field, then moving on, must raise no check and
    // must not send the focus back into that field.
    FieldWatch::focusField(field(w, 1));
    QApplication::processEvents();
    moveFocusTo(field(w, 4));
    moveFocusTo(field(w, 5));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(field(w, 5)->hasFocus()) << "the focus is not sent back into the locked date";
}
