// Editing the class tree through the main window's M_Option commands: adding, deleting,
// renaming with the backup and the record update, and the save at every page change.
#include "OptionsFixture.h"

#include "config/ClassLists.h"
#include "config/CodeRowList.h"
#include "config/OptionPages.h"
#include "core/StaleTemporaries.h"
#include "core/modGeneral.h"
#include "platform/Files.h"
#include "platform/Profile.h"
#include "support/FailingDisk.h"
#include "support/KillAt.h"
#include "support/OrdinaryUser.h"
#include "support/RenameFault.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <cerrno>
#include <cstdio>
#include <memory>

using namespace modGeneral;

namespace {

class TreeTest : public OptionsFixture
{
protected:
    void SetUp() override
    {
        OptionsFixture::SetUp();
        writeIni(knownIni());
        open();
    }
    // The key of the node with text under parentKey, or empty.
    QString keyOf(const QString& parentKey, const QString& text)
    {
        QTreeWidgetItem* parent = ClassLists::FindNode(window()->classTreePage->TreeView1, parentKey);
        for (int i = 0; parent && i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == text)
                return ClassLists::NodeKey(parent->child(i));
        return {};
    }
    QString stored(const char* section, const char* key)
    {
        return ChunkedValueOf(IniDocument::load(kdIni()), QLatin1String(section), QLatin1String(key));
    }
    // 25 incoming records of the first type; the stamp written for the lists.
    void insertRecordsOfTheFirstType()
    {
        QList<QVariantMap> rows;
        for (int i = 0; i < 25; ++i)
            rows.append({{"filetype", "收文甲"}, {"fileclass", "通知"}, {"firsttypeindex", 0}, {"secondtypeindex", 0}});
        insertRows(QStringLiteral("infile"), rows);
        WriteUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN"), SettingsStamp(IniDocument::load(kdIni())));
    }
    // Renames the first incoming type to name through the page, the backup made before.
    void renameFirstType(const QString& name)
    {
        window()->classTreePage->RenameBackedUp = true;
        dialogs.inputNext(name);
        select(QStringLiteral("IN-0"));
        menu("cmdRenameNode");
    }
    // The next start's settling; then the records' type is the one the lists hold, and the stamp
    // is the lists' one. Gives the type's name.
    QString startAndCheckAgreement()
    {
        EXPECT_TRUE(asIfThisCopyDied(userFolder()));
        RemoveStaleTemporaries();
        EXPECT_TRUE(Files::pendingSets().isEmpty());
        const QString type = stored("FileType", "InceptType").section(u',', 0, 0);
        EXPECT_EQ(column(QStringLiteral("SELECT DISTINCT filetype FROM infile")), QStringList{type})
            << "records and lists of different sides";
        EXPECT_EQ(ReadUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN")),
                  SettingsStamp(IniDocument::load(kdIni())));
        return type;
    }
};

TEST_F(TreeTest, AddingNodesGivesTheNextKeyOrTheRefusal)
{
    const struct {
        const char* selected;
        const char* button;
        const char* answer;
        const char* parent;    // where the new node must appear
        const char* newKey;    // nullptr: nothing added
        const char* message;   // nullptr: no message
    } cases[] = {
        {"IN-1", "cmdAddCurrGradeNode", "收文丙", "IN", "IN-2", nullptr},
        {"Draw-0-1", "cmdAddCurrGradeNode", "J03", "Draw-0", "Draw-0-2", nullptr},
        {"IN-0", "cmdAddNextGradeNode", "新类", "IN-0", "IN-0-2", nullptr},
        {"Draw-2", "cmdAddNextGradeNode", "甲单位", "Draw-2", "Draw-2-0", nullptr},
        {"IN", "cmdAddCurrGradeNode", "x", "IN", nullptr, "不能增加顶级节点。     "},
        {"Draw-1", "cmdAddCurrGradeNode", "x", "DRAWING", nullptr, "不能增加此节点的同级节点。     "},
        {"IN-0-1", "cmdAddNextGradeNode", "x", "IN-0-1", nullptr, "不能在此级节点下新增节点。    "},
        {"IN", "cmdAddNextGradeNode", "x", "IN", nullptr, nullptr},
        {"IN-0", "cmdAddNextGradeNode", "甲,乙", "IN-0", nullptr, "逗号"},
        {"IN-0", "cmdAddNextGradeNode", "[甲]", "IN-0", nullptr, "方括号"},
        {"IN-0", "cmdAddNextGradeNode", "=甲", "IN-0", nullptr, "等号"},
        {"IN-0", "cmdAddNextGradeNode", "", "IN-0", nullptr, nullptr},  // Cancel
    };
    for (const auto& c : cases) {
        closeWindow();
        open();
        dialogs.clear();
        dialogs.dropInputs();
        const int before = static_cast<int>(childTexts(QLatin1String(c.parent)).size());
        select(QLatin1String(c.selected));
        dialogs.inputNext(QString::fromUtf8(c.answer));
        menu(c.button);
        const QStringList after = childTexts(QLatin1String(c.parent));
        if (c.newKey) {
            EXPECT_EQ(after.size(), before + 1) << c.selected << c.button;
            EXPECT_EQ(keyOf(QLatin1String(c.parent), QString::fromUtf8(c.answer)), QLatin1String(c.newKey));
            EXPECT_EQ(window()->classTreePage->List1->item(0)->text(), QLatin1String(c.newKey));
        } else {
            EXPECT_EQ(after.size(), before) << c.selected << c.button << c.answer;
        }
        if (c.message)
            EXPECT_TRUE(dialogs.lastText().contains(QString::fromUtf8(c.message))) << c.selected << c.button << c.answer;
        else
            EXPECT_TRUE(dialogs.shown.isEmpty()) << c.selected << c.button << c.answer;
    }
}

TEST_F(TreeTest, OnlyNodesAddedSinceTheLastSaveCanBeDeleted)
{
    select(QStringLiteral("IN-0-0"));
    menu("cmdDelNode");
    EXPECT_EQ(dialogs.lastText(),
              QStringLiteral("禁止删除已写入配置文件的节点。      \r您可以重命名该节点以适应您的需要。  "));

    addNode(QStringLiteral("Draw-0-1"), "cmdAddCurrGradeNode", QStringLiteral("J03"));
    select(QStringLiteral("IN-0-0"));
    menu("cmdDelNode");
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("禁止删除已写入配置文件的节点。     "));
    select(QStringLiteral("IN-0"));
    menu("cmdDelNode");
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("不能删除带有子节点的节点！     "));
    EXPECT_EQ(childTexts(QStringLiteral("IN-0")).size(), 2);

    select(QStringLiteral("Draw-0-2"));
    menu("cmdDelNode");
    EXPECT_EQ(childTexts(QStringLiteral("Draw-0")), (QStringList{QStringLiteral("J01"), QStringLiteral("J02")}));
    EXPECT_EQ(window()->classTreePage->List1->count(), 0);
}

