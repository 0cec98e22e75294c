// Saving a record: refusals, the stored row, the leaf and count, the label question.
#include "IncomingFixture.h"

#include "support/FailingDisk.h"
#include "support/OrdinaryUser.h"
#include "support/SmallDisk.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QTest>

#include <optional>
#include <string>

using namespace modGeneral;

class SaveTest : public IncomingFixture
{
};

// Each case below is saved as a new record in the same window, so the cases run one after another
// against a growing table.
TEST_F(SaveTest, EmptyRequiredFieldsAreRefusedAndNothingIsStored)
{
    frmInfile* w = open();
    // A case names a field index, the text that field gets after all required fields are filled,
    // and whether saving must be refused.
    struct Case {
        int field;
        QString text;
        bool refused;
    };
    // Only the case's own field differs from a complete record, so that field alone decides the
    // outcome. Fields 0 to 5 and 7 refuse an empty value. Blanks alone count as empty in fields 0
    // and 5. In field 7 a single blank is kept as content, and field 6 may stay empty.
    const Case cases[] = {
        {0, QString(), true},  {1, QString(), true}, {2, QString(), true}, {3, QString(), true},
        {4, QString(), true},  {5, QString(), true}, {7, QString(), true},
        {0, QStringLiteral("   "), true},   // a key of blanks would be stored empty
        {5, QStringLiteral("  "), true},
        {7, QStringLiteral(" "), false},    // a single blank is content in a plain field
        {6, QString(), false},              // subject words are optional
    };
    for (const Case& c : cases) {
        // Clearing the recorded dialogs makes lastText and shown.last belong to this save alone.
        // The default No answers the label question that follows each save that does store.
        dialogs.clear();
        dialogs.setDefaultAnswer(Dialogs::Answer::No);
        // 新增 starts a fresh new record, so no case inherits the previous case's text or stored
        // state.
        w->cmdAdd_Click();
        // The name gets the field index and the case text appended, for example 文件7 plus a blank,
        // so the stored rows of different cases have different names.
        fillRequired(w, QStringLiteral("文件%1").arg(c.field) + c.text);
        field(w, c.field)->setText(c.text);
        // The count is taken per case because the accepted cases add rows, so a refusal is checked
        // against the running total rather than against zero.
        const int before = count(QStringLiteral("infile"));
        w->cmdSave_Click();
        if (c.refused) {
            EXPECT_EQ(dialogs.lastText(), QStringLiteral("保存错误：缺少关键信息，无记录保存！      ")) << c.field;
            EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("保存"));
            EXPECT_EQ(count(QStringLiteral("infile")), before) << c.field;
        } else {
            EXPECT_EQ(count(QStringLiteral("infile")), before + 1) << c.field;
        }
    }
}

// Field 3 holds the issue date, as the stored-row test below shows.
TEST_F(SaveTest, DatesThatAreNoDatesStoreNothing)
{
    frmInfile* w = open();
    fillRequired(w);
    field(w, 3)->setText(QStringLiteral("昨天"));
    w->cmdSave_Click();
    // The refusal text has its two parts joined by \r and ends with padding blanks, and both are
    // part of the comparison.
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("错误：\r日期格式无效，记录不能保存！      "));
    EXPECT_EQ(count(QStringLiteral("infile")), 0);
    // A refused date leaves the form as typed and the status on 编辑新记录, so the clerk can correct
    // the field and save again.
    EXPECT_EQ(field(w, 5)->text(), QStringLiteral("会议通知")) << "the fields stay for correction";
    EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
}

