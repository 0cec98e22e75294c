// Moving a record to another class: the automatic number from the database with an open register
// window left as it was, drawings keeping their numbers, typed numbers, and the refusals.
#include "RecordMaintenanceFixture.h"

#include "maintenance/frmMoveTo.h"
#include "registers/common/ClassTree.h"
#include "registers/incoming/frmInfile.h"
#include "support/RefusingDatabase.h"

#include <QFrame>

using namespace modGeneral;

// Fixture for the move tests. There are two first-level types, and the second one has two nodes;
// the keys In-1-0 and In-1-1 give the number prefixes for choices (1,0) and (1,1). The clock is
// fixed at 2004-08-28, so new numbers carry (2004). The fixture adds one 2003 record in the old
// class, one record already holding Co.-I-R2-N2b-(2004)004 at indexes (1,1), and one drawing R-7
// at J1.
class MoveTest : public RecordMaintenanceFixture
{
protected:
    void SetUp() override
    {
        RecordMaintenanceFixture::SetUp();
        WriteChunkedIni(QStringLiteral("FileType"), QStringLiteral("InceptType"), QStringLiteral("Root1,Root2"));
        WriteIni(QStringLiteral("FileType"), QStringLiteral("InceptTypeCount"), QStringLiteral("2"));
        WriteChunkedIni(QStringLiteral("FileClass"), QStringLiteral("In-1"), QStringLiteral("Node2a,Node2b"));
        WriteIni(QStringLiteral("No-Style"), QStringLiteral("In-1-0"), QStringLiteral("Co.-I-R2-N2a"));
        WriteIni(QStringLiteral("No-Style"), QStringLiteral("In-1-1"), QStringLiteral("Co.-I-R2-N2b"));
        WriteChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingLocal"), QStringLiteral("J1,J2"));
        WriteChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingSpecialist"), QStringLiteral("结构,给排水"));
        clock.set(QDateTime(QDate(2004, 8, 28), QTime(9, 0)));
        insertRows(QStringLiteral("infile"),
                   {in(QStringLiteral("旧文"), QStringLiteral("Co.-I-R1-N1-(2003)001"), QStringLiteral("2003")),
                    in(QStringLiteral("已在"), QStringLiteral("Co.-I-R2-N2b-(2004)004"), QStringLiteral("2004"),
                       {{QStringLiteral("filetype"), QStringLiteral("Root2")},
                        {QStringLiteral("fileclass"), QStringLiteral("Node2b")},
                        {QStringLiteral("firsttypeindex"), 1},
                        {QStringLiteral("secondtypeindex"), 1}})});
        insertRows(QStringLiteral("drawing"), {{{QStringLiteral("drawingname"), QStringLiteral("总图")},
                                                 {QStringLiteral("RequisitionNo"), QStringLiteral("R-7")},
                                                 {QStringLiteral("DrawingLocation"), QStringLiteral("J1")},
                                                 {QStringLiteral("Specialist"), QStringLiteral("结构")},
                                                 {QStringLiteral("firsttypeindex"), 0},
                                                 {QStringLiteral("secondtypeindex"), 0}}});
    }
    // The clipboard is set before the window opens because the source number field is filled from
    // it, spaces included, as the first test checks. optSort 0 selects incoming records and 2
    // selects drawings.
    frmMoveTo* openOn(int kind, const QString& clipboard)
    {
        Shell::setClipboardText(clipboard);
        auto* w = open<frmMoveTo>(QStringLiteral("frmMoveTo"));
        w->optSort[kind]->click();
        return w;
    }
    // Setting an index is followed by emitting activated so the window's handlers run. The first
    // list goes before the second, since the second list's choice is read against the first.
    static void choose(frmMoveTo* w, int first, int second)
    {
        w->cobFirstType->setCurrentIndex(first);
        w->cobFirstType->activated(first);
        w->cobSecondType->setCurrentIndex(second);
        w->cobSecondType->activated(second);
    }
};