TEST_F(TreeTest, DeletingANewNodeInTheMiddleLeavesNoKeyGap)
{
    for (const char* name : {"J03", "J04"}) {
        dialogs.inputNext(QString::fromUtf8(name));
        select(QStringLiteral("Draw-0"));
        menu("cmdAddNextGradeNode");
    }
    select(QStringLiteral("Draw-0-2"));  // J03
    menu("cmdDelNode");
    EXPECT_EQ(keyOf(QStringLiteral("Draw-0"), QStringLiteral("J04")), QStringLiteral("Draw-0-2"));
    addNode(QStringLiteral("Draw-0"), "cmdAddNextGradeNode", QStringLiteral("J05"));
    EXPECT_EQ(keyOf(QStringLiteral("Draw-0"), QStringLiteral("J05")), QStringLiteral("Draw-0-3"));

    window()->ShowPage(frmOptions::QuickFillPageNo);
    EXPECT_EQ(stored("Drawing", "DrawingLocal"), QStringLiteral("J01,J02,J04,J05"));
    // Written at the page change: no longer deletable.
    select(QStringLiteral("Draw-0-3"));
    menu("cmdDelNode");
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("禁止删除已写入配置文件的节点。")));
}

TEST_F(TreeTest, APageChangeWritesTheListsAndTheStampButNoOtherKey)
{
    addNode(QStringLiteral("IN-1"), "cmdAddCurrGradeNode", QStringLiteral("收文丙"));
    addNode(QStringLiteral("IN-2"), "cmdAddNextGradeNode", QStringLiteral("甲类"));
    window()->ShowPage(frmOptions::ClassTreePageNo);

    EXPECT_EQ(stored("FileType", "InceptType"), QStringLiteral("收文甲,收文乙,收文丙"));
    EXPECT_EQ(IniDocument::load(kdIni()).value(QStringLiteral("FileType"), QStringLiteral("InceptTypeCount")), QStringLiteral("3"));
    EXPECT_EQ(stored("FileClass", "in-2"), QStringLiteral("甲类"));
    EXPECT_EQ(userSN(), QStringLiteral("31"));
    EXPECT_EQ(IniDocument::load(kdIni()).value(QStringLiteral("Other"), QStringLiteral("Obsolete")), QStringLiteral("gone"));
    // The class-code page follows the lists just written.
    window()->ShowPage(frmOptions::ClassCodePageNo);
    EXPECT_EQ(window()->classCodePage->typeRows->count(), 4);
}