TEST_F(SaveTest, NewRecordIsStoredTrimmedWithItsLeafAndCount)
{
    // No declines the label question that follows this successful save.
    dialogs.setDefaultAnswer(Dialogs::Answer::No);
    frmInfile* w = open();
    // The name is given with blanks on both sides and is stored trimmed: "  会议通知 " becomes 会议通知.
    fillRequired(w, QStringLiteral("  会议通知 "));
    field(w, 2)->setText(QStringLiteral(" 上级单位 "));
    // A time without seconds is stored with ":00" added, and the date-only issue date in field 3
    // is stored at midnight, as the checks on inceptdate and issuedate show.
    field(w, 1)->setText(QStringLiteral("2004-05-07 08:15"));
    field(w, 3)->setText(QStringLiteral("2004-05-01"));
    // The brief is stored with its newline intact.
    w->rtbBrief->setPlainText(QStringLiteral("第一行\n第二行"));
    w->cobSecretLevel->setEditText(QStringLiteral("内部"));
    w->cmdSave_Click();

    const auto stored = rows(QStringLiteral("infile"));
    ASSERT_EQ(stored.size(), 1);
    const QVariantMap& r = stored.first();
    EXPECT_EQ(r.value("filename").toString(), QStringLiteral("会议通知"));
    EXPECT_EQ(r.value("issuedepart").toString(), QStringLiteral("上级单位"));
    // The number proposed in field 0 when the window opened is the one stored.
    EXPECT_EQ(r.value("inceptno").toString(), QStringLiteral("Co.-I-R1-N1-(2004)001"));
    EXPECT_EQ(r.value("inceptdate").toString(), QStringLiteral("2004-05-07 08:15:00"));
    EXPECT_EQ(r.value("issuedate").toString(), QStringLiteral("2004-05-01 00:00:00"));
    // localyear comes from the incept date: 2004-05-07 gives 2004.
    EXPECT_EQ(r.value("localyear").toString(), QStringLiteral("2004"));
    // Both indexes are 0, with the texts Root1 and Node1 of the first type and first class in the
    // tree.
    EXPECT_EQ(r.value("firsttypeindex").toInt(), 0);
    EXPECT_EQ(r.value("secondtypeindex").toInt(), 0);
    EXPECT_EQ(r.value("filetype").toString(), QStringLiteral("Root1"));
    EXPECT_EQ(r.value("fileclass").toString(), QStringLiteral("Node1"));
    EXPECT_EQ(r.value("secretlevel").toString(), QStringLiteral("内部"));
    // The urgency combo is left untouched, and 普通 is what gets stored.
    EXPECT_EQ(r.value("urgentlevel").toString(), QStringLiteral("普通"));
    EXPECT_EQ(r.value("brief").toString(), QStringLiteral("第一行\n第二行"));
    EXPECT_EQ(r.value("share").toString(), QStringLiteral("1"));

    // The leaf under its class node, the count, the question, then the next record.
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("是否打印文件处理标签？      "));
    // The count in Frame4's title follows the save at once.
    EXPECT_EQ(w->Frame4->title(), QStringLiteral("收文记录总数 1 条"));
    // The tree runs year, then type, then class, then leaves, and the new leaf sits under the
    // first class of the first type of the first year.
    QTreeWidgetItem* cls = w->TreeView1->topLevelItem(0)->child(0)->child(0);
    ASSERT_EQ(cls->childCount(), 1);
    EXPECT_EQ(cls->child(0)->text(0), QStringLiteral("会议通知【Co.-I-R1-N1-(2004)001】"));
    // After the save the window holds a new record whose number has gone up by one, from 001 to
    // 002.
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("Co.-I-R1-N1-(2004)002"));
    EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
    // Field 2 keeps its untrimmed text, so what carries over is the on-screen value, not the
    // trimmed stored one.
    EXPECT_EQ(field(w, 2)->text(), QStringLiteral(" 上级单位 ")) << "the sending unit carries over";
}