TEST_F(MoveTest, AutomaticNumberComesFromTheTargetClassAndLeavesTheOpenRegisterWindowAlone)
{
    DrawingEnabled = true;
    auto* infile = open<frmInfile>(QStringLiteral("frmInfile"));
    infile->txtInput[5]->setText(QStringLiteral("正在录入"));
    frmMoveTo* w = openOn(0, QStringLiteral(" Co.-I-R1-N1-(2003)001 "));
    EXPECT_EQ(w->txtFromNo->text(), QStringLiteral(" Co.-I-R1-N1-(2003)001 "));
    EXPECT_EQ(w->cobFirstType->count(), 2);
    // Node2b already holds (2004)004, so the offered number is the next one, 005. The spaces
    // around the source number do not stop it being found.
    choose(w, 1, 1);
    EXPECT_EQ(w->txtToNo->text(), QStringLiteral("Co.-I-R2-N2b-(2004)005"));
    EXPECT_TRUE(w->cmdOK->isEnabled());
    ASSERT_TRUE(Windows::isLoaded(QStringLiteral("frmInfile")));
    EXPECT_EQ(infile->txtInput[5]->text(), QStringLiteral("正在录入"));

    w->cmdOK->click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("记录 Co.-I-R1-N1-(2003)001 已被成功移动到 Co.-I-R2-N2b-(2004)005。"));
    const QVariantMap moved = rows(QStringLiteral("infile")).value(0);
    EXPECT_EQ(moved.value(QStringLiteral("inceptno")).toString(), QStringLiteral("Co.-I-R2-N2b-(2004)005"));
    EXPECT_EQ(moved.value(QStringLiteral("filetype")).toString(), QStringLiteral("Root2"));
    EXPECT_EQ(moved.value(QStringLiteral("fileclass")).toString(), QStringLiteral("Node2b"));
    EXPECT_EQ(moved.value(QStringLiteral("firsttypeindex")).toInt(), 1);
    EXPECT_EQ(moved.value(QStringLiteral("secondtypeindex")).toInt(), 1);
    // The move rewrites the number, type, class and indexes, but keeps the record's year and date
    // from 2003.
    EXPECT_EQ(moved.value(QStringLiteral("localyear")).toString(), QStringLiteral("2003"));
    EXPECT_EQ(moved.value(QStringLiteral("inceptdate")).toString(), QStringLiteral("2003-03-01 00:00:00"));
    EXPECT_TRUE(w->txtFromNo->text().isEmpty());
    EXPECT_TRUE(w->txtToNo->text().isEmpty());
    EXPECT_EQ(w->cobFirstType->currentIndex(), -1);
    // A successful move clears both numbers and the first choice and disables OK, so it cannot be
    // repeated by accident.
    EXPECT_FALSE(w->cmdOK->isEnabled());
    EXPECT_EQ(infile->txtInput[5]->text(), QStringLiteral("正在录入"));
}

TEST_F(MoveTest, ADrawingKeepsItsNumberWithTheTip)
{
    DrawingEnabled = true;
    frmMoveTo* w = openOn(2, QStringLiteral("R-7"));
    choose(w, 1, 1);
    // A drawing keeps its number, shown read-only with the tip frame. Choice (1,1) sets location
    // J2 and specialist 给排水, the second entry of each list.
    EXPECT_EQ(w->txtToNo->text(), QStringLiteral("R-7"));
    EXPECT_TRUE(w->txtToNo->isReadOnly());
    EXPECT_FALSE(w->fraHideShow->isHidden());
    w->cmdOK->click();
    const QVariantMap moved = rows(QStringLiteral("drawing")).value(0);
    EXPECT_EQ(moved.value(QStringLiteral("drawinglocation")).toString(), QStringLiteral("J2"));
    EXPECT_EQ(moved.value(QStringLiteral("specialist")).toString(), QStringLiteral("给排水"));
    EXPECT_EQ(moved.value(QStringLiteral("requisitionno")).toString(), QStringLiteral("R-7"));
    EXPECT_TRUE(w->fraHideShow->isHidden());
}