TEST_F(TreeTest, APageChangeWithATypeWithoutClassesKeepsThatSideAndItsStamp)
{
    WriteUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN"), QStringLiteral("21"));
    addNode(QStringLiteral("IN-1"), "cmdAddCurrGradeNode", QStringLiteral("收文丙"));
    addNode(QStringLiteral("OUT-0"), "cmdAddNextGradeNode", QStringLiteral("发文乙类"));
    window()->ShowPage(frmOptions::QuickFillPageNo);
    EXPECT_TRUE(dialogs.sawText(QStringLiteral("收文丙至少必须设置一个二级节点。    ")));
    EXPECT_EQ(stored("FileType", "InceptType"), QStringLiteral("收文甲,收文乙"));
    EXPECT_EQ(stored("FileClass", "out-0"), QStringLiteral("通知,发文乙类"));
    EXPECT_EQ(userSN(), QStringLiteral("21"));
    // The new type was not written: it can still be deleted.
    select(QStringLiteral("IN-2"));
    menu("cmdDelNode");
    EXPECT_EQ(childTexts(QStringLiteral("IN")).size(), 2);
}

TEST_F(TreeTest, RenameChangesTheClassNameInItsRecordsAfterOneBackup)
{
    insertRows(QStringLiteral("infile"),
               {{{"filetype", "收文甲"}, {"fileclass", "通知"}, {"firsttypeindex", 0}, {"secondtypeindex", 0}, {"filename", "通知一"}},
                {{"filetype", "收文甲"}, {"fileclass", "通知"}, {"firsttypeindex", 0}, {"secondtypeindex", 0}, {"filename", "二"}},
                {{"filetype", "收文乙"}, {"fileclass", "通知"}, {"firsttypeindex", 1}, {"secondtypeindex", 5}, {"filename", "三"}},
                {{"filetype", "收文甲"}, {"fileclass", "会议通知"}, {"firsttypeindex", 0}, {"secondtypeindex", 1}, {"filename", "四"}}});
    clock.set(QDateTime(QDate(2004, 12, 25), QTime(14, 5)));
    dialogs.answerNext(Dialogs::Answer::Yes);
    dialogs.inputNext(QStringLiteral("公告"));
    select(QStringLiteral("IN-0-0"));
    menu("cmdRenameNode");

    EXPECT_EQ(dialogs.inputsAsked.last().text, QStringLiteral("通知"));
    EXPECT_EQ(dialogs.inputsAsked.last().title, QStringLiteral("重命名选定节点"));
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(QStringLiteral("警告：\r该操作将同步更新数据库")));
    EXPECT_TRUE(QFile::exists(userFolder() + QStringLiteral("/Backup/file.0412251405")));
    EXPECT_TRUE(QFile::exists(userFolder() + QStringLiteral("/Backup/kd.0412251405")));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("在收文记录中进行了 2 处替换。    "));
    EXPECT_EQ(childTexts(QStringLiteral("IN-0")), (QStringList{QStringLiteral("公告"), QStringLiteral("会议通知")}));
    // Whole class names of that class only: not the other type's class, not inside other fields.
    EXPECT_EQ(column(QStringLiteral("SELECT fileclass FROM infile ORDER BY rowid")),
              (QStringList{QStringLiteral("公告"), QStringLiteral("公告"), QStringLiteral("通知"), QStringLiteral("会议通知")}));
    EXPECT_EQ(column(QStringLiteral("SELECT filename FROM infile WHERE rowid = 1")), QStringList{QStringLiteral("通知一")});

    // A second rename in the same window asks nothing and copies nothing.
    dialogs.clear();
    dialogs.inputNext(QStringLiteral("收文一"));
    select(QStringLiteral("IN-0"));
    menu("cmdRenameNode");
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("在收文记录中进行了 3 处替换。    "));
}

