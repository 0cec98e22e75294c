// The backup window: names stamped from the clock, a masked copy made through the database, the
// paired settings copy, the remembered path, the write test and the refusals.
#include "MaintenanceFixture.h"

#include "core/StaleTemporaries.h"
#include "core/Windows.h"
#include "maintenance/BackupNaming.h"
#include "maintenance/frmBackup.h"
#include "support/LaterSave.h"
#include "support/LockWatch.h"
#include "support/OrdinaryUser.h"
#include "support/RenameFault.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <vector>

using namespace modGeneral;

class BackupTest : public MaintenanceFixture
{
protected:
    frmBackup* open()
    {
        auto* w = dynamic_cast<frmBackup*>(Windows::show(QStringLiteral("frmBackup")));
        EXPECT_NE(w, nullptr);
        return w;
    }
};

TEST(BackupNaming, StampsAndStampTexts)
{
    using namespace modBackup;
    EXPECT_EQ(BackupStamp(QDateTime(QDate(2004, 8, 28), QTime(10, 30))), QStringLiteral("0408281030"));
    EXPECT_EQ(BackupStamp(QDateTime(QDate(2012, 1, 2), QTime(3, 4))), QStringLiteral("1201020304"));
    EXPECT_EQ(ExtensionOf(QStringLiteral("/x/y/file.0408281030")), QStringLiteral("0408281030"));
    EXPECT_EQ(ExtensionOf(QStringLiteral("/x.d/file")), QStringLiteral("file"));
    EXPECT_EQ(FolderOf(QStringLiteral("/x/y/file.0408281030")), QStringLiteral("/x/y/"));
    EXPECT_EQ(FolderOf(QStringLiteral("D:\\bak\\file.1")), QStringLiteral("D:/bak/"));
    EXPECT_EQ(FolderOf(QStringLiteral("file.1")), QString());
    EXPECT_EQ(SettingsCopyName(QStringLiteral("file.0408281030")), QStringLiteral("kd.0408281030"));
}

TEST(BackupNaming, TheStampOfACopyNamedOtherwiseIsTheFilesOwnTime)
{
    using namespace modBackup;
    QTemporaryDir dir;
    const QDateTime modified(QDate(2009, 3, 4), QTime(5, 6));
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"file.0408281030", "备份文件创建于  2004年08月28日10时30分"},
        {"file.0408281030_2", "备份文件创建于  2004年08月28日10时30分"},
        {"file.aub", "备份文件创建于  2009年03月04日05时06分"},
        {"my.copy", "备份文件创建于  2009年03月04日05时06分"},
        {"file.0413281030", "备份文件创建于  2009年03月04日05时06分"},  // month 13
        {"file.04082810301", "备份文件创建于  2009年03月04日05时06分"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QLatin1String(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
        f.close();
        EXPECT_EQ(StampText(path), QString::fromUtf8(c.text)) << c.name;
    }
}

TEST_F(BackupTest, ProposesTheBackupFolderAndAStampedName)
{
    frmBackup* w = open();
    EXPECT_EQ(w->txtDir[0]->text(), userFolder() + QStringLiteral("/Backup/"));
    EXPECT_EQ(w->txtDir[1]->text(), QStringLiteral("file.0408281030"));
    EXPECT_TRUE(w->chkRecordDir->isChecked());
    EXPECT_TRUE(w->chkBackupIni->isChecked());
    EXPECT_FALSE(w->chkAutoCompress->isChecked());

    // Emptying either box disables 确定; typing in either enables it again.
    w->txtDir[1]->clear();
    EXPECT_FALSE(w->cmdOK->isEnabled());
    w->txtDir[0]->setText(QStringLiteral("/"));
    EXPECT_TRUE(w->cmdOK->isEnabled());
}

