// Bulk delete: each mode on a fixture (counts before and after), refusals and questions, a failing
// delete rolled back, and the whole-database mode reached through the special-operation password.
#include "RecordMaintenanceFixture.h"

#include "maintenance/frmDelRecord.h"
#include "shell/frmCheckPass.h"
#include "shell/frmMain.h"
#include "support/MainWindowFixture.h"
#include "support/RefusingDatabase.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>

using namespace modGeneral;

namespace {

// Collects the text of one column for every row of the delete window's list, in row order; column
// 0 holds the single status rows such as "待命……", column 1 the record numbers the tests compare.
QStringList listTexts(frmDelRecord* w, int column = 0)
{
    QStringList out;
    for (int r = 0; r < w->list->count(); ++r)
        out << w->list->text(r, column);
    return out;
}

// setCurrentIndex alone does not emit Qt's activated signal, which fires only on user interaction,
// so it is called by hand to make the window react as if the clerk had picked the mode.
void chooseMode(frmDelRecord* w, int mode)
{
    w->cobDelStyle->setCurrentIndex(mode);
    w->cobDelStyle->activated(mode);
}

}  // namespace

// Each test starts with four infile rows, one drawing row and one labelofinfile row, so counts
// after a delete show which table was touched.
class DeleteTest : public RecordMaintenanceFixture
{
protected:
    void SetUp() override
    {
        // The base fixture runs first so the database exists before the rows are inserted.
        RecordMaintenanceFixture::SetUp();
        // Only 甲 and 乙 carry an issue date, both in May of different years, which is why the month
        // mode finds A-001 and A-002 and nothing else; the two 丙 rows share name and number to
        // test one ticked row covering both.
        insertRows(QStringLiteral("infile"),
                   {in(QStringLiteral("甲"), QStringLiteral("A-001"), QStringLiteral("2004"),
                       {{QStringLiteral("issuedate"), QStringLiteral("2004-05-17 00:00:00")}}),
                    in(QStringLiteral("乙"), QStringLiteral("A-002"), QStringLiteral("2003"),
                       {{QStringLiteral("issuedate"), QStringLiteral("2003-05-02 00:00:00")},
                        {QStringLiteral("inceptdate"), QStringLiteral("2003-06-01 00:00:00")}}),
                    in(QStringLiteral("丙"), QStringLiteral("B_001"), QStringLiteral("2004")),
                    in(QStringLiteral("丙"), QStringLiteral("B_001"), QStringLiteral("2004"))});
        insertRows(QStringLiteral("drawing"), {{{QStringLiteral("drawingname"), QStringLiteral("总图")},
                                                 {QStringLiteral("RequisitionNo"), QStringLiteral("R1")}}});
        insertRows(QStringLiteral("labelofinfile"), {in(QStringLiteral("标签"), QStringLiteral("L1"), QStringLiteral("2004"))});
    }
    // Goes through lblOK_Click, the same path the search control takes, so the list, the frame
    // title and cmdDel update as they would for the clerk.
    void search(frmDelRecord* w, const QString& text)
    {
        w->Text1->setText(text);
        w->lblOK_Click();
    }
};

TEST_F(DeleteTest, OpensWaitingOnTheFirstMode)
{
    auto* w = open<frmDelRecord>(QStringLiteral("frmDelRecord"));
    EXPECT_TRUE(w->optDelSort[0]->isChecked());
    EXPECT_EQ(w->cobDelStyle->currentText(), QStringLiteral("删除指定记录"));
    EXPECT_EQ(w->Text1->text(), QStringLiteral("输入模糊编号"));
    EXPECT_EQ(listTexts(w), QStringList{QStringLiteral("待命……")});
    EXPECT_FALSE(w->cmdDel->isEnabled());
    EXPECT_FALSE(w->Check1->isEnabled());
}