TEST_F(TreeTest, RenameRefusalsAndTheCasesThatLeaveRecordsAlone)
{
    // Roots and drawing groups keep their fixed names.
    for (const char* key : {"IN", "DRAWING", "Draw-1"}) {
        dialogs.clear();
        dialogs.inputNext(QStringLiteral("新名"));
        select(QLatin1String(key));
        menu("cmdRenameNode");
        EXPECT_EQ(dialogs.lastText(), QStringLiteral("不能重命名此节点。     ")) << key;
        EXPECT_TRUE(dialogs.inputsAsked.isEmpty());
        dialogs.dropInputs();
    }
    insertRows(QStringLiteral("infile"), {{{"fileclass", "函"}, {"firsttypeindex", 1}, {"secondtypeindex", 0}}});
    // Answering No changes nothing.
    dialogs.clear();
    dialogs.answerNext(Dialogs::Answer::No);
    dialogs.inputNext(QStringLiteral("信函"));
    select(QStringLiteral("IN-1-0"));
    menu("cmdRenameNode");
    EXPECT_EQ(childTexts(QStringLiteral("IN-1")), QStringList{QStringLiteral("函")});
    EXPECT_EQ(column(QStringLiteral("SELECT fileclass FROM infile")), QStringList{QStringLiteral("函")});
    // No outgoing record: no question, no copy, no count.
    dialogs.clear();
    dialogs.inputNext(QStringLiteral("公告"));
    select(QStringLiteral("OUT-0-0"));
    menu("cmdRenameNode");
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(childTexts(QStringLiteral("OUT-0")), QStringList{QStringLiteral("公告")});
    EXPECT_TRUE(QDir(userFolder() + QStringLiteral("/Backup")).entryList({QStringLiteral("kd.*")}).isEmpty());
}