TEST_F(BackupTest, CopiesTheDatabaseMaskedWithItsSettingsCopyAndRemembersThePath)
{
    addIncoming(3);
    frmBackup* w = open();
    clock.advance(60 * 1000);  // the minute changes before 确定: the pair still shares the name
    w->txtDir[0]->setText(backupFolder());  // no trailing separator: the same target
    const QByteArray settingsBefore = readFile(kdIni());
    w->cmdOK_Click();

    const QString copy = backupFolder() + QStringLiteral("/file.0408281030");
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("数据库已备份成功！          "));
    EXPECT_TRUE(IsMaskedDatabaseFile(copy));
    EXPECT_EQ(readFile(backupFolder() + QStringLiteral("/kd.0408281030")), settingsBefore);
    EXPECT_EQ(ReadIni(QStringLiteral("backup"), QStringLiteral("dir")), copy);
    EXPECT_FALSE(w->cmdOK->isEnabled());
    EXPECT_TRUE(DbConnectionOpen());
    EXPECT_EQ(QFileInfo(copy).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    // The copy is the database: unmasked, it holds the records.
    const QString plain = home() + QStringLiteral("/plain.dat");
    QFile::copy(copy, plain);
    UnmaskDatabaseHeader(plain);
    ASSERT_TRUE(Db::open(QStringLiteral("check"), plain, true));
    EXPECT_EQ(Db::scalar(Db::connection(QStringLiteral("check")), QStringLiteral("SELECT COUNT(*) FROM infile")).toInt(), 3);
    Db::close(QStringLiteral("check"));

    // The same name again: refused, nothing copied.
    dialogs.clear();
    w->txtDir[1]->setText(QStringLiteral("file.0408281030"));
    w->cmdOK_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("目标路径已存在数据库的一个完全相同备份！"));
}

TEST_F(BackupTest, OptionsLeaveOutTheSettingsCopyAndThePath)
{
    WriteIni(QStringLiteral("backup"), QStringLiteral("dir"), QStringLiteral("/old/place/file.0101010101"));
    frmBackup* w = open();
    EXPECT_EQ(w->txtDir[0]->text(), QStringLiteral("/old/place/"));
    w->txtDir[0]->setText(backupFolder() + u'/');
    w->chkBackupIni->setChecked(false);
    w->chkRecordDir->setChecked(false);
    w->cmdOK_Click();
    EXPECT_TRUE(QFileInfo::exists(backupFolder() + QStringLiteral("/file.0408281030")));
    EXPECT_FALSE(QFileInfo::exists(backupFolder() + QStringLiteral("/kd.0408281030")));
    EXPECT_EQ(ReadIni(QStringLiteral("backup"), QStringLiteral("dir")), QStringLiteral("/old/place/file.0101010101"));
}

TEST_F(BackupTest, NeverWritesThroughALinkThatLeadsOutOfTheFolder)
{
    QTemporaryDir outside;
    const QString elsewhere = outside.path() + QStringLiteral("/planted");
    frmBackup* w = open();
    w->txtDir[0]->setText(backupFolder() + u'/');
    // The copy's name or its settings copy's name planted as a link leading nowhere yet.
    for (const char* planted : {"file.0408281030", "kd.0408281030"}) {
        SCOPED_TRACE(planted);
        const QString link = backupFolder() + u'/' + QLatin1String(planted);
        ASSERT_TRUE(QFile::link(elsewhere, link));
        dialogs.clear();
        w->txtDir[1]->setText(QStringLiteral("file.0408281030"));
        w->cmdOK_Click();
        EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("链接"))) << dialogs.lastText().toStdString();
        EXPECT_NE(dialogs.lastText(), QStringLiteral("数据库已备份成功！          "));
        EXPECT_FALSE(QFileInfo::exists(elsewhere));
        EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList());
        ASSERT_TRUE(QFile::remove(link));
    }
    // The database layer sees a dangling link as an existing name too.
    const QString link = backupFolder() + QStringLiteral("/direct");
    ASSERT_TRUE(QFile::link(elsewhere, link));
    Db::Error error;
    EXPECT_FALSE(Db::vacuumInto(dbPath(), link, &error));
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// file.dat a link out of the user folder, reached past the start: the backup reads nothing
// through it and the compaction replaces neither the link nor what it leads to.
TEST_F(BackupTest, AFileDatLinkedOutOfTheUserFolderIsNeitherCopiedNorCompacted)
{
    QTemporaryDir outside;
    const QString elsewhere = outside.path() + QStringLiteral("/file.dat");
    addIncoming(3);
    CloseDbConnection();
    ASSERT_TRUE(QFile::rename(dbPath(), elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, dbPath()));
    const QByteArray before = readFile(elsewhere);
    const QStringList backups = QDir(backupFolder()).entryList(QDir::Files);
    for (const bool compaction : {false, true}) {
        SCOPED_TRACE(compaction ? "with compaction" : "plain");
        frmBackup* w = open();
        w->txtDir[0]->setText(backupFolder() + u'/');
        w->chkAutoCompress->setChecked(compaction);
        dialogs.clear();
        w->cmdOK_Click();
        EXPECT_EQ(dialogs.lastText(), QStringLiteral("“%1”是指向其所在文件夹之外的链接，程序不经由它写入文件，"
                                                     "备份未完成，未做任何更改。\r请删除该链接后再试。")
                                          .arg(dbPath()));
        EXPECT_EQ(QFileInfo(dbPath()).symLinkTarget(), elsewhere);
        EXPECT_EQ(readFile(elsewhere), before);
        EXPECT_EQ(QDir(backupFolder()).entryList(QDir::Files), backups);
        EXPECT_EQ(QDir(userFolder()).entryList({QStringLiteral("*file.da*")}, QDir::Files | QDir::System),
                  QStringList{QStringLiteral("file.dat")});
        w->cmdCancel_Click();
    }
}