TEST_F(DeleteTest, PartialNumbersKeepTheirPatternMeaningAndTickedRowsGo)
{
    auto* w = open<frmDelRecord>(QStringLiteral("frmDelRecord"));
    // Each case pairs typed text with the numbers expected in column 1; an empty list means the
    // search must find nothing, as the quoted text does because it is matched as text and no
    // record number contains it.
    const struct {
        const char* text;
        QStringList numbers;
    } cases[] = {
        {"A-", {QStringLiteral("A-001"), QStringLiteral("A-002")}},
        {"b_0", {QStringLiteral("B_001"), QStringLiteral("B_001")}},
        {"A_0", {QStringLiteral("A-001"), QStringLiteral("A-002")}},  // "_" stands for any one character
        {"x' OR '1'='1", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        search(w, QString::fromUtf8(c.text));
        // With no match the list shows a single status row and delete stays disabled, so there is
        // nothing to tick.
        if (c.numbers.isEmpty()) {
            EXPECT_EQ(listTexts(w), QStringList{QStringLiteral("未找到匹配记录。")});
            EXPECT_FALSE(w->cmdDel->isEnabled());
        } else {
            EXPECT_EQ(listTexts(w, 1), c.numbers);
            // The title carries the row count, for example 2 after typing "A-".
            EXPECT_EQ(w->Frame1->title(), QStringLiteral("文件名称列表: 共找到 %1 条记录").arg(c.numbers.size()));
        }
    }
    // Two records with the same name and number go through one ticked row.
    search(w, QStringLiteral("B_"));
    // After "B_" both 丙 rows are listed; ticking row 0 alone removes both infile records, while
    // the confirmation counts one ticked row and the labelofinfile row is left alone.
    w->list->setChecked(0, true);
    dialogs.answerNext(Dialogs::Answer::Yes);
    w->cmdDel->click();
    EXPECT_EQ(dialogs.shown.last().text, QStringLiteral("确定删除这 1 条记录？"));
    EXPECT_EQ(column(QStringLiteral("infile"), "inceptno"), (QStringList{QStringLiteral("A-001"), QStringLiteral("A-002")}));
    EXPECT_EQ(listTexts(w, 1), QStringList{QStringLiteral("B_001")});
    EXPECT_EQ(w->Frame1->title(), QStringLiteral("状态列表：选定记录已删除"));
    EXPECT_EQ(count(QStringLiteral("labelofinfile")), 1);
}

TEST_F(DeleteTest, TheListShowsItsHeadersAndWholeDates)
{
    // The view and its header get a 12-point face before the search, so columns sized from fixed
    // widths would fail the width checks below.
    auto* w = open<frmDelRecord>(QStringLiteral("frmDelRecord"));
    // A face whose digits are wider than the layout's.
    QFont wide = w->ListView1->font();
    wide.setPointSize(12);
    w->ListView1->setFont(wide);
    w->ListView1->header()->setFont(wide);
    search(w, QStringLiteral("A-"));
    ASSERT_EQ(w->list->count(), 2);
    const QFontMetrics fm(wide);
    for (int c = 0; c < 3; ++c) {
        const QString header = w->list->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_GT(w->ListView1->header()->sectionSize(c), fm.horizontalAdvance(header)) << header.toStdString();
    }
    const QString date = w->list->text(0, 2);
    // A full timestamp of 19 characters means the date column shows the whole value rather than a
    // cut-down date.
    EXPECT_EQ(date.size(), 19) << date.toStdString();  // yyyy-MM-dd hh:mm:ss
    EXPECT_GT(w->ListView1->header()->sectionSize(2), fm.horizontalAdvance(date) + 4);
    // The date column ends inside the list: its dates are not cut at the list's edge.
    QApplication::processEvents();
    const QRect cell = w->ListView1->visualRect(w->list->index(0, 2));
    // The cell's right edge must fit inside the viewport, so a wide date column does not spill
    // past the list's visible edge.
    EXPECT_LE(cell.right(), w->ListView1->viewport()->width() - 1) << cell.right();
    EXPECT_GE(cell.left(), 0);
}

TEST_F(DeleteTest, YearAndMonthModes)
{
    auto* w = open<frmDelRecord>(QStringLiteral("frmDelRecord"));
    chooseMode(w, 1);
    // Switching to mode 1 clears the placeholder, leaving the box empty for a year.
    EXPECT_TRUE(w->Text1->text().isEmpty());
    search(w, QStringLiteral("2003"));
    EXPECT_EQ(listTexts(w, 1), QStringList{QStringLiteral("A-002")});

    // The month of the sender's date, of any year, typed as a date or a number.
    chooseMode(w, 2);
    // Three spellings of May: a full date, a bare number, and a padded number with a leading zero;
    // each must match both May records of 2003 and 2004.
    for (const char* text : {"2004-5-17", "5", " 05 "}) {
        search(w, QString::fromUtf8(text));
        EXPECT_EQ(listTexts(w, 1), (QStringList{QStringLiteral("A-001"), QStringLiteral("A-002")})) << text;
    }
    // A month outside 1 to 12 is refused with a message and delete stays disabled.
    search(w, QStringLiteral("13"));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("请输入 1 至 12 之间的月份或一个日期！"));
    EXPECT_FALSE(w->cmdDel->isEnabled());

    search(w, QStringLiteral("5"));
    // Check1 ticks every listed row; the first answer No leaves all four records, the second
    // answer Yes removes both May records.
    w->Check1->setChecked(true);
    dialogs.answerNext(Dialogs::Answer::No);
    w->cmdDel->click();
    EXPECT_EQ(count(QStringLiteral("infile")), 4);
    dialogs.answerNext(Dialogs::Answer::Yes);
    w->cmdDel->click();
    EXPECT_EQ(column(QStringLiteral("infile"), "inceptno"), (QStringList{QStringLiteral("B_001"), QStringLiteral("B_001")}));
}