TEST_F(TreeTest, TheFirstRunsWindowReopenedOnceRecordsExistUpdatesThemAfterTheBackup)
{
    insertRows(QStringLiteral("drawing"), {{{"drawinglocation", "J01"}, {"firsttypeindex", 0}}});
    FirstRunOptions = true;  // set until the first run's window is confirmed
    dialogs.answerNext(Dialogs::Answer::Yes);
    dialogs.inputNext(QStringLiteral("J01A"));
    select(QStringLiteral("Draw-0-0"));
    menu("cmdRenameNode");
    FirstRunOptions = false;
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_TRUE(dialogs.shown.first().text.startsWith(QStringLiteral("警告：\r该操作将同步更新数据库")));
    EXPECT_FALSE(QDir(userFolder() + QStringLiteral("/Backup")).entryList({QStringLiteral("kd.*")}).isEmpty());
    EXPECT_EQ(childTexts(QStringLiteral("Draw-0")).first(), QStringLiteral("J01A"));
    EXPECT_EQ(column(QStringLiteral("SELECT drawinglocation FROM drawing")), QStringList{QStringLiteral("J01A")});
}

TEST_F(TreeTest, ARenamedClassAndEveryOtherClassKeepTheirNumberingCodes)
{
    // Codes by name: types 收文甲 A, 收文乙 B, 发文甲 C; classes 通知 T (incoming and outgoing),
    // 会议通知 M, 函 H. The incoming 通知 becomes 公告: the outgoing 通知 keeps T, and so does 公告.
    dialogs.inputNext(QStringLiteral("公告"));
    select(QStringLiteral("IN-0-0"));
    menu("cmdRenameNode");
    window()->ShowPage(frmOptions::ClassCodePageNo);  // the lists are written at the page change
    const ClassCodePage* page = window()->classCodePage;
    EXPECT_EQ(page->classRows->names(),
              (QStringList{QStringLiteral("公告"), QStringLiteral("会议通知"), QStringLiteral("函"), QStringLiteral("通知")}));
    EXPECT_EQ(page->classRows->codes(),
              (QStringList{QStringLiteral("T"), QStringLiteral("M"), QStringLiteral("H"), QStringLiteral("T")}));
    EXPECT_EQ(page->typeRows->codes(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));

    // Another rename applied at once, while the code page still shows the name from before it.
    dialogs.inputNext(QStringLiteral("函件"));
    select(QStringLiteral("IN-1-0"));
    menu("cmdRenameNode");
    ASSERT_TRUE(window()->cmdApply_Click());
    const IniDocument ini = IniDocument::load(kdIni());
    const auto prefix = [&ini](const char* key) {
        return ini.value(QStringLiteral("No-Style"), QLatin1String(key)).value_or(QString());
    };
    EXPECT_TRUE(prefix("Out-0-0").endsWith(QStringLiteral("-C-T"))) << prefix("Out-0-0").toStdString();
    EXPECT_TRUE(prefix("In-0-0").endsWith(QStringLiteral("-A-T"))) << prefix("In-0-0").toStdString();
    EXPECT_TRUE(prefix("In-1-0").endsWith(QStringLiteral("-B-H"))) << prefix("In-1-0").toStdString();
    EXPECT_EQ(stored("No-Rule", "Class"), QStringLiteral("T,M,H,T"));
}