TEST_F(BackupTest, RefusesANameWithASeparatorAndAMissingFolder)
{
    frmBackup* w = open();
    for (const QString& name : {QStringLiteral("../file.1"), QStringLiteral("a/b"), QStringLiteral("..")}) {
        dialogs.clear();
        w->txtDir[1]->setText(name);
        w->cmdOK_Click();
        EXPECT_EQ(dialogs.lastText(), QStringLiteral("备份失败，请确定备份路径或文件名正确！     ")) << name.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(userFolder() + QStringLiteral("/file.1")));
    dialogs.clear();
    w->txtDir[0]->setText(home() + QStringLiteral("/no such folder/"));
    w->txtDir[1]->setText(QStringLiteral("file.1"));
    w->cmdOK_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("备份失败，请确定备份路径或文件名正确！     "));
    EXPECT_TRUE(DbConnectionOpen());
}

TEST_F(BackupTest, CompactsFirstWhenAskedAndKeepsTheLiveFileUnmasked)
{
    addIncoming(50);
    Db::exec(DbConnection(), QStringLiteral("DELETE FROM infile WHERE rowid > 10"));
    frmBackup* w = open();
    w->chkAutoCompress->setChecked(true);
    w->cmdOK_Click();
    EXPECT_TRUE(dialogs.sawText(QStringLiteral("数据库已备份成功！")));
    EXPECT_FALSE(QFileInfo::exists(userFolder() + QStringLiteral("/~file.dat")));
    EXPECT_TRUE(IsDatabaseFile(dbPath()));
    EXPECT_FALSE(IsMaskedDatabaseFile(dbPath()));
    EXPECT_TRUE(DbConnectionOpen());
    EXPECT_EQ(rowCount(QStringLiteral("infile")), 10);
}

// Another program that saves while the backup compacts the database: its save is either kept
// in the compacted database or refused to it, never taken in by the old file and then dropped
// with it when the compacted copy takes its place.
TEST_F(BackupTest, ASaveOfAnotherProgramDuringTheCompactionIsNeverLost)
{
    addIncoming(50);
    Db::exec(DbConnection(), QStringLiteral("DELETE FROM infile WHERE rowid > 10"));
    frmBackup* w = open();
    w->chkAutoCompress->setChecked(true);
    // The other program saves once the copy is made, while the compaction shows that it is done.
    const LaterSave other(dbPath(), "INSERT INTO infile (inceptno) VALUES ('another program')", 2000);
    w->cmdOK_Click();
    ASSERT_NE(other.result(), -1) << "the other program did not save during the compaction";
    EXPECT_TRUE(dialogs.sawText(QStringLiteral("数据库已备份成功！")));
    const qint64 kept = Db::scalar(DbConnection(), QStringLiteral("SELECT count(*) FROM infile WHERE inceptno = ?"),
                                   {QStringLiteral("another program")})
                            .toLongLong();
    EXPECT_EQ(kept, other.result() == SQLITE_OK ? 1 : 0) << "the other program's save returned " << other.result();
    EXPECT_EQ(rowCount(QStringLiteral("infile")), 10 + kept);
}

// Another program finds file.dat locked for a writer from the lock the compaction takes until the
// compacted copy has replaced it, so a save of its own never gets into the file that goes.
TEST_F(BackupTest, AnotherProgramFindsFileDatLockedUntilTheCompactedCopyReplacesIt)
{
    addIncoming(50);
    Db::exec(DbConnection(), QStringLiteral("DELETE FROM infile WHERE rowid > 10"));
    frmBackup* w = open();
    w->chkAutoCompress->setChecked(true);
    LockWatch watch(dbPath());
    ASSERT_TRUE(watch.started());
    // During each of the compaction's two pauses: before and after it reads file.dat.
    watch.lookAfter(1000);
    watch.lookAfter(2000);

    w->cmdOK_Click();

    const LockWatch::Report report = watch.end();
    EXPECT_EQ(watch.timedLooks(), (std::vector<bool>{true, true}));
    EXPECT_TRUE(report.heldThroughout());
    EXPECT_TRUE(report.replaced);
    EXPECT_TRUE(dialogs.sawText(QStringLiteral("数据库已备份成功！")));
    EXPECT_EQ(rowCount(QStringLiteral("infile")), 10);
}