TEST_F(DeleteTest, NothingTickedOrNoModeDeletesNothing)
{
    auto* w = open<frmDelRecord>(QStringLiteral("frmDelRecord"));
    search(w, QStringLiteral("A"));
    // With a search result but no ticked row the delete only complains.
    w->cmdDel->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("确定已选中要删除的项！      "));
    // A mode typed into the box that is none of the entries finds nothing and says so.
    w->cobDelStyle->lineEdit()->clear();
    QTest::keyClicks(w->cobDelStyle->lineEdit(), QStringLiteral("all"));
    EXPECT_EQ(w->deleteMode(), -1);
    search(w, QStringLiteral("A"));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("未选择删除方式，未找到匹配记录。"));
    EXPECT_EQ(listTexts(w), QStringList{QStringLiteral("未找到匹配记录。")});
    EXPECT_EQ(count(QStringLiteral("infile")), 4);
}

TEST_F(DeleteTest, WholeKindModeNamesTheKindAndEmptiesOnlyItsTable)
{
    auto* w = open<frmDelRecord>(QStringLiteral("frmDelRecord"));
    // Changing the kind resets the mode to the first entry.
    w->optDelSort[2]->click();
    EXPECT_EQ(w->cobDelStyle->currentIndex(), 0);
    // Mode 3 needs no search: the list shows one row naming the kind, and delete is enabled at
    // once.
    chooseMode(w, 3);
    EXPECT_EQ(listTexts(w), QStringList{QStringLiteral("删除所有图纸记录")});
    EXPECT_TRUE(w->cmdDel->isEnabled());
    dialogs.answerNext(Dialogs::Answer::Yes);
    w->cmdDel->click();
    EXPECT_EQ(dialogs.shown.last().text, QStringLiteral("确定删除所有在库图纸记录，删除后不可恢复，确认继续？      "));
    EXPECT_EQ(count(QStringLiteral("drawing")), 0);
    EXPECT_EQ(count(QStringLiteral("infile")), 4);
}

TEST_F(DeleteTest, AFailingDeleteRollsBackEveryTickedRow)
{
    // The trigger aborts only the delete of A-002, so A-001 surviving shows the ticked rows were
    // removed together or not at all.
    ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("CREATE TRIGGER no_b BEFORE DELETE ON infile WHEN old.inceptno = 'A-002' "
                                                        "BEGIN SELECT RAISE(ABORT, 'locked'); END")));
    auto* w = open<frmDelRecord>(QStringLiteral("frmDelRecord"));
    search(w, QStringLiteral("A-"));
    w->Check1->setChecked(true);
    dialogs.answerNext(Dialogs::Answer::Yes);
    w->cmdDel->click();
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("删除记录失败，未删除任何记录。")));
    EXPECT_EQ(count(QStringLiteral("infile")), 4);
    // The list keeps both rows after the failure, matching the unchanged table.
    EXPECT_EQ(w->list->count(), 2);
}

