// The configuration repair window: its lists rebuilt from the stored records, the order check,
// the saves, the close with the digit count, and its password guard.
#include "OptionsFixture.h"

#include "config/RepairLists.h"
#include "config/frmRepair.h"
#include "core/modGeneral.h"
#include "platform/Profile.h"
#include "shell/frmCheckPass.h"
#include "shell/frmMain.h"
#include "support/OrdinaryUser.h"
#include "support/RenameFault.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>

using namespace modGeneral;

namespace {

// Builds each list from its rows with AddRow, in the order given, then asks JoinOrderedListItems
// for the first position whose leading number does not match. Example: rows (0,甲) and (3,丁) give
// 0甲, 1未知, 3丁; only one filler is added, so position 2 holds 3 and 2 is reported. Two rows with
// index 0 give 0甲, 0甲 and report 1. A row with index -1 adds nothing. -1 means every item is in
// its place.
TEST(RepairListsRule, GapsOrderAndNames)
{
    // Each row is an index and a name, passed to AddRow one after another, so the order of rows
    // matters (the last case adds index 1 before index 0).
    const struct {
        QList<QPair<int, const char*>> rows;
        // The list AddRow is expected to leave, leading numbers included.
        QStringList items;
        // The position JoinOrderedListItems is expected to report, or -1 when all items are in
        // order.
        int outOfOrder;
    } cases[] = {
        {{{0, "甲"}, {2, "乙"}}, {"0甲", "1未知", "2乙"}, -1},
        {{{0, "甲"}, {3, "丁"}}, {"0甲", "1未知", "3丁"}, 2},
        {{{0, "甲"}, {0, "甲"}}, {"0甲", "0甲"}, 1},          // one name stored in two years
        {{{-1, "无"}, {0, "甲"}}, {"0甲"}, -1},               // no class chosen: passed over
        {{{1, "乙"}, {0, "甲"}}, {"0甲", "0未知", "1乙"}, 1},
    };
    for (const auto& c : cases) {
        QStringList items;
        for (const auto& r : c.rows)
            RepairLists::AddRow(items, r.first, QString::fromUtf8(r.second));
        EXPECT_EQ(items, c.items);
        // Set to -2, a value the call never expects to return, so the check proves the call wrote
        // it.
        int outOfOrder = -2;
        RepairLists::JoinOrderedListItems(items, &outOfOrder);
        // On failure the built list is printed with | between items, to show which row went wrong.
        EXPECT_EQ(outOfOrder, c.outOfOrder) << items.join(u'|').toStdString();
    }
    // Without the out-pointer the call only joins: leading numbers are dropped and names joined
    // with commas, fillers included.
    EXPECT_EQ(RepairLists::JoinOrderedListItems({"0甲", "1未知", "2乙"}), QStringLiteral("甲,未知,乙"));
    // Items numbered 0 to 119, so leading numbers of one, two and three digits are all read as
    // positions; none is reported out of order and all 120 names survive the join.
    QStringList many;
    for (int p = 0; p < 120; ++p)
        many << QString::number(p) + u'n';
    int outOfOrder = -2;
    EXPECT_EQ(RepairLists::JoinOrderedListItems(many, &outOfOrder).split(u',').size(), 120);
    EXPECT_EQ(outOfOrder, -1);
}

// Repair window tests on the options fixture, with helpers that read lists, read kd.ini and add
// incoming records.
class RepairTest : public OptionsFixture
{
protected:
    void SetUp() override
    {
        OptionsFixture::SetUp();
        // Stores the encoded password "secret" under the Default user's Modify key before each
        // test, so every test starts from the same stored password.
        WriteUserInfo(QStringLiteral("Default"), QStringLiteral("Modify"), EncodePassword(QStringLiteral("secret")));
    }
    // The texts of a list's rows, top to bottom, for comparing a whole list at once.
    static QStringList items(QListWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    QString stored(const char* section, const char* key)
    {
        // A key missing from kd.ini reads as "<absent>", so a missing key is told apart from an
        // empty value.
        return IniDocument::load(kdIni()).value(QLatin1String(section), QLatin1String(key)).value_or(QStringLiteral("<absent>"));
    }
    QString chunked(const char* section, const char* key)
    {
        // Reads a value through ChunkedValueOf, the form the saved lists are checked in.
        return ChunkedValueOf(IniDocument::load(kdIni()), QLatin1String(section), QLatin1String(key));
    }
    // Adds one infile row: type name at first-level index t, class name at second-level index c,
    // year 2004 unless given, and a fixed inceptno that the window's label shows.
    void incoming(const char* type, int t, const char* cls, int c, const char* year = "2004")
    {
        insertRows(QStringLiteral("infile"), {{{"filetype", QString::fromUtf8(type)}, {"firsttypeindex", t},
                                               {"fileclass", QString::fromUtf8(cls)}, {"secondtypeindex", c},
                                               {"localyear", QLatin1String(year)}, {"inceptno", "Co.-I-(2004)0001"}}});
    }
};

TEST_F(RepairTest, OpensOnlyAfterThePasswordAndWritesNothingBefore)
{
    incoming("甲", 0, "a", 0);
    const QByteArray before = iniBytes();
    // The menu command opens the password window first; the repair window must not exist yet.
    main->M_Tool_RepairIni_Click();
    EXPECT_EQ(Windows::find(QStringLiteral("frmRepair")), nullptr);
    auto* pass = Windows::find<frmCheckPass>(QStringLiteral("frmCheckPass"));
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->lblCaption->text(), QStringLiteral(" 修复配置文件首先必须通过权限检查 "));
    // Three wrong entries, each submitted with Return: the repair window stays closed and kd.ini
    // is untouched.
    for (int i = 0; i < 3; ++i) {
        pass->txtPass->setText(QStringLiteral("wrong"));
        QTest::keyClick(pass->txtPass, Qt::Key_Return);
    }
    EXPECT_EQ(Windows::find(QStringLiteral("frmRepair")), nullptr);
    EXPECT_EQ(iniBytes(), before);
    frmRepair* w = openRepair();
    ASSERT_NE(w, nullptr);
    // The label shows the stored record's inceptno, so the window read the database when it
    // opened.
    EXPECT_EQ(w->lblNO->text(), QStringLiteral("Co.-I-(2004)0001"));
    // Opening the repair window alone writes nothing to kd.ini.
    EXPECT_EQ(iniBytes(), before);
}

TEST_F(RepairTest, RebuildsTheTypesWithGapsAndWritesTheirCountsAndTheStamp)
{
    incoming("甲", 0, "a", 0);
    // Types at indexes 0 and 2 only, so index 1 must appear as the filler item 1未知.
    incoming("丙", 2, "c", 0);
    frmRepair* w = openRepair();
    ASSERT_NE(w, nullptr);
    w->optSort[0]->setChecked(true);
    EXPECT_EQ(items(w->List1), (QStringList{"0甲", "1未知", "2丙"}));
    // Refresh needs the first level saved first; here it is refused with a message.
    w->cmdRefresh_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("请首先保存一级分类名！"));
    w->cmdSaveFirstType_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("收文一级类名已保存！"));
    // The saved names drop their leading numbers and keep the filler, so the count below is 3, not
    // 2.
    EXPECT_EQ(chunked("FileType", "InceptType"), QStringLiteral("甲,未知,丙"));
    EXPECT_EQ(stored("FileType", "InceptTypeCount"), QStringLiteral("3"));
    // The stamp read by userSN is expected to become 31 after the save.
    EXPECT_EQ(userSN(), QStringLiteral("31"));
}