TEST_F(BackupTest, TheWriteTestNeverTouchesAFileItDidNotCreate)
{
    frmBackup* w = open();
    const QString folder = home() + QStringLiteral("/target");
    QDir().mkpath(folder);
    // Every name the test may pick exists already: each is spared, and the test reports.
    for (int n = 0; n < 35700; ++n)
        writeFile(folder + QStringLiteral("/~F") + QString::number(n) + QStringLiteral(".tmp"), "mine");
    EXPECT_FALSE(w->TestTargetWritable(folder));
    EXPECT_EQ(readFile(folder + QStringLiteral("/~F123.tmp")), QByteArray("mine"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 35700);
    QDir(folder).removeRecursively();

    QDir().mkpath(folder);
    EXPECT_TRUE(w->TestTargetWritable(folder));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());

    // The folder browser: a cancelled choice leaves the box alone, a good one fills it.
    const QString before = w->txtDir[0]->text();
    w->cmdBrowse_Click();
    EXPECT_EQ(w->txtDir[0]->text(), before);
    dialogs.fileNext(folder);
    w->cmdBrowse_Click();
    EXPECT_EQ(w->txtDir[0]->text(), folder + u'/');
}

// A folder the clerk cannot write to is named with its cause, whether it is chosen in the folder
// browser or typed in; only a folder that is not there keeps the old words.
TEST_F(BackupTest, AFolderThatCannotBeWrittenIsNamedWithItsCause)
{
    frmBackup* w = open();
    const QString locked = home() + QStringLiteral("/locked");
    QDir().mkpath(locked);
    const QString denied = QStringLiteral("没有写入“%1”的权限，").arg(locked);
    {
        OrdinaryUser user(home());
        ASSERT_TRUE(OrdinaryUser::setMode(locked, 0500));
        dialogs.fileNext(locked);
        w->cmdBrowse_Click();
        EXPECT_TRUE(dialogs.lastText().startsWith(denied + QStringLiteral("不能备份到这个文件夹。")))
            << dialogs.lastText().toStdString();
        dialogs.clear();
        w->txtDir[0]->setText(locked + u'/');
        w->cmdOK_Click();
        EXPECT_TRUE(dialogs.lastText().startsWith(denied + QStringLiteral("备份未完成，未做任何更改。")))
            << dialogs.lastText().toStdString();
        OrdinaryUser::setMode(locked, 0700);
    }
    EXPECT_EQ(QDir(locked).entryList(QDir::Files | QDir::Hidden), QStringList());
    dialogs.fileNext(home() + QStringLiteral("/no such folder"));
    w->cmdBrowse_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("驱动器未准备好，或目标位置不存在！        \r"));
}

// With a settings file that cannot be written, the copy is made but not recorded as the newest:
// the clerk is told both, and why. No box is shown under the busy pointer.
TEST_F(BackupTest, ACopyTheSettingsCannotRecordIsSaidToBeMadeButNotRecorded)
{
    WriteIni(QStringLiteral("backup"), QStringLiteral("dir"), QStringLiteral("/old/place/file.0101010101"));
    frmBackup* w = open();
    w->txtDir[0]->setText(backupFolder() + u'/');
    w->chkAutoCompress->setChecked(true);
    QStringList busyBoxes;
    dialogs.onMessage = [&](const FakeDialogs::Shown& box) {
        if (QGuiApplication::overrideCursor())
            busyBoxes << box.text;
    };
    {
        OrdinaryUser user(home());
        ASSERT_TRUE(OrdinaryUser::setMode(kdIni(), 0400));
        w->cmdOK_Click();
        OrdinaryUser::setMode(kdIni(), 0600);
    }
    dialogs.onMessage = nullptr;
    EXPECT_TRUE(IsMaskedDatabaseFile(backupFolder() + QStringLiteral("/file.0408281030")));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("数据库已备份成功，但配置文件未能记下这份备份")))
        << dialogs.lastText().toStdString();
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("没有写入“%1”的权限").arg(kdIni())))
        << dialogs.lastText().toStdString();
    EXPECT_EQ(ReadIni(QStringLiteral("backup"), QStringLiteral("dir")), QStringLiteral("/old/place/file.0101010101"));
    EXPECT_EQ(busyBoxes, QStringList());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A rename that fails at each step of a backup: the copy and its settings copy both appear or