// Another program's lock, its open read or a failing disk: the search and each delete mode wait
// at most once, say the true cause in the program's words, and leave every record and the list
// as they were. Only the exclusive lock keeps the search's read out.
TEST_F(DeleteTest, ARefusedSearchOrDeleteSaysWhyWaitingOnceAndDeletesNothing)
{
    using Fault = RefusingDatabase::Fault;
    // Each fault gets a fresh window, unloaded at the end of the pass after returning to mode 0,
    // so no state carries into the next fault.
    for (const Fault fault : RefusingDatabase::kFaults) {
        SCOPED_TRACE(RefusingDatabase::name(fault));
        auto* w = open<frmDelRecord>(QStringLiteral("frmDelRecord"));
        dialogs.clear();
        {
            // The refusal lasts only for this block; leaving it releases the lock or fault.
            RefusingDatabase refusing(fault, dbPath());
            ASSERT_TRUE(refusing.active());
            search(w, QStringLiteral("A-"));
            EXPECT_LE(HeldDatabase::waits(), 1);
        }
        // Only the Locked fault stops the search: one message, a status row, delete disabled, then
        // a second search after release refills the list.
        if (fault == Fault::Locked) {
            ASSERT_EQ(dialogs.shown.size(), 1);
            EXPECT_EQ(dialogs.lastText(),
                      RefusingDatabase::expectedText(fault, dbPath(), QStringLiteral("查询未完成")));
            EXPECT_EQ(listTexts(w), QStringList{QStringLiteral("查询未完成。")});
            EXPECT_FALSE(w->cmdDel->isEnabled());
            search(w, QStringLiteral("A-"));
        } else {
            EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
        }
        ASSERT_EQ(listTexts(w, 1), (QStringList{QStringLiteral("A-001"), QStringLiteral("A-002")}));
        w->Check1->setChecked(true);
        // Mode 0 deletes the rows ticked by Check1; mode 3 empties the whole kind; both must fail
        // under the fault.
        for (const int mode : {0, 3}) {
            SCOPED_TRACE(mode);
            if (mode == 3)
                chooseMode(w, 3);
            dialogs.clear();
            dialogs.answerNext(Dialogs::Answer::Yes);
            {
                RefusingDatabase refusing(fault, dbPath());
                ASSERT_TRUE(refusing.active());
                w->cmdDel->click();
                EXPECT_LE(HeldDatabase::waits(), 1);
            }
            // Two boxes: the Yes confirmation, then the failure naming the cause.
            ASSERT_EQ(dialogs.shown.size(), 2);
            EXPECT_EQ(dialogs.lastText(),
                      RefusingDatabase::expectedText(fault, dbPath(), QStringLiteral("未删除任何记录")));
            EXPECT_EQ(count(QStringLiteral("infile")), 4);
        }
        chooseMode(w, 0);
        Windows::unload(QStringLiteral("frmDelRecord"));
    }
}

class DeleteThroughPasswordTest : public MainWindowFixture
{
};

TEST_F(DeleteThroughPasswordTest, TheWholeDatabaseModeEmptiesTheRegistersAndCloses)
{
    // The Modify password stored for the Default user is what frmCheckPass checks before opening
    // the delete window.
    WriteUserInfo(QStringLiteral("Default"), QStringLiteral("Modify"), EncodePassword(QStringLiteral("secret")));
    insertRows(QStringLiteral("infile"), {{{QStringLiteral("inceptno"), QStringLiteral("1")}}});
    insertRows(QStringLiteral("outfile"), {{{QStringLiteral("issueno"), QStringLiteral("2")}}});
    insertRows(QStringLiteral("drawing"), {{{QStringLiteral("RequisitionNo"), QStringLiteral("3")}}});
    insertRows(QStringLiteral("labelofoutfile"), {{{QStringLiteral("issueno"), QStringLiteral("2")}}});
    // The menu action shows frmCheckPass first; typing the password and Return opens frmDelRecord.
    main->M_Data_DelRec->trigger();
    auto* check = Windows::find<frmCheckPass>(QStringLiteral("frmCheckPass"));
    ASSERT_NE(check, nullptr);
    typeInto(check->txtPass, QStringLiteral("secret"));
    QTest::keyClick(check->txtPass, Qt::Key_Return);
    auto* w = Windows::find<frmDelRecord>(QStringLiteral("frmDelRecord"));
    ASSERT_NE(w, nullptr);
    // While the delete window is open, button 9 and the menu action are disabled so it cannot be
    // opened twice.
    EXPECT_FALSE(main->button(9)->isEnabled());
    EXPECT_FALSE(main->M_Data_DelRec->isEnabled());

    // Mode 4 is the whole-database mode, reached only through the password window.
    chooseMode(w, 4);
    EXPECT_EQ(listTexts(w), QStringList{QStringLiteral("清除所有在库记录")});
    dialogs.answerNext(Dialogs::Answer::Yes);
    w->cmdDel->click();
    EXPECT_EQ(dialogs.shown.last().text, QStringLiteral("该操作将删除所有已登记记录，继续进行？  "));
    for (const char* table : {"infile", "outfile", "drawing"})
        EXPECT_EQ(RecordWindowTesting::tableRows(QLatin1String(table)).size(), 0) << table;
    // labelofoutfile keeps its row: this mode empties infile, outfile and drawing only.
    EXPECT_EQ(RecordWindowTesting::tableRows(QStringLiteral("labelofoutfile")).size(), 1);
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmDelRecord")));
    // The window's deferred deletion runs only here, and the main window's button and action are
    // enabled again only after it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main->button(9)->isEnabled());
    EXPECT_TRUE(main->M_Data_DelRec->isEnabled());
}