// kd.ini's rename fails: the types were not saved, and the message says where and why.
TEST_F(RepairTest, AFailedSaveOfTheTypesSaysTheyWereNotSavedWhereAndWhy)
{
    incoming("甲", 0, "a", 0);
    incoming("丙", 2, "c", 0);
    frmRepair* w = openRepair();
    ASSERT_NE(w, nullptr);
    w->optSort[0]->setChecked(true);
    const QByteArray before = iniBytes();
    {
        RenameFault fault({2});  // after the journal's, kd.ini's
        w->cmdSaveFirstType_Click();
        // Checks that the failing second rename really was kd.ini's, so the test hits the file it
        // means to.
        ASSERT_EQ(fault.targets().value(1), QStringLiteral("kd.ini"));
    }
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("读写“%1”时磁盘出错，一级类名未保存，原配置文件保持不变。\r"
                                                 "请检查该磁盘后再试。")
                                      .arg(kdIni()));
    EXPECT_EQ(iniBytes(), before);
    // A save that failed does not count as saved: refresh is still refused.
    w->cmdRefresh_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("请首先保存一级分类名！"));
}

// 重建 writes the second level into the settings file: when kd.ini cannot be renamed into place
// the clerk is told where and why, the list stays to be built again, and nothing was written.
// So does the close, whose digit count cannot be stored: the window stays open.
TEST_F(RepairTest, AFailedBuildOrCloseSaysWhatWasNotSavedWhereAndWhy)
{
    // Drawings are enabled so that the drawing kind, optSort[2], has records to list.
    DrawingEnabled = true;
    incoming("甲", 0, "a", 0);
    insertRows(QStringLiteral("drawing"), {{{"drawinglocation", "J01"}, {"firsttypeindex", 0},
                                            {"specialist", "结构"}, {"secondtypeindex", 0}, {"localyear", "2004"}}});
    frmRepair* w = openRepair();
    ASSERT_NE(w, nullptr);
    const QString diskError = QStringLiteral("读写“%1”时磁盘出错，").arg(kdIni());
    const struct {
        const char* what;
        // Index into optSort for the kind of records the case lists.
        int kind;
    } cases[] = {{"incoming classes", 0}, {"drawing specialists", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w->optSort[c.kind]->setChecked(true);
        // Incoming classes fill List2 only after the first level is saved, a type selected and
        // refresh pressed; for drawings the test needs none of these steps, as the assertion below
        // checks.
        if (c.kind != 2) {
            w->cmdSaveFirstType_Click();
            w->List1->setCurrentRow(0);
            w->cmdRefresh_Click();
        }
        ASSERT_GT(w->List2->count(), 0);
        const QByteArray before = iniBytes();
        dialogs.clear();
        {
            // The second rename fails, so the build cannot put kd.ini in place.
            RenameFault fault({2});  // after the journal's, kd.ini's
            w->cmdBuild_Click();
        }
        EXPECT_EQ(dialogs.lastText(),
                  diskError + QStringLiteral("二级类名未保存，原配置文件保持不变。\r请检查该磁盘后再试。"));
        EXPECT_EQ(iniBytes(), before);
        // List2 keeps its rows and ClassListBuilt stays false, so the build can simply be tried
        // again.
        EXPECT_GT(w->List2->count(), 0);
        EXPECT_FALSE(w->ClassListBuilt);
    }
    w->txtNoCount->setText(QStringLiteral("4"));
    const QByteArray before = iniBytes();
    {
        // Here the first rename is made to fail, during the close that stores the digit count.
        RenameFault fault({1});
        w->cmdClose_Click();
    }
    EXPECT_EQ(dialogs.lastText(), diskError + QStringLiteral("编号位数未保存。\r请检查该磁盘后再试。"));
    EXPECT_EQ(iniBytes(), before);
    // The close did not go through: the window is still the one shown.
    EXPECT_EQ(Windows::find(QStringLiteral("frmRepair")), w);
}

// kd.ini that cannot be read when a list is saved is not an empty one: nothing is saved, and
// the clerk is told so instead of the file being rewritten with that one list.
TEST_F(RepairTest, ASettingsFileThatCannotBeReadIsNotRewrittenFromOneList)
{
    // Starts from known kd.ini contents, so the byte comparison below has a fixed reference.
    writeIni(knownIni());
    incoming("甲", 0, "a", 0);
    frmRepair* w = openRepair();
    ASSERT_NE(w, nullptr);
    w->optSort[0]->setChecked(true);
    w->cmdSaveFirstType_Click();
    w->List1->setCurrentRow(0);
    w->cmdRefresh_Click();
    // The build must be possible before the unreadable file is tried, or the second case would
    // test nothing.
    ASSERT_TRUE(w->cmdBuild->isEnabled());
    const QByteArray before = iniBytes();
    // The cause of the failed read, what was not saved, and that the file stays as it was.
    const QString unreadable =
        QStringLiteral("没有读取“%1”的权限，%2，原配置文件保持不变。\r请检查该文件夹及其中文件的权限后再试。");
    const struct {
        const char* what;
        std::function<void()> save;
        QString told;
    } saves[] = {
        {"the first level", [w] { w->cmdSaveFirstType_Click(); },
         unreadable.arg(kdIni(), QStringLiteral("一级类名未保存"))},
        {"the second level", [w] { w->cmdBuild_Click(); }, unreadable.arg(kdIni(), QStringLiteral("二级类名未保存"))},
    };
    for (const auto& c : saves) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        {
            OrdinaryUser user(home());
            // Mode 0200 leaves the file writable by its owner but not readable.
            ASSERT_TRUE(OrdinaryUser::setMode(kdIni(), 0200));  // written, not read
            c.save();
            // Readable again before the scope ends, so later reads of kd.ini work.
            OrdinaryUser::setMode(kdIni(), 0600);
        }
        EXPECT_EQ(dialogs.lastText(), c.told) << dialogs.lastText().toStdString();
        EXPECT_EQ(iniBytes(), before);
    }
    // The refused build is not recorded as built.
    EXPECT_FALSE(w->ClassListBuilt);
}