TEST_F(MoveTest, UnlockedNumberingTakesTheTypedNumberAndRefusesBadMoves)
{
    WriteIni(QStringLiteral("No-Rule"), QStringLiteral("Locked"), QStringLiteral("FALSE"));
    frmMoveTo* w = openOn(0, QStringLiteral("Co.-I-R1-N1-(2003)001"));
    // With numbering unlocked, no number is offered after a choice, so txtToNo stays empty until
    // one is typed.
    EXPECT_FALSE(w->optSort[2]->isVisible());
    choose(w, 1, 0);
    EXPECT_TRUE(w->txtToNo->text().isEmpty());

    const struct {
        const char* from;
        const char* to;
        int first, second;
        const char* message;
    } refusals[] = {
        {"无此编号", "新1", 1, 0, "在指定范围内未找到待移动记录，      \r请确定指定的记录编号没有错误！"},
        {"Co.-I-R1-N1-(2003)001", "新1", 1, -1, "请选择记录移动到的一级分类和二级分类！"},
        {"Co.-I-R1-N1-(2003)001", "Co.-I-R2-N2b-(2004)004", 1, 1,
         "编号 Co.-I-R2-N2b-(2004)004 已被其他记录使用，记录未移动！"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.message);
        w->txtFromNo->setText(QString::fromUtf8(r.from));
        w->cobFirstType->setCurrentIndex(r.first);
        w->cobFirstType->activated(r.first);
        // The second list's activated is not emitted here, so no automatic number replaces the
        // typed one.
        w->cobSecondType->setCurrentIndex(r.second);
        w->txtToNo->setText(QString::fromUtf8(r.to));
        w->cmdOK->click();
        EXPECT_EQ(dialogs.lastText(), QString::fromUtf8(r.message));
        EXPECT_EQ(rows(QStringLiteral("infile")).value(0).value(QStringLiteral("inceptno")).toString(),
                  QStringLiteral("Co.-I-R1-N1-(2003)001"));
        // Each refusal leaves the record's number unchanged and clears the target number.
        EXPECT_TRUE(w->txtToNo->text().isEmpty());
    }
    w->txtFromNo->setText(QStringLiteral("Co.-I-R1-N1-(2003)001"));
    choose(w, 1, 0);
    w->txtToNo->setText(QStringLiteral("手编-1"));
    w->cmdOK->click();
    EXPECT_EQ(rows(QStringLiteral("infile")).value(0).value(QStringLiteral("inceptno")).toString(), QStringLiteral("手编-1"));
}

TEST_F(MoveTest, AutomaticNumberNeedsASourceNumberAndAKind)
{
    auto* w = open<frmMoveTo>(QStringLiteral("frmMoveTo"));
    w->cobFirstType->addItem(QStringLiteral("x"));
    w->cobSecondType->addItem(QStringLiteral("y"));
    w->txtFromNo->setText(QStringLiteral("1"));
    // The lists were filled by hand and no kind was chosen through optSort. While a source number
    // is present, the missing kind is what gets reported.
    choose(w, 0, 0);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("未选择类别，无法获得自动编号！"));
    w->txtFromNo->clear();
    // With the source number empty, activating the second list asks for that number instead.
    w->cobSecondType->activated(0);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("请指定拟移动记录的编号！"));
}

TEST_F(MoveTest, ARefusedUpdateIsReportedAndChangesNothing)
{
    // This trigger aborts any UPDATE on infile, so the database itself refuses the move. Only the
    // fixed prefix of the message is compared, not the database's error text.
    ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("CREATE TRIGGER no_move BEFORE UPDATE ON infile "
                                                        "BEGIN SELECT RAISE(ABORT, 'locked'); END")));
    frmMoveTo* w = openOn(0, QStringLiteral("Co.-I-R1-N1-(2003)001"));
    choose(w, 1, 0);
    w->cmdOK->click();
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("移动记录失败，记录未改变。"))) << dialogs.lastText().toStdString();
    EXPECT_EQ(rows(QStringLiteral("infile")).value(0).value(QStringLiteral("inceptno")).toString(),
              QStringLiteral("Co.-I-R1-N1-(2003)001"));
}

// Another program's lock, its open read or a failing disk: the automatic number and the move wait
// at most once each and say the true cause in the program's words; a failed read is never taken
// for a free number or a missing record. Nothing moves, and the choices stay for another try.
TEST_F(MoveTest, ARefusedMoveSaysWhyWaitingOnceAndKeepsTheRecordAndTheChoices)
{
    using Fault = RefusingDatabase::Fault;
    const QString from = QStringLiteral("Co.-I-R1-N1-(2003)001");
    for (const Fault fault : RefusingDatabase::kFaults) {
        SCOPED_TRACE(RefusingDatabase::name(fault));
        frmMoveTo* w = openOn(0, from);
        if (fault == Fault::Locked) {
            // Only the exclusive lock keeps the class's numbers from being read.
            w->txtToNo->setText(QStringLiteral("旧的提议"));
            dialogs.clear();
            {
                RefusingDatabase refusing(fault, dbPath());
                ASSERT_TRUE(refusing.active());
                choose(w, 1, 1);
                EXPECT_LE(HeldDatabase::waits(), 1);
            }
            ASSERT_EQ(dialogs.shown.size(), 1);
            EXPECT_EQ(dialogs.lastText(),
                      RefusingDatabase::expectedText(fault, dbPath(), QStringLiteral("未能获得自动编号")));
            EXPECT_TRUE(w->txtToNo->text().isEmpty());
        }
        // Once the fault is gone, choosing again offers 005, so the earlier refusal changed
        // nothing in the class's numbers.
        choose(w, 1, 1);
        ASSERT_EQ(w->txtToNo->text(), QStringLiteral("Co.-I-R2-N2b-(2004)005"));
        dialogs.clear();
        {
            RefusingDatabase refusing(fault, dbPath());
            ASSERT_TRUE(refusing.active());
            w->cmdOK->click();
            EXPECT_LE(HeldDatabase::waits(), 1);
        }
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.lastText(), RefusingDatabase::expectedText(fault, dbPath(), QStringLiteral("记录未移动")));
        // Both records keep their numbers, in rowid order.
        EXPECT_EQ(column(QStringLiteral("infile"), "inceptno"),
                  (QStringList{from, QStringLiteral("Co.-I-R2-N2b-(2004)004")}));
        EXPECT_EQ(w->txtFromNo->text(), from);
        // The choices and both numbers survive the refusal, so OK can simply be pressed again.
        EXPECT_EQ(w->txtToNo->text(), QStringLiteral("Co.-I-R2-N2b-(2004)005"));
        EXPECT_EQ(w->cobSecondType->currentIndex(), 1);
        Windows::unload(QStringLiteral("frmMoveTo"));
    }
}