// The backup made before the first rename: when it fails, or is left for the next start to finish
// or undo, the clerk is told so and why, and the rename ends before anything changes.
TEST_F(TreeTest, AFailedBackupEndsTheRenameBeforeAnythingChanges)
{
    insertRows(QStringLiteral("drawing"), {{{"drawinglocation", "J01"}, {"firsttypeindex", 0}}});
    const QString backup = userFolder() + QStringLiteral("/Backup");
    const struct {
        const char* what;
        bool blocked;        // a file stands where the folder belongs
        int failingRenames;  // from this rename on, every one fails (0: none)
        QString text;
    } cases[] = {
        {"no folder for the copies", true, 0,
         QStringLiteral("无法写入“%1”，备份未完成。\r请检查该位置是否存在、能否写入后再试。").arg(backup)},
        // After the database copy's own (into its temporary), the journal's and the database
        // copy's, the settings copy's rename fails, and so does every step that would take the
        // database copy back.
        {"the pair left half written", false, 4,
         QStringLiteral("数据库备份未能完成：备份文件与配置文件备份尚未全部写入。程序下次启动时将完成或撤销这次备份。\r"
                        "原因：读写“%1”时磁盘出错。")
             .arg(backup)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(backup).removeRecursively();
        QFile::remove(backup);
        if (c.blocked) {
            QFile blocker(backup);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        } else {
            ASSERT_TRUE(QDir().mkpath(backup));
        }
        dialogs.answerNext(Dialogs::Answer::Yes);
        dialogs.inputNext(QStringLiteral("J01A"));
        select(QStringLiteral("Draw-0-0"));
        {
            RenameFault fault({}, c.failingRenames);
            menu("cmdRenameNode");
        }
        EXPECT_EQ(dialogs.lastText(), c.text) << dialogs.lastText().toStdString();
        EXPECT_EQ(childTexts(QStringLiteral("Draw-0")).first(), QStringLiteral("J01"));
        EXPECT_EQ(column(QStringLiteral("SELECT drawinglocation FROM drawing")), QStringList{QStringLiteral("J01")});
        Files::forgetPendingSetsForTests();
        for (const QString& journal : QDir(userFolder()).entryList({QStringLiteral("lk-commit*")}, QDir::Files))
            QFile::remove(userFolder() + u'/' + journal);
    }
}

TEST_F(TreeTest, ARenameThatUpdatesTheRecordsIsStoredAtOnceSoCancelKeepsBothRenamed)
{
    insertRows(QStringLiteral("infile"),
               {{{"filetype", "收文甲"}, {"fileclass", "通知"}, {"firsttypeindex", 0}, {"secondtypeindex", 0}}});
    dialogs.answerNext(Dialogs::Answer::Yes);
    dialogs.inputNext(QStringLiteral("通知公告"));
    select(QStringLiteral("IN-0-0"));
    menu("cmdRenameNode");
    // The question says that the rename is final.
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_TRUE(dialogs.shown.first().text.contains(QStringLiteral("立即生效（“取消”不能撤销）")));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("在收文记录中进行了 1 处替换。    "));

    window()->cmdCancel_Click();
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(stored("FileClass", "in-0"), QStringLiteral("通知公告,会议通知"));
    EXPECT_EQ(column(QStringLiteral("SELECT fileclass FROM infile")), QStringList{QStringLiteral("通知公告")});
    // The code of the class went with its name.
    EXPECT_EQ(stored("No-Rule", "Class"), QStringLiteral("T,M,H,T"));
}

TEST_F(TreeTest, ARenameWhoseClassListsCannotBeWrittenChangesNoRecord)
{
    insertRows(QStringLiteral("infile"),
               {{{"filetype", "收文甲"}, {"fileclass", "通知"}, {"firsttypeindex", 0}, {"secondtypeindex", 0}}});
    const QByteArray before = iniBytes();
    {
        OrdinaryUser user(home());
        ASSERT_TRUE(OrdinaryUser::setMode(kdIni(), 0444));
        dialogs.answerNext(Dialogs::Answer::Yes);
        dialogs.inputNext(QStringLiteral("通知公告"));
        select(QStringLiteral("IN-0-0"));
        menu("cmdRenameNode");
        OrdinaryUser::setMode(kdIni(), 0600);
    }
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("没有写入“%1”的权限，分类未保存，原配置文件保持不变。\r"
                                                 "请检查该文件夹及其中文件的权限后再试。")
                                      .arg(kdIni()));
    EXPECT_EQ(iniBytes(), before);
    EXPECT_EQ(column(QStringLiteral("SELECT fileclass FROM infile")), QStringList{QStringLiteral("通知")});
    EXPECT_EQ(childTexts(QStringLiteral("IN-0")), (QStringList{QStringLiteral("通知"), QStringLiteral("会议通知")}));
    // Nothing of it reaches the file later either.
    ASSERT_TRUE(window()->cmdApply_Click());
    EXPECT_EQ(stored("FileClass", "in-0"), QStringLiteral("通知,会议通知"));
}