// neither does, and the message says which. When neither can be had at once, the clerk is told
// so and the next start finishes the backup.
TEST_F(BackupTest, ARenameThatFailsLeavesBothCopiesOrNeither)
{
    frmBackup* w = open();
    w->txtDir[0]->setText(backupFolder() + u'/');
    w->chkRecordDir->setChecked(false);
    auto backup = [&](const QString& name) {
        dialogs.clear();
        w->txtDir[1]->setText(name);
        w->cmdOK_Click();
    };
    auto journals = [&] { return QDir(userFolder()).entryList({QStringLiteral("lk-commit*")}, QDir::Files); };
    for (int step = 1;; ++step) {
        SCOPED_TRACE(step);
        const QString name = QStringLiteral("file.g") + QString::number(step);
        RenameFault fault({step});
        backup(name);
        const bool copy = QFileInfo::exists(backupFolder() + u'/' + name);
        EXPECT_EQ(QFileInfo::exists(backupFolder() + QStringLiteral("/kd.g") + QString::number(step)), copy);
        EXPECT_EQ(dialogs.lastText() == QStringLiteral("数据库已备份成功！          "), copy)
            << dialogs.lastText().toStdString();
        EXPECT_EQ(journals(), QStringList());
        if (fault.count() < step)
            break;
    }
    {
        // The settings copy cannot be placed, nor the database copy taken back.
        RenameFault fault({}, 3);
        backup(QStringLiteral("file.later"));
    }
    // What the next start does, and why, in the program's words: no journal or temporary named.
    EXPECT_EQ(dialogs.lastText(),
              modBackup::kBackupPending + QStringLiteral("\r原因：读写“%1”时磁盘出错。").arg(backupFolder()));
    EXPECT_EQ(journals().size(), 1);
    ASSERT_TRUE(asIfThisCopyDied(userFolder()));
    RemoveStaleTemporaries();  // the next start
    EXPECT_TRUE(QFileInfo::exists(backupFolder() + QStringLiteral("/file.later")));
    EXPECT_TRUE(QFileInfo::exists(backupFolder() + QStringLiteral("/kd.later")));
    EXPECT_EQ(journals(), QStringList());
    EXPECT_EQ(QDir(backupFolder()).entryList({QStringLiteral("*.part-*")}, QDir::Files), QStringList());
}

// A backup to a folder outside the user folder, into which a killed backup left its temporary:
// the next backup there removes it, and nothing else of the folder.
TEST_F(BackupTest, TheNextBackupToAFolderRemovesTheTemporariesOfKilledBackupsThere)
{
    QTemporaryDir outside;
    const QStringList left{QStringLiteral("file.0408281029.part-999999999-0123456789abcdef0123456789abcdef"),
                           QStringLiteral("kd.0408281029.part-999999999-0123456789abcdef0123456789abcdef")};
    const QStringList others{QStringLiteral("file.0408281029.part-1"), QStringLiteral("notes.txt")};
    for (const QString& name : left + others)
        writeFile(outside.path() + u'/' + name, "x");
    frmBackup* w = open();
    w->txtDir[0]->setText(outside.path() + u'/');
    w->cmdOK_Click();
    ASSERT_EQ(dialogs.lastText(), QStringLiteral("数据库已备份成功！          "));
    QStringList expected = others + QStringList{QStringLiteral("file.0408281030"), QStringLiteral("kd.0408281030")};
    expected.sort();
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), expected);
}

// A Backup folder linked out of the data root gets no backup, whether the link leads to a folder
// or nowhere; the refusal names the link.
TEST_F(BackupTest, ABackupFolderLinkedOutOfTheDataRootIsRefused)
{
    QTemporaryDir outside;
    ASSERT_TRUE(QDir(backupFolder()).removeRecursively());
    frmBackup* w = open();
    for (const QString& target : {outside.path(), outside.path() + QStringLiteral("/gone")}) {
        SCOPED_TRACE(target.toStdString());
        QFile::remove(backupFolder());
        ASSERT_TRUE(QFile::link(target, backupFolder()));
        dialogs.clear();
        w->txtDir[0]->setText(backupFolder() + u'/');
        w->cmdOK_Click();
        EXPECT_EQ(dialogs.lastText(),
                  QStringLiteral("“%1”是指向其所在文件夹之外的链接，程序不经由它写入文件。请删除该链接后重试。")
                      .arg(backupFolder()));
        EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
    }
}