// A record moved in keeps its earlier year, so it is not among the class's leaves of this year:
// the next move into the class must still step past its number.
TEST_F(MoveTest, EachEarlierYearRecordMovedIntoAClassGetsAFreeNumber)
{
    insertRows(QStringLiteral("infile"),
               {in(QStringLiteral("旧文二"), QStringLiteral("Co.-I-R1-N1-(2003)002"), QStringLiteral("2003"))});
    frmMoveTo* w = openOn(0, QString());
    // Both 2003 records move into Node2a. The first gets (2004)001, and the second must get 002
    // even though the first keeps its year 2003.
    for (const char* from : {"Co.-I-R1-N1-(2003)001", "Co.-I-R1-N1-(2003)002"}) {
        SCOPED_TRACE(from);
        w->txtFromNo->setText(QString::fromLatin1(from));
        choose(w, 1, 0);
        const QString offered = w->txtToNo->text();
        w->cmdOK->click();
        EXPECT_EQ(dialogs.lastText(), QStringLiteral("记录 ") + QString::fromLatin1(from) +
                                          QStringLiteral(" 已被成功移动到 ") + offered + QStringLiteral("。"));
    }
    // Row order is insertion order, so the second moved record comes last.
    EXPECT_EQ(column(QStringLiteral("infile"), "inceptno"),
              (QStringList{QStringLiteral("Co.-I-R2-N2a-(2004)001"), QStringLiteral("Co.-I-R2-N2b-(2004)004"),
                           QStringLiteral("Co.-I-R2-N2a-(2004)002")}));
}

TEST_F(MoveTest, AnOpenRegisterWindowsTreeFollowsTheMovedRecordAndKeepsTheTyping)
{
    auto* infile = open<frmInfile>(QStringLiteral("frmInfile"));
    typeInto(infile->txtInput[5], QStringLiteral("typing"));
    // A leaf's label is the record's name followed by its number in 【】.
    ASSERT_NE(RecordWindowTesting::findLeaf(infile, QStringLiteral("已在【Co.-I-R2-N2b-(2004)004】")), nullptr);
    frmMoveTo* w = openOn(0, QStringLiteral("Co.-I-R2-N2b-(2004)004"));
    choose(w, 1, 0);
    w->cmdOK->click();
    ASSERT_EQ(w->txtToNo->text(), QString());
    EXPECT_EQ(RecordWindowTesting::findLeaf(infile, QStringLiteral("已在【Co.-I-R2-N2b-(2004)004】")), nullptr);
    QTreeWidgetItem* moved = RecordWindowTesting::findLeaf(infile, QStringLiteral("已在【Co.-I-R2-N2a-(2004)001】"));
    ASSERT_NE(moved, nullptr);
    // The moved leaf now hangs under the class node for (1,0) and 2004, and the old leaf is gone.
    EXPECT_EQ(NodeKey(moved->parent()), ClassNodeKey(1, 0, QStringLiteral("2004")));
    EXPECT_EQ(infile->txtInput[5]->text(), QStringLiteral("typing"));
    // The typing and status pane 2 are unchanged, so the tree was updated without reloading the
    // window's edit state.
    EXPECT_EQ(GetStatusText(2), QStringLiteral("编辑新记录"));
}