TEST_F(RepairTest, AListOutOfOrderIsRefusedUntilCorrected)
{
    incoming("甲", 0, "a", 0);
    // The same type and index in another year gives a second 0甲 item, which is out of order at
    // position 1.
    incoming("甲", 0, "a", 0, "2003");
    frmRepair* w = openRepair();
    w->optSort[0]->setChecked(true);
    EXPECT_EQ(items(w->List1), (QStringList{"0甲", "0甲"}));
    const QByteArray before = iniBytes();
    w->cmdSaveFirstType_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("请按列表项的前导数字进行顺序调整！"));
    EXPECT_EQ(iniBytes(), before);
    // A real mouse click on the centre of the second item selects it, so cmdRemove_Click removes
    // that one; then the save goes through with one name.
    QTest::mouseClick(w->List1->viewport(), Qt::LeftButton, {}, w->List1->visualItemRect(w->List1->item(1)).center());
    w->cmdRemove_Click();
    w->cmdSaveFirstType_Click();
    EXPECT_EQ(chunked("FileType", "InceptType"), QStringLiteral("甲"));
}

TEST_F(RepairTest, TheClassesGoUnderTheTypeTheirListWasFilledFor)
{
    incoming("甲", 0, "z0", 0);
    incoming("甲", 0, "a1", 1);
    incoming("乙", 1, "b0", 0);
    frmRepair* w = openRepair();
    w->optSort[0]->setChecked(true);
    w->cmdSaveFirstType_Click();
    w->List1->setCurrentRow(0);
    w->cmdRefresh_Click();
    // By position, whatever the names' order.
    EXPECT_EQ(items(w->List2), (QStringList{"0z0", "1a1"}));
    EXPECT_TRUE(w->cmdBuild->isEnabled());
    // Changing the selected type after the refresh does not move the build: the classes are
    // written under In-0, and In-1 stays empty.
    w->List1->setCurrentRow(1);  // another type selected after the refresh
    w->cmdBuild_Click();
    EXPECT_EQ(chunked("FileClass", "In-0"), QStringLiteral("z0,a1"));
    EXPECT_EQ(chunked("FileClass", "In-1"), QString());
    EXPECT_TRUE(w->ClassListBuilt);
}