TEST_F(SaveTest, WithoutTheLabelSettingNoQuestionIsAsked)
{
    // An empty value for Report/AlwaysPrintLabel turns the label question off entirely, so a plain
    // save shows no dialog at all.
    WriteIni(QStringLiteral("Report"), QStringLiteral("AlwaysPrintLabel"), QString());
    frmInfile* w = open();
    fillRequired(w);
    w->cmdSave_Click();
    EXPECT_EQ(count(QStringLiteral("infile")), 1);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(SaveTest, LeafOfAnotherYearGoesUnderItsOwnYear)
{
    // Phase "2003,2004" gives the tree one node for each year. A leaf then goes under the year of
    // its incept date, not the current year.
    WriteIni(QStringLiteral("Load"), QStringLiteral("Phase"), QStringLiteral("2003,2004"));
    frmInfile* w = open();
    fillRequired(w);
    field(w, 1)->setText(QStringLiteral("2003-12-30"));
    field(w, 3)->setText(QStringLiteral("2003-12-29"));
    w->cmdSave_Click();
    ASSERT_EQ(count(QStringLiteral("infile")), 1);
    EXPECT_EQ(rows(QStringLiteral("infile")).first().value("localyear").toString(), QStringLiteral("2003"));
    // Year nodes are found by the key "Y" followed by the year.
    QTreeWidgetItem* y2003 = w->nodeByKey(QStringLiteral("Y2003"));
    QTreeWidgetItem* y2004 = w->nodeByKey(QStringLiteral("Y2004"));
    ASSERT_TRUE(y2003 && y2004);
    // The first class of the first type under each year is checked: 2003 has the leaf and 2004 has
    // none.
    EXPECT_EQ(y2003->child(0)->child(0)->childCount(), 1);
    EXPECT_EQ(y2004->child(0)->child(0)->childCount(), 0);
}

TEST_F(SaveTest, TakenNumberIsRefusedWithItsMessageOnly)
{
    // record() stores number Co.-I-R1-N1-(2004)001, the same number the window proposes first.
    insertRows(QStringLiteral("infile"), {record()});
    frmInfile* w = open();
    fillRequired(w);
    // The trailing blank is trimmed before the check, so the typed number still collides with the
    // stored 001.
    field(w, 0)->setText(QStringLiteral("Co.-I-R1-N1-(2004)001 "));
    w->cmdSave_Click();
    // Exactly one dialog appears. The refusal shows its own message, and no label question follows
    // it.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("编号验证错误：\r该编号已被占用，请检查最大编号！"));
    EXPECT_EQ(count(QStringLiteral("infile")), 1);
    // Count and fields are unchanged, so the clerk can pick another number and save again.
    EXPECT_EQ(w->Frame4->title(), QStringLiteral("收文记录总数 1 条"));
    EXPECT_EQ(field(w, 5)->text(), QStringLiteral("会议通知"));
}

TEST_F(SaveTest, StoredRecordWhoseLabelCannotBeWrittenIsReportedAsStored)
{
    frmInfile* w = open();
    fillRequired(w);
    // The trigger aborts every insert into labelofinfile, so the record row goes in while its
    // label copy fails.
    ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON labelofinfile "
                                                        "BEGIN SELECT RAISE(ABORT, '标签表只读'); END")));
    // Yes answers the label question, which makes the save attempt the label write.
    dialogs.answerNext(Dialogs::Answer::Yes);
    w->cmdSave_Click();
    EXPECT_EQ(count(QStringLiteral("infile")), 1);
    // Only the program's opening text is fixed, so startsWith is used. The message goes on with
    // the database's refusal.
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("记录已保存，但无法写入打印标签表，未打印。\r数据库拒绝了这次操作")))
        << dialogs.lastText().toStdString();
    // The label report window is not opened after the label write fails.
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("rptInceptDispose_1")));
}

TEST_F(SaveTest, HiddenStartNumberMovesTheSerialOn)
{
    frmInfile* w = open();
    // Return in the start-number box moves the serial to follow the typed value: 10 gives 011.
    w->txtNoStart->setText(QStringLiteral("10"));
    QTest::keyClick(w->txtNoStart, Qt::Key_Return);
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("Co.-I-R1-N1-(2004)011"));
    // A numeral that is not made of digits is refused with a message.
    w->txtNoStart->setText(QStringLiteral("十"));
    QTest::keyClick(w->txtNoStart, Qt::Key_Return);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("无效字符，必须输入数字！      "));
}

TEST_F(SaveTest, NumberStoredInAnotherYearIsNeverProposedAgain)
{
    WriteIni(QStringLiteral("Load"), QStringLiteral("Phase"), QStringLiteral("2003,2004"));
    frmInfile* w = open();
    // Before any save, the current year's first proposal is 001.
    ASSERT_EQ(field(w, 0)->text(), QStringLiteral("Co.-I-R1-N1-(2004)001"));
    fillRequired(w);
    // This record is stored under 2003 even though its number carries (2004).
    field(w, 1)->setText(QStringLiteral("2003-12-30"));
    field(w, 3)->setText(QStringLiteral("2003-12-29"));
    w->cmdSave_Click();
    ASSERT_EQ(count(QStringLiteral("infile")), 1);
    // The class of the current year has no leaf, yet its next number is the one after the stored.
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("Co.-I-R1-N1-(2004)002"));
    // The second record takes the proposed 002 under the current year. It must raise no collision,
    // and the next proposal becomes 003.
    fillRequired(w, QStringLiteral("第二份通知"));
    w->cmdSave_Click();
    // sawText looks through every dialog shown, not only the last.
    EXPECT_FALSE(dialogs.sawText(QStringLiteral("编号验证错误")));
    EXPECT_EQ(count(QStringLiteral("infile")), 2);
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("Co.-I-R1-N1-(2004)003"));
}