// A rename of a type that records hold, saved with a new type (so the user store joins the lists'
// replacement), whose store cannot be renamed into place nor kd.ini put back: the records keep
// their name, and whichever way the lists' save is left, the next start undoes it rather than
// finish it, so records and lists agree. Until then the page renames and saves nothing more.
TEST_F(TreeTest, ARenameWhoseListsAreLeftHalfPlacedIsUndoneByTheNextStartAsTheRecordsWere)
{
    QList<QVariantMap> rows;
    for (int i = 0; i < 25; ++i)
        rows.append({{"filetype", "收文甲"}, {"fileclass", "通知"}, {"firsttypeindex", 0}, {"secondtypeindex", 0}});
    insertRows(QStringLiteral("infile"), rows);
    WriteUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN"), QStringLiteral("21"));
    const QByteArray before = iniBytes();
    addNode(QStringLiteral("IN-1"), "cmdAddCurrGradeNode", QStringLiteral("收文丙"));  // the stamp becomes 31
    addNode(QStringLiteral("IN-2"), "cmdAddNextGradeNode", QStringLiteral("甲类"));
    dialogs.clear();
    {
        // The database copy's own rename, the backup's journal and its two copies, the lists'
        // journal and kd.ini go through; the store's rename and every one after it fail.
        RenameFault fault({}, 7);
        dialogs.answerNext(Dialogs::Answer::Yes);
        dialogs.inputNext(QStringLiteral("收文一"));
        select(QStringLiteral("IN-0"));
        menu("cmdRenameNode");
        ASSERT_EQ(fault.targets().mid(5, 2), (QStringList{QStringLiteral("kd.ini"), QStringLiteral("QX200.swz")}));
    }
    // The records were not committed, so the next start undoes the lists, as the message says.
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("分类未保存，记录未作更改：配置文件与用户信息尚未全部复原，"
                                                             "程序下次启动时将撤销这次保存")))
        << dialogs.lastText().toStdString();
    ASSERT_FALSE(Files::pendingSets().isEmpty());
    EXPECT_EQ(column(QStringLiteral("SELECT DISTINCT filetype FROM infile")), QStringList{QStringLiteral("收文甲")});
    EXPECT_EQ(childTexts(QStringLiteral("IN")).value(0), QStringLiteral("收文甲"));

    // Nothing more is renamed or saved while the lists are half replaced.
    dialogs.clear();
    const qsizetype asked = dialogs.inputsAsked.size();
    dialogs.inputNext(QStringLiteral("收文二"));
    select(QStringLiteral("IN-1"));
    menu("cmdRenameNode");
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("分类未重命名，记录未作更改："))) << dialogs.lastText().toStdString();
    EXPECT_EQ(dialogs.inputsAsked.size(), asked);
    dialogs.dropInputs();
    const QByteArray halfPlaced = iniBytes();
    EXPECT_FALSE(window()->cmdApply_Click());
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("设置未保存："))) << dialogs.lastText().toStdString();
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("文件夹：") + userFolder()));
    EXPECT_EQ(iniBytes(), halfPlaced);
    closeWindow();

    // The next start, with renames that work: the lists are the ones the records still match.
    ASSERT_TRUE(asIfThisCopyDied(userFolder()));
    RemoveStaleTemporaries();
    EXPECT_TRUE(Files::pendingSets().isEmpty());
    EXPECT_EQ(iniBytes(), before);
    EXPECT_EQ(userSN(), QStringLiteral("21"));
    const QStringList types = stored("FileType", "InceptType").split(u',');
    const auto held = Db::query(DbConnection(), QStringLiteral("SELECT DISTINCT firsttypeindex, filetype FROM infile"));
    ASSERT_TRUE(held);
    for (int r = 0; r < held->recordCount(); ++r)
        EXPECT_EQ(types.value(held->value(r, 0).toInt()), held->value(r, 1).toString()) << "a record's type the lists lack";
}