TEST_F(RepairTest, CloseNeedsAWholeDigitCountAndAfterABuildHandsOverToTheSettings)
{
    incoming("甲", 0, "a", 0);
    frmRepair* w = openRepair();
    const struct {
        const char* text;
        const char* message;
    } refusals[] = {
        {"", "必须指定适用于所有记录的数字编号位数！ "},
        {"  ", "必须指定适用于所有记录的数字编号位数，请输入合适数字！  "},
        {"0", "必须指定适用于所有记录的数字编号位数，请输入合适数字！  "},
        {"-2", "必须指定适用于所有记录的数字编号位数，请输入合适数字！  "},
        {"2.5", "必须指定适用于所有记录的数字编号位数，请输入合适数字！  "},
    };
    for (const auto& r : refusals) {
        w->txtNoCount->setText(QString::fromUtf8(r.text));
        w->cmdClose_Click();
        EXPECT_EQ(dialogs.lastText(), QString::fromUtf8(r.message)) << r.text;
        EXPECT_EQ(Windows::find(QStringLiteral("frmRepair")), w);
    }
    w->optSort[0]->setChecked(true);
    w->cmdSaveFirstType_Click();
    w->List1->setCurrentRow(0);
    w->cmdRefresh_Click();
    w->cmdBuild_Click();
    // Surrounding blanks are accepted: the stored count is 4.
    w->txtNoCount->setText(QStringLiteral(" 4 "));
    w->cmdClose_Click();
    // Runs pending deferred deletes so the closed window is really gone before it is looked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(stored("No-Rule", "NoDigitsCount"), QStringLiteral("4"));
    // The message names the settings item by its place in the menu.
    const QString settingsItem = caption(main->m_sys) + QStringLiteral("－") + caption(main->M_Sys_Options);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("您必须通过 ") + settingsItem +
                                      QStringLiteral(" 菜单重新配置系统来设定  \r系统正常运行所必须的其他参数！"));
    // After a build the close hands over: the repair is marked done, the options operation is
    // pending and the password window is open again.
    EXPECT_TRUE(ConfigRepaired);
    EXPECT_EQ(PendingOperation, QStringLiteral("options"));
    EXPECT_NE(Windows::find(QStringLiteral("frmCheckPass")), nullptr);
    EXPECT_EQ(Windows::find(QStringLiteral("frmRepair")), nullptr);
}