TEST_F(SaveTest, ValuesLongerThanTheirColumnsAreRefused)
{
    struct Case {
        // The member pointer lets one loop drive both combos.
        QComboBox* frmInfile::*combo;
        const char* column;
        const char* message;
    };
    // Each case pairs a combo with its column and with the refusal that names the 20-character
    // limit.
    const Case cases[] = {
        {&frmInfile::cobSecretLevel, "secretlevel", "错误 -1：密级的内容超过了 20 个字符\r无法保存记录！"},
        {&frmInfile::cobUrgentLevel, "urgentlevel", "错误 -1：加急的内容超过了 20 个字符\r无法保存记录！"},
    };
    frmInfile* w = open();
    for (const Case& c : cases) {
        dialogs.clear();
        // The fields are filled again each round because the accepted save further down resets the
        // form.
        fillRequired(w);
        (w->*c.combo)->setEditText(QString(21, u'级'));
        w->cmdSave_Click();
        EXPECT_EQ(dialogs.lastText(), QString::fromUtf8(c.message));
        EXPECT_EQ(count(QStringLiteral("infile")), 0) << c.column;
        EXPECT_EQ(field(w, 5)->text(), QStringLiteral("会议通知")) << "the fields stay for a correction";
        (w->*c.combo)->setEditText(QString(20, u'级'));
        w->cmdSave_Click();
        ASSERT_EQ(count(QStringLiteral("infile")), 1) << c.column;
        EXPECT_EQ(rows(QStringLiteral("infile")).first().value(c.column).toString(), QString(20, u'级'));
        // Emptying the table lets the next case expect a count of 0 again.
        ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("DELETE FROM infile")));
    }
}

// A disk that is full, read-only, not to be written by this user or failing: the record is not
// stored, and the clerk is told the folder and the cause in the program's words, never SQLite's.
// The three registers share the save's failure path.
TEST_F(SaveTest, ARecordTheDiskRefusesIsNotStoredAndTheClerkIsToldWhereAndWhy)
{
    // lead is the shared middle of every message: the record was not stored and the database is
    // unchanged.
    const QString lead = QStringLiteral("，记录未保存，数据库保持不变。\r");
    // Each case carries a trace label and the expected text, whose %1 is later filled with the
    // user folder.
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"full disk", QStringLiteral("存放“%1”的磁盘已满") + lead + QStringLiteral("请腾出磁盘空间后再试。")},
        {"read-only disk",
         QStringLiteral("“%1”在只读的磁盘上") + lead + QStringLiteral("请换一个可以写入的位置后再试。")},
        {"permission denied",
         QStringLiteral("没有写入“%1”的权限") + lead + QStringLiteral("请检查该文件夹及其中文件的权限后再试。")},
        {"disk error", QStringLiteral("读写“%1”时磁盘出错") + lead + QStringLiteral("请检查该磁盘后再试。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string what = c.what;
        // The connection is closed before the case changes what lies under the user folder, then
        // reopened, so the database is opened on the disk this case prepares.
        CloseDbConnection();
        for (const char* folder : {"Backup", "rf", "Template"})  // as a start before this one left them
            QDir(userFolder()).mkdir(QLatin1String(folder));
        // A small file system is mounted over the user folder only for the full and read-only
        // cases.
        std::optional<SmallDisk> disk;
        if (what == "full disk" || what == "read-only disk") {
            disk.emplace(userFolder());
            if (!disk->mounted())
                GTEST_SKIP() << "no right to mount a small file system here";
            if (what == "read-only disk") {
                // The disk is made read-only before the database opens on it.
                ASSERT_TRUE(disk->makeReadOnly());
            }
        }
        // install runs before the database opens, while the FailingDisk object itself exists only
        // in the inner block around the save.
        if (what == "disk error")
            FailingDisk::install();
        OpenDatabase();
        dialogs.clear();
        dialogs.setDefaultAnswer(Dialogs::Answer::No);
        frmInfile* w = open();
        fillRequired(w);
        {
            // The optionals are destroyed when the block ends, which ends their conditions before
            // the checks, the unload and the next case.
            std::optional<OrdinaryUser> user;
            std::optional<FailingDisk> failing;
            if (what == "full disk") {
                // The disk is filled only after the window has opened and the fields are filled,
                // so only the save meets a full disk.
                ASSERT_TRUE(disk->fill());
            }
            if (what == "permission denied") {
                user.emplace(home());
                // Mode 0500 takes away write permission on the user folder. Mode 0700 gives it
                // back right after the save, before cleanup needs to write there.
                ASSERT_TRUE(OrdinaryUser::setMode(userFolder(), 0500));
            }
            if (what == "disk error")
                failing.emplace();
            w->cmdSave_Click();
            if (user)
                OrdinaryUser::setMode(userFolder(), 0700);
        }
        // %1 becomes the user folder, so the message names the folder where the database lies.
        EXPECT_EQ(dialogs.lastText(), c.text.arg(userFolder()));
        EXPECT_EQ(count(QStringLiteral("infile")), 0);
        EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
        // Unloading the window and closing the connection let the next case start from a fresh
        // open on its own disk.
        Windows::unload(QStringLiteral("frmInfile"));
        CloseDbConnection();
    }
}