// A rename of a type that records hold, killed at every step (each rename of the file layer,
// and the moments around the removal of the lists' journal, which the records' commit precedes):
// after the next start the records' type is the one the lists hold.
TEST_F(TreeTest, ARenameKilledAtEveryStepLeavesRecordsAndListsThatAgree)
{
    insertRecordsOfTheFirstType();
    int changes = 0;
    for (int step = 1; step < 20; ++step) {
        SCOPED_TRACE(step);
        const QString before = stored("FileType", "InceptType").section(u',', 0, 0);
        CloseDbConnection();
        const bool killed = killedAtStep(step, [&] {
            openDatabase();
            renameFirstType(before == QStringLiteral("收文一") ? QStringLiteral("收文二") : QStringLiteral("收文一"));
        });
        openDatabase();
        changes += startAndCheckAgreement() != before ? 1 : 0;
        closeWindow();
        open();
        if (!killed)
            break;
    }
    EXPECT_GT(changes, 1);  // kills fell after the moment of decision too
}

// The disk that fails from a step on: after the files' rename number diskFrom, SQLite's writes
// fail too (the records' commit), and from rename number renamesFrom on every rename fails.
struct DiskFailingFrom
{
    static inline int diskFrom = 0;
    static inline int renamesFrom = 0;
    static inline int seen = 0;
    static inline std::unique_ptr<FailingDisk> disk;
    static int rename(const char* from, const char* to)
    {
        ++seen;
        if (renamesFrom > 0 && seen >= renamesFrom) {
            errno = EIO;
            return -1;
        }
        const int done = std::rename(from, to);
        if (seen == diskFrom)
            disk = std::make_unique<FailingDisk>();
        return done;
    }
};

// A rename on a disk that fails from each step on (the files' renames, the records' commit):
// the clerk is told what really happened, and after the next start, with a disk that works
// again, the records and the lists agree, both unchanged.
TEST_F(TreeTest, ARenameOnADiskFailingFromEachStepOnIsToldAsItEnded)
{
    insertRecordsOfTheFirstType();
    FailingDisk::install();
    CloseDbConnection();
    openDatabase();  // through the layer that lets the disk fail
    const QString notSaved = QStringLiteral("读写“%1”时磁盘出错，分类未保存，原配置文件保持不变。").arg(userFolder());
    const struct {
        int diskFrom;     // after this rename (the journal's is 1, kd.ini's 2) SQLite's writes fail
        int renamesFrom;  // from this rename on every one fails (0: none)
        QString told;     // the start of the message
    } cases[] = {
        {0, 1, notSaved},  // the journal cannot be placed: nothing is decided
        {0, 2, QStringLiteral("读写“%1”时磁盘出错，分类未保存，原配置文件保持不变。").arg(kdIni())},  // undone at once
        {2, 0, QStringLiteral("更新记录失败，记录未作更改，分类未保存，原配置文件保持不变！")},
        {2, 3, QStringLiteral("分类未保存，记录未作更改：配置文件与用户信息尚未全部复原，程序下次启动时将撤销这次保存")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        dialogs.clear();
        DiskFailingFrom::diskFrom = c.diskFrom;
        DiskFailingFrom::renamesFrom = c.renamesFrom;
        DiskFailingFrom::seen = 0;
        Files::setRenameForTests(&DiskFailingFrom::rename);
        renameFirstType(QStringLiteral("收文一"));
        Files::setRenameForTests(nullptr);
        DiskFailingFrom::disk.reset();
        EXPECT_TRUE(dialogs.lastText().startsWith(c.told)) << dialogs.lastText().toStdString();
        EXPECT_EQ(childTexts(QStringLiteral("IN")).value(0), QStringLiteral("收文甲"));
        CloseDbConnection();
        openDatabase();
        EXPECT_EQ(startAndCheckAgreement(), QStringLiteral("收文甲"));
        closeWindow();
        open();
    }
}

}  // namespace