TEST_F(RepairTest, ACloseWithoutABuildOnlyStoresTheCount)
{
    frmRepair* w = openRepair();
    w->txtNoCount->setText(QStringLiteral("5"));
    dialogs.clear();
    w->cmdClose_Click();
    // Without a build the close shows nothing, stores the count and asks for no password.
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(stored("No-Rule", "NoDigitsCount"), QStringLiteral("5"));
    EXPECT_FALSE(ConfigRepaired);
    EXPECT_EQ(Windows::find(QStringLiteral("frmCheckPass")), nullptr);
}

// 关 闭 closes the window without a digit count, checking and storing nothing; after a build it
// still opens the settings, where the repair is finished. A count typed in is the repair's last
// step (cmdClose_Click above).
TEST_F(RepairTest, TheCloseButtonClosesWithoutADigitCount)
{
    incoming("甲", 0, "a", 0);
    const QByteArray before = iniBytes();
    frmRepair* w = openRepair();
    ASSERT_NE(w, nullptr);
    dialogs.clear();
    // A real click on the button, not cmdClose_Click: this path closes without checking or storing
    // a count.
    QTest::mouseClick(w->cmdClose, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(Windows::find(QStringLiteral("frmRepair")), nullptr);
    EXPECT_EQ(iniBytes(), before);
    EXPECT_FALSE(ConfigRepaired);

    w = openRepair();
    ASSERT_NE(w, nullptr);
    w->optSort[0]->setChecked(true);
    w->cmdSaveFirstType_Click();
    w->List1->setCurrentRow(0);
    w->cmdRefresh_Click();
    w->cmdBuild_Click();
    ASSERT_TRUE(w->ClassListBuilt);
    // The count before the click, to show that the click after a build leaves it as it was.
    const QString digits = stored("No-Rule", "NoDigitsCount");
    dialogs.clear();
    QTest::mouseClick(w->cmdClose, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Exactly one message, the hand-over to the settings.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("您必须通过 ")));
    EXPECT_EQ(stored("No-Rule", "NoDigitsCount"), digits);
    EXPECT_TRUE(ConfigRepaired);
    EXPECT_NE(Windows::find(QStringLiteral("frmCheckPass")), nullptr);
    EXPECT_EQ(Windows::find(QStringLiteral("frmRepair")), nullptr);
}

TEST_F(RepairTest, EmptyTablesDisableTheSave)
{
    frmRepair* w = openRepair();
    // Drawings with no records leave the save disabled without a message; incoming records with
    // none show the message below.
    w->optSort[2]->setChecked(true);  // drawings: empty lists, no message
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_FALSE(w->cmdSaveFirstType->isEnabled());
    w->optSort[0]->setChecked(true);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("库中找不到记录，无法修复！\r请通过 ") + caption(main->M_Sys_Options) +
                                      QStringLiteral(" 功能配置系统！"));
    EXPECT_FALSE(w->cmdSaveFirstType->isEnabled());
}

}  // namespace

// The long title of the record-kind box is fitted into it; the choices inside keep the
// window's font size.
TEST_F(RepairTest, TheKindBoxShowsItsWholeTitleAndTheChoicesKeepTheirSize)
{
    frmRepair* w = openRepair();
    ASSERT_NE(w, nullptr);
    auto* box = qobject_cast<QGroupBox*>(w->optSort[0]->parentWidget());
    ASSERT_NE(box, nullptr);
    // The title's width in the box's own font must fit inside the box.
    EXPECT_LE(box->fontMetrics().horizontalAdvance(box->title()), box->width());
    for (QRadioButton* o : w->optSort)
        EXPECT_EQ(o->font().pointSizeF(), w->font().pointSizeF()) << o->text().toStdString();
}
