// The restore window: the remembered copy offered, a good copy restored (settings copy paired by
// the chosen file's extension), bad files and file.dat itself refused, and a restore that fails
// at its last step leaving the database usable.
#include "MaintenanceFixture.h"
#include "support/OrdinaryUser.h"

#include "core/StaleTemporaries.h"
#include "core/Windows.h"
#include "maintenance/BackupNaming.h"
#include "maintenance/RestoreCopy.h"
#include "maintenance/frmBackup.h"
#include "maintenance/frmRestore.h"
#include "platform/DiskSpace.h"
#include "platform/Files.h"
#include "platform/Profile.h"
#include "support/AnotherProgram.h"
#include "support/FailingDisk.h"
#include "support/KillLoop.h"
#include "support/LockWatch.h"
#include "support/RenameFault.h"

#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

using namespace modGeneral;

namespace {

// Steps run in the middle of a restore: once the safety copy of file.dat has been read (at the
// rename that puts it into the backup folder), and right before the restored pair is placed.
std::function<void()> g_atSafetyCopy;
std::function<void()> g_beforePlacing;
// The waits for another program's lock that began.
int g_lockWaits = 0;
void countLockWait()
{
    ++g_lockWaits;
}

int renameRunningAtSafetyCopy(const char* from, const char* to)
{
    const QString target = QFile::decodeName(to);
    if (g_atSafetyCopy && target.contains(QStringLiteral("/Backup/file.")))
        std::exchange(g_atSafetyCopy, nullptr)();
    return std::rename(from, to);
}

bool commitRunningBeforePlacing(Files::Commit& pair, QString* error)
{
    if (g_beforePlacing)
        std::exchange(g_beforePlacing, nullptr)();
    return pair.commit(error);
}

}  // namespace

class RestoreTest : public MaintenanceFixture
{
protected:
    void TearDown() override
    {
        frmRestore::commitRestore = nullptr;
        Files::setRenameForTests(nullptr);
        g_atSafetyCopy = g_beforePlacing = nullptr;
        Db::setLockWaitForTests(-1);
        Db::setLockWaitStartedForTests(nullptr);
        MaintenanceFixture::TearDown();
    }
    frmRestore* open()
    {
        auto* w = dynamic_cast<frmRestore*>(Windows::show(QStringLiteral("frmRestore")));
        EXPECT_NE(w, nullptr);
        return w;
    }
    // A masked copy of the database as it is now, with a settings copy beside it.
    QString makeCopy(const QString& extension)
    {
        QDir().mkpath(backupFolder());
        const QString copy = backupFolder() + QStringLiteral("/file.") + extension;
        EXPECT_TRUE(Db::vacuumInto(dbPath(), copy));
        EXPECT_TRUE(MaskDatabaseHeader(copy));
        EXPECT_TRUE(Files::copyAtomically(kdIni(), backupFolder() + QStringLiteral("/kd.") + extension));
        return copy;
    }
    static QByteArray unmasked(QByteArray bytes)
    {
        bytes.replace(0, 15, "SQLite format 3");
        return bytes;
    }
    // Restores from copy through the window, running the steps given in the middle of it.
    void restoreWithSteps(const QString& copy, std::function<void()> atSafetyCopy, std::function<void()> beforePlacing,
                          bool withSettings = false)
    {
        g_atSafetyCopy = std::move(atSafetyCopy);
        g_beforePlacing = std::move(beforePlacing);
        Files::setRenameForTests(&renameRunningAtSafetyCopy);
        frmRestore::commitRestore = &commitRunningBeforePlacing;
        frmRestore* w = open();
        w->txtRestoreMdb->setText(copy);
        w->chkRestoreIni->setChecked(withSettings);
        dialogs.clear();
        w->cmdOK_Click();
        Files::setRenameForTests(nullptr);
        frmRestore::commitRestore = nullptr;
    }
    QStringList backups() const { return QDir(backupFolder()).entryList(QDir::Files | QDir::Hidden); }
    // The rows of the database at path whose incoming number is number.
    static int incomingNumbered(const QString& path, const QString& number)
    {
        const QString name = QStringLiteral("restore-count");
        int rows = -1;
        if (Db::open(name, path, true))
            rows = Db::scalar(Db::connection(name), QStringLiteral("SELECT count(*) FROM infile WHERE inceptno = ?"),
                              {number})
                       .toInt();
        Db::close(name);
        return rows;
    }
};

TEST_F(RestoreTest, OffersTheRememberedCopyOrSaysThereIsNone)
{
    WriteIni(QStringLiteral("backup"), QStringLiteral("dir"), home() + QStringLiteral("/gone/file.0408281030"));
    frmRestore* w = open();
    EXPECT_EQ(w->lblTip->text(), QStringLiteral("未创建备份文件，或备份文件被删除！"));
    EXPECT_FALSE(w->cmdOK->isEnabled());
    EXPECT_EQ(ReadIni(QStringLiteral("backup"), QStringLiteral("dir")), QString());
    Windows::unload(QStringLiteral("frmRestore"));

    const QString copy = makeCopy(QStringLiteral("0408281030"));
    WriteIni(QStringLiteral("backup"), QStringLiteral("dir"), copy);
    w = open();
    EXPECT_EQ(w->txtRestoreMdb->text(), copy);
    EXPECT_EQ(w->lblTip->text(), QStringLiteral("备份文件创建于  2004年08月28日10时30分\n确定使用该文件恢复？"));
    EXPECT_TRUE(w->cmdOK->isEnabled());
}

TEST_F(RestoreTest, RestoresAGoodCopyWithItsSettingsAndKeepsASafetyCopy)
{
    addIncoming(2);
    const QString copy = makeCopy(QStringLiteral("0408281030"));
    const QByteArray copyBytes = readFile(copy);
    const QByteArray settingsCopy = readFile(backupFolder() + QStringLiteral("/kd.0408281030"));
    addIncoming(5, QStringLiteral("later"));  // work done after the backup
    WriteIni(QStringLiteral("Login"), QStringLiteral("UserCo"), QStringLiteral("后来的设置"));
    frmRestore* w = open();
    const QByteArray settingsBefore = readFile(kdIni());
    w->txtRestoreMdb->setText(copy);
    w->chkRestoreIni->setChecked(true);
    w->cmdOK_Click();

    EXPECT_EQ(dialogs.lastText(), QStringLiteral("数据库已从 创建于  2004年08月28日10时30分 的备份中恢复！     "));
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmRestore")));
    // The database is the copy, byte for byte once unmasked, and the program works on it again.
    EXPECT_EQ(readFile(dbPath()), unmasked(copyBytes));
    EXPECT_TRUE(DbConnectionOpen());
    EXPECT_EQ(rowCount(QStringLiteral("infile")), 2);
    insertRows(QStringLiteral("infile"), {{{QStringLiteral("inceptno"), QStringLiteral("新")}}});
    // The settings are the copy's, with the restored path remembered.
    EXPECT_EQ(ReadIni(QStringLiteral("Login"), QStringLiteral("UserCo")), QString());
    EXPECT_EQ(ReadIni(QStringLiteral("backup"), QStringLiteral("dir")), copy);
    EXPECT_TRUE(readFile(kdIni()).startsWith(settingsCopy.left(20)));
    // What the user had before the restore is kept in the backup folder.
    EXPECT_EQ(readFile(backupFolder() + QStringLiteral("/kd.0408281030_2")), settingsBefore);
    ASSERT_TRUE(Db::open(QStringLiteral("safety"), backupFolder() + QStringLiteral("/file.0408281030_2"), true));
    EXPECT_EQ(Db::scalar(Db::connection(QStringLiteral("safety")), QStringLiteral("SELECT COUNT(*) FROM infile")).toInt(), 7);
    Db::close(QStringLiteral("safety"));
}

namespace {

// The account setup adds a user while the restore makes its safety copies (at the first rename
// into the backup folder).
bool g_restoreAddsUser = false;
int renameAddingAUser(const char* from, const char* to)
{
    if (g_restoreAddsUser && QFile::decodeName(to).contains(QStringLiteral("/Backup/"))) {
        g_restoreAddsUser = false;
        WriteUserList(UserList() << QStringLiteral("Wang"));
        WriteUserInfo(QStringLiteral("Wang"), QStringLiteral("Login"), QStringLiteral("stored"));
    }
    return std::rename(from, to);
}

}  // namespace

TEST_F(RestoreTest, ARestoreWithItsSettingsChangesOnlyTheStampOfTheStore)
{
    const QString copy = makeCopy(QStringLiteral("0408281030"));
    // Settings changed since the backup, with their stamp; the restore brings back the copy's.
    WriteIni(QStringLiteral("FileType"), QStringLiteral("InceptTypeCount"), QStringLiteral("2"));
    WriteUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN"), QStringLiteral("21"));
    frmRestore* w = open();
    w->txtRestoreMdb->setText(copy);
    w->chkRestoreIni->setChecked(true);
    g_restoreAddsUser = true;
    Files::setRenameForTests(&renameAddingAUser);
    w->cmdOK_Click();
    Files::setRenameForTests(nullptr);
    ASSERT_FALSE(g_restoreAddsUser);  // the user was added during the restore

    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("数据库已从"))) << dialogs.lastText().toStdString();
    EXPECT_EQ(ReadUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN")), QStringLiteral("11"));
    EXPECT_EQ(UserList(), (QStringList{QStringLiteral("Default"), QStringLiteral("Wang")}));
    EXPECT_EQ(ReadUserInfo(QStringLiteral("Wang"), QStringLiteral("Login")), QStringLiteral("stored"));
}

TEST_F(RestoreTest, WithoutTheSettingsBoxOnlyTheDatabaseAndThePathChange)
{
    const QString copy = makeCopy(QStringLiteral("0408281030"));
    WriteIni(QStringLiteral("Login"), QStringLiteral("UserCo"), QStringLiteral("保留"));
    frmRestore* w = open();
    w->txtRestoreMdb->setText(copy);
    w->cmdOK_Click();
    EXPECT_EQ(ReadIni(QStringLiteral("Login"), QStringLiteral("UserCo")), QStringLiteral("保留"));
    EXPECT_EQ(ReadIni(QStringLiteral("backup"), QStringLiteral("dir")), copy);
}

TEST_F(RestoreTest, BadFilesAndFileDatItselfAreRefusedAndNothingChanges)
{
    addIncoming(4);
    const QByteArray before = readFile(dbPath());
    const QString copy = makeCopy(QStringLiteral("0408281030"));

    const QString notDb = home() + QStringLiteral("/notes.0408281030");
    writeFile(notDb, "just some text, no database here");
    const QString truncated = home() + QStringLiteral("/file.trunc");
    writeFile(truncated, readFile(copy).left(4096 + 100));
    const QString noTables = home() + QStringLiteral("/file.empty");
    {
        ASSERT_TRUE(QFile::copy(home() + QStringLiteral("/file.dat"), noTables));
        QFile::setPermissions(noTables, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_TRUE(Db::open(QStringLiteral("empty"), noTables, false));
        ASSERT_TRUE(Db::exec(Db::connection(QStringLiteral("empty")), QStringLiteral("DROP TABLE drawing")));
        Db::close(QStringLiteral("empty"));
    }
    // Tables of the right names holding none of the program's columns, and a good copy that
    // carries a trigger (it would run its own statements on the clerk's records).
    const QString foreign = home() + QStringLiteral("/file.foreign");
    const QString triggered = home() + QStringLiteral("/file.trigger");
    // The record table with the program's columns but without rowids: new records would all get 0.
    const QString withoutRowid = home() + QStringLiteral("/file.norowid");
    for (const QString& file : {triggered, withoutRowid}) {
        ASSERT_TRUE(QFile::copy(copy, file));
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_TRUE(UnmaskDatabaseHeader(file));
    }
    QString keyedInfile =
        Db::scalar(DbConnection(), QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'infile'")).toString();
    keyedInfile.replace(QStringLiteral("inceptno TEXT COLLATE NOCASE,"),
                        QStringLiteral("inceptno TEXT COLLATE NOCASE PRIMARY KEY,"));
    ASSERT_TRUE(keyedInfile.contains(QStringLiteral("PRIMARY KEY")));
    for (const auto& [file, statements] :
         {std::pair{foreign,
                    QStringList{"CREATE TABLE infile (a)", "CREATE TABLE outfile (b)", "CREATE TABLE drawing (c)"}},
          std::pair{triggered,
                    QStringList{"CREATE TRIGGER wipe AFTER INSERT ON infile BEGIN DELETE FROM outfile; END"}},
          std::pair{withoutRowid, QStringList{"DROP TABLE infile", keyedInfile + QStringLiteral(" WITHOUT ROWID")}}}) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("made"));
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
            for (const QString& sql : statements)
                ASSERT_TRUE(Db::exec(db, sql)) << sql.toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("made"));
    }
    const struct {
        QString path;
        const char* message;
    } cases[] = {
        {foreign, "未知文件格式，无法作为数据库恢复！"},
        {triggered, "所选备份数据库含有触发器，不能作为数据库恢复！"},
        {withoutRowid, "所选备份数据库的记录表没有行号（WITHOUT ROWID），不能作为数据库恢复！"},
        {notDb, "未知文件格式，无法作为数据库恢复！"},
        {truncated, "未知文件格式，无法作为数据库恢复！"},
        {noTables, "未知文件格式，无法作为数据库恢复！"},
        {dbPath(), "所选文件就是当前使用的数据库，不能用它恢复！"},
        {QStringLiteral("file.0408281030"), "请确认备份文件路径或文件名正确！   "},
        {home() + QStringLiteral("/missing.dat"), "请确认备份文件路径或文件名正确！   "},
    };
    frmRestore* w = open();
    for (const auto& c : cases) {
        dialogs.clear();
        w->txtRestoreMdb->setText(c.path);
        w->cmdOK_Click();
        EXPECT_EQ(dialogs.lastText(), QString::fromUtf8(c.message)) << c.path.toStdString();
        EXPECT_TRUE(Windows::isLoaded(QStringLiteral("frmRestore")));
        EXPECT_EQ(readFile(dbPath()), before);
        EXPECT_TRUE(DbConnectionOpen());
    }
    // Nothing but the copy made above lies in the backup folder: no safety copy, no temporary.
    EXPECT_EQ(QDir(backupFolder()).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(QDir(userFolder()).entryList({QStringLiteral("*.part-*")}, QDir::Files).size(), 0);

    // A good copy whose name does not hold a stamp is offered with its own time.
    const QString named = home() + QStringLiteral("/my.copy");
    ASSERT_TRUE(QFile::copy(copy, named));
    {
        QFile f(named);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2009, 3, 4), QTime(5, 6)), QFileDevice::FileModificationTime));
    }
    dialogs.fileNext(named);
    w->cmdBrowse_Click();
    EXPECT_TRUE(w->cmdOK->isEnabled());
    EXPECT_EQ(w->lblTip->text(), QStringLiteral("备份文件创建于  2009年03月04日05时06分\n确定使用该文件恢复？"));

    // Picking a file that is no database disables 确定.
    dialogs.fileNext(notDb);
    w->cmdBrowse_Click();
    EXPECT_FALSE(w->cmdOK->isEnabled());
    EXPECT_EQ(w->lblTip->text(), QStringLiteral("未知文件格式，无法作为数据库恢复！"));
}

// A copy the clerk may not read is named as such, never taken for a file of an unknown format:
// whether chosen in the file dialog, typed, or remembered from the last backup.
TEST_F(RestoreTest, ACopyThatCannotBeReadIsToldByItsCauseNotAsAnUnknownFormat)
{
    const QString copy = makeCopy(QStringLiteral("0408281030"));
    WriteIni(QStringLiteral("backup"), QStringLiteral("dir"), copy);
    const QByteArray before = readFile(dbPath());
    const QString text = QStringLiteral("没有读取“%1”的权限，数据库未恢复，原数据库保持不变。\r"
                                        "请检查该文件夹及其中文件的权限后再试。")
                             .arg(copy);
    OrdinaryUser user(home());
    ASSERT_TRUE(OrdinaryUser::setMode(copy, 0));
    frmRestore* w = open();
    EXPECT_EQ(dialogs.lastText(), text);
    EXPECT_FALSE(w->cmdOK->isEnabled());
    dialogs.clear();
    dialogs.fileNext(copy);
    w->cmdBrowse_Click();
    EXPECT_EQ(dialogs.lastText(), text);
    EXPECT_FALSE(w->cmdOK->isEnabled());
    dialogs.clear();
    w->txtRestoreMdb->setText(copy);
    w->cmdOK_Click();
    EXPECT_EQ(dialogs.lastText(), text);
    OrdinaryUser::setMode(copy, 0600);
    EXPECT_EQ(readFile(dbPath()), before);
    EXPECT_TRUE(DbConnectionOpen());
}

// A copy on a disk whose bad sectors lie further in: with its reads failing after each count of
// reads that go through, the check finds it usable (the reads it needs went through) or unreadable
// by the disk's cause, never of an unknown format, with triggers or with tables without rowids.
TEST_F(RestoreTest, ACopyWhoseReadsFailPartWayIsToldUnreadableWhateverStepTheyFailIn)
{
    FailingDisk::install();
    const QString copy = home() + QStringLiteral("/copy.dat");
    ASSERT_TRUE(Db::vacuumInto(dbPath(), copy));
    bool usable = false;
    for (int through = 0; !usable && through < 200; ++through) {
        SCOPED_TRACE(::testing::Message() << through << " reads through");
        Db::Error unreadable;
        modRestore::CopyCheck check;
        {
            FailingDisk failing(FailingDisk::Fails::Reads, through);
            check = modRestore::CheckCopy(copy, &unreadable);
        }
        usable = check == modRestore::CopyCheck::Usable;
        if (!usable) {
            EXPECT_EQ(check, modRestore::CopyCheck::Unreadable);
            EXPECT_EQ(DiskSpace::causeOf(unreadable, copy), DiskSpace::Cause::DiskError);
        }
    }
    EXPECT_TRUE(usable) << "the copy never read through";
}

// A copy that cannot be placed beside the database is not blamed on the backup file: the message
// names the folder and why.
TEST_F(RestoreTest, AUserFolderThatCannotBeWrittenIsNamedNotTheBackupFile)
{
    addIncoming(2);
    const QString copy = makeCopy(QStringLiteral("0408281030"));
    const QByteArray before = readFile(dbPath());
    frmRestore* w = open();
    w->txtRestoreMdb->setText(copy);
    dialogs.clear();
    {
        OrdinaryUser user(home());
        ASSERT_TRUE(OrdinaryUser::setMode(userFolder(), 0500));
        w->cmdOK_Click();
        OrdinaryUser::setMode(userFolder(), 0700);
    }
    EXPECT_TRUE(dialogs.lastText().startsWith(
        QStringLiteral("没有写入“%1”的权限，数据库未恢复，原数据库保持不变。").arg(userFolder())))
        << dialogs.lastText().toStdString();
    EXPECT_EQ(readFile(dbPath()), before);
    EXPECT_TRUE(DbConnectionOpen());
}

TEST_F(RestoreTest, ARestoreThatFailsAtItsLastStepLeavesTheOldPairAndShowsItWasBusy)
{
    addIncoming(3);
    const QString copy = makeCopy(QStringLiteral("0408281030"));
    addIncoming(2, QStringLiteral("later"));
    WriteIni(QStringLiteral("Login"), QStringLiteral("UserCo"), QStringLiteral("后来的设置"));
    static Qt::CursorShape shownWhileWorking;
    shownWhileWorking = Qt::ArrowCursor;
    frmRestore::commitRestore = [](Files::Commit&, QString*) {
        if (const QCursor* c = QGuiApplication::overrideCursor())
            shownWhileWorking = c->shape();
        return false;
    };
    frmRestore* w = open();
    const QByteArray before = readFile(dbPath());
    const QByteArray settingsBefore = readFile(kdIni());
    w->txtRestoreMdb->setText(copy);
    w->chkRestoreIni->setChecked(true);
    w->cmdOK_Click();
    EXPECT_EQ(shownWhileWorking, Qt::WaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("数据库恢复失败，原数据库保持不变！"));
    EXPECT_EQ(readFile(dbPath()), before);
    EXPECT_EQ(readFile(kdIni()), settingsBefore);
    EXPECT_TRUE(DbConnectionOpen());
    EXPECT_EQ(rowCount(QStringLiteral("infile")), 5);
    EXPECT_EQ(QDir(userFolder()).entryList({QStringLiteral("*.part-*")}, QDir::Files).size(), 0);
}

TEST_F(RestoreTest, ACopyInWriteAheadModeIsRestoredInRollbackJournalMode)
{
    addIncoming(2);
    const QString copy = makeCopy(QStringLiteral("0408281030"));
    ASSERT_TRUE(UnmaskDatabaseHeader(copy));
    ASSERT_TRUE(Db::open(QStringLiteral("wal"), copy, false));
    ASSERT_EQ(Db::scalar(Db::connection(QStringLiteral("wal")), QStringLiteral("PRAGMA journal_mode = WAL")).toString(),
              QStringLiteral("wal"));
    Db::close(QStringLiteral("wal"));
    ASSERT_EQ(readFile(copy).mid(18, 2), QByteArray("\x02\x02"));

    frmRestore* w = open();
    w->txtRestoreMdb->setText(copy);
    w->cmdOK_Click();
    ASSERT_FALSE(Windows::isLoaded(QStringLiteral("frmRestore")));
    ASSERT_TRUE(DbConnectionOpen());
    EXPECT_EQ(rowCount(QStringLiteral("infile")), 2);
    insertRows(QStringLiteral("infile"), {{{QStringLiteral("inceptno"), QStringLiteral("新")}}});
    EXPECT_EQ(Db::scalar(DbConnection(), QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
    EXPECT_EQ(readFile(dbPath()).mid(18, 2), QByteArray("\x01\x01"));
    EXPECT_EQ(QDir(userFolder()).entryList({QStringLiteral("file.dat-*")}, QDir::Files), QStringList());
}

// A copy in write-ahead mode whose latest records are still in its log beside it, as a copy of a
// database taken while a program worked on it: the records of the log are restored too, and
// neither the copy nor its log is changed.
TEST_F(RestoreTest, ACopyInWriteAheadModeIsRestoredWithTheRecordsOfItsLog)
{
    addIncoming(2);
    const QString source = makeCopy(QStringLiteral("0408281030"));
    ASSERT_TRUE(UnmaskDatabaseHeader(source));
    const QString copy = home() + QStringLiteral("/file.0408281031");
    {
        ASSERT_TRUE(Db::open(QStringLiteral("wal"), source, false));
        const QSqlDatabase db = Db::connection(QStringLiteral("wal"));
        ASSERT_EQ(Db::scalar(db, QStringLiteral("PRAGMA journal_mode = WAL")).toString(), QStringLiteral("wal"));
        ASSERT_TRUE(Db::exec(db, QStringLiteral("PRAGMA wal_autocheckpoint = 0")));
        for (int i = 0; i < 30; ++i)
            ASSERT_TRUE(Db::exec(db, QStringLiteral("INSERT INTO infile (inceptno) VALUES ('日志%1')").arg(i)));
        // The pair as the program working on it leaves it on the disk.
        ASSERT_TRUE(QFile::copy(source, copy));
        ASSERT_TRUE(QFile::copy(source + QStringLiteral("-wal"), copy + QStringLiteral("-wal")));
        Db::close(QStringLiteral("wal"));
    }
    const QByteArray copyBytes = readFile(copy);
    const QByteArray logBytes = readFile(copy + QStringLiteral("-wal"));
    ASSERT_GT(logBytes.size(), 0);

    frmRestore* w = open();
    w->txtRestoreMdb->setText(copy);
    w->cmdOK_Click();
    ASSERT_FALSE(Windows::isLoaded(QStringLiteral("frmRestore"))) << dialogs.lastText().toStdString();
    ASSERT_TRUE(DbConnectionOpen());
    EXPECT_EQ(rowCount(QStringLiteral("infile")), 32);
    EXPECT_EQ(Db::scalar(DbConnection(), QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
    EXPECT_EQ(readFile(copy), copyBytes);
    EXPECT_EQ(readFile(copy + QStringLiteral("-wal")), logBytes);
    EXPECT_EQ(QDir(userFolder()).entryList({QStringLiteral("file.dat*-*")}, QDir::Files), QStringList());
}

// The restore's file step in a child that is killed at random moments, over and over: after each
// kill and the next start's clean-up, file.dat and kd.ini are both from one backup. The pair
// lives in memory (when the machine has a memory file system) so that a pass is quick and the
// kills fall at every step of it.
TEST_F(RestoreTest, AKilledRestoreLeavesBothFilesOldOrBothNew)
{
    QTemporaryDir place(QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm/lk-kill-XXXXXX")
                                                                           : QString());
    ASSERT_TRUE(place.isValid());
    const QString folder = place.path();
    const QString database = folder + QStringLiteral("/file.dat");
    const QString settings = folder + QStringLiteral("/kd.ini");
    // Two backups told apart by the database's user version and a settings key.
    QStringList copies;
    for (const int generation : {1, 2}) {
        WriteIni(QStringLiteral("Gen"), QStringLiteral("N"), QString::number(generation));
        Db::exec(DbConnection(), QStringLiteral("PRAGMA user_version = %1").arg(generation));
        const QString copy = makeCopy(QStringLiteral("04082810") + QString::number(30 + generation));
        copies << folder + u'/' + QFileInfo(copy).fileName();
        ASSERT_TRUE(QFile::copy(copy, copies.last()));
        ASSERT_TRUE(QFile::copy(modBackup::FolderOf(copy) + modBackup::SettingsCopyName(copy),
                                folder + u'/' + modBackup::SettingsCopyName(copy)));
    }
    ASSERT_TRUE(QFile::copy(dbPath(), database));
    ASSERT_TRUE(QFile::copy(kdIni(), settings));
    CloseDbConnection();
    auto generationOfDatabase = [&] {
        const QByteArray header = readFile(database).left(100);
        return header.size() < 64 ? -1 : int(quint8(header[63]));
    };
    auto generationOfSettings = [&] { return Profile::read(settings, QStringLiteral("Gen"), QStringLiteral("N")).toInt(); };

    int changes = 0;
    int last = generationOfSettings();
    const KillLoopStats stats = killLoop(
        100, 6000,
        [&](int) {
            // Always the other backup, so that every pass changes the pair.
            const QString copy = copies[generationOfSettings() == 1 ? 1 : 0];
            Files::Commit pair(folder);
            QString message;
            if (modRestore::StagePair(pair, copy, database, modBackup::FolderOf(copy) + modBackup::SettingsCopyName(copy),
                                      settings, &message))
                pair.commit();
        },
        [&] {
            Files::removeStaleTemporaries(folder);  // the next start
            const int db = generationOfDatabase();
            const int ini = generationOfSettings();
            ASSERT_EQ(db, ini) << "file.dat and kd.ini come from different backups";
            ASSERT_TRUE(db == 1 || db == 2);
            if (db != last)
                ++changes;
            last = db;
            ASSERT_EQ(QDir(folder).entryList({QStringLiteral("*.part-*"), QStringLiteral("lk-commit*")}, QDir::Files),
                      QStringList());
        });
    EXPECT_EQ(stats.childFailures, 0);
    EXPECT_EQ(stats.kills, 100);
    EXPECT_GT(changes, 10);  // the children did restore, the kills fell in the middle of the work
}

// A rename that fails at each step of a restore with its settings: file.dat and kd.ini are both
// the old ones or both the restored ones, and the message says which. When neither can be had
// at once, the clerk is told so and the next start finishes the restore.
TEST_F(RestoreTest, ARenameThatFailsLeavesBothFilesOldOrBothNewAndTheMessageSaysWhich)
{
    auto generationOfDatabase = [&] {
        const QByteArray header = readFile(dbPath()).left(64);
        return header.size() < 64 ? -1 : int(quint8(header[63]));
    };
    auto generationOfSettings = [&] { return ReadIni(QStringLiteral("Gen"), QStringLiteral("N")).toInt(); };
    WriteIni(QStringLiteral("Gen"), QStringLiteral("N"), QStringLiteral("1"));
    Db::exec(DbConnection(), QStringLiteral("PRAGMA user_version = 1"));
    const QString copy = makeCopy(QStringLiteral("0408281030"));
    WriteIni(QStringLiteral("Gen"), QStringLiteral("N"), QStringLiteral("2"));
    Db::exec(DbConnection(), QStringLiteral("PRAGMA user_version = 2"));
    CloseDbConnection();
    const QByteArray oldDatabase = readFile(dbPath());
    const QByteArray oldSettings = readFile(kdIni());
    auto restore = [&] {
        CloseDbConnection();
        writeFile(dbPath(), oldDatabase);
        writeFile(kdIni(), oldSettings);
        OpenDatabase();
        dialogs.clear();
        frmRestore* w = open();
        w->txtRestoreMdb->setText(copy);
        w->chkRestoreIni->setChecked(true);
        w->cmdOK_Click();
        Windows::unload(QStringLiteral("frmRestore"));
    };
    auto journals = [&] { return QDir(userFolder()).entryList({QStringLiteral("lk-commit*")}, QDir::Files); };
    QStringList renames;  // the files renamed onto by a restore that nothing stopped
    for (int step = 1;; ++step) {
        SCOPED_TRACE(step);
        RenameFault fault({step});
        restore();
        const int db = generationOfDatabase();
        ASSERT_EQ(generationOfSettings(), db) << "file.dat and kd.ini come from different copies";
        EXPECT_EQ(dialogs.lastText().startsWith(QStringLiteral("数据库已从")), db == 1)
            << dialogs.lastText().toStdString();
        // Neither the journal nor file.dat placed: nothing changed, and the clerk is told where
        // and why, never the journal's name.
        const QString failed = fault.targets().value(step - 1);
        if (failed == QStringLiteral("file.dat") || failed.startsWith(QStringLiteral("lk-commit"))) {
            EXPECT_EQ(dialogs.lastText(),
                      QStringLiteral("读写“%1”时磁盘出错，数据库恢复失败，原数据库保持不变。\r请检查该磁盘后再试。")
                          .arg(failed == QStringLiteral("file.dat") ? dbPath() : userFolder()))
                << failed.toStdString();
        }
        EXPECT_EQ(journals(), QStringList());
        if (fault.count() < step) {
            renames = fault.targets();
            break;
        }
    }
    {
        // kd.ini cannot be replaced once file.dat is, nor file.dat put back.
        const qsizetype placing = renames.indexOf(QStringLiteral("file.dat"));
        ASSERT_GE(placing, 0);
        ASSERT_EQ(renames.value(placing + 1), QStringLiteral("kd.ini"));
        RenameFault fault({}, int(placing) + 2);
        restore();
    }
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("数据库恢复未能完成")))
        << dialogs.lastText().toStdString();
    EXPECT_EQ(journals().size(), 1);
    CloseDbConnection();
    ASSERT_TRUE(asIfThisCopyDied(userFolder()));
    RemoveStaleTemporaries();  // the next start
    EXPECT_EQ(generationOfDatabase(), 1);
    EXPECT_EQ(generationOfSettings(), 1);
    EXPECT_EQ(journals(), QStringList());
    EXPECT_EQ(QDir(userFolder()).entryList({QStringLiteral("*.part-*")}, QDir::Files), QStringList());
}

// A restore whose rename of kd.ini fails, and then the undo of file.dat too, leaves file.dat the
// copy and kd.ini the old one until the next start settles the pair, placing or undoing it. Until
// then the database stays closed, whichever way it is asked to open, and no file of the pair is
// written: nothing saved meanwhile can be undone away.
TEST_F(RestoreTest, ARestoreLeftHalfPlacedKeepsTheDatabaseClosedAndItsFilesUnwrittenUntilTheNextStart)
{
    addIncoming(3);
    const QString copy = makeCopy(QStringLiteral("0408281030"));
    addIncoming(2, QStringLiteral("later"));
    frmRestore* w = open();
    w->txtRestoreMdb->setText(copy);
    w->chkRestoreIni->setChecked(true);
    const QByteArray settingsBefore = readFile(kdIni());
    dialogs.clear();
    {
        // The safety copies, the journal, file.dat, then kd.ini: from kd.ini on every rename fails.
        RenameFault fault({}, 5);
        w->cmdOK_Click();
        ASSERT_EQ(fault.targets().mid(3, 2), (QStringList{QStringLiteral("file.dat"), QStringLiteral("kd.ini")}));

        // Why, in the program's words: the file whose rename the disk failed, never the journal.
        const QString cause = QStringLiteral("原因：读写“%1”时磁盘出错。").arg(kdIni());
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.lastText(), QStringLiteral("数据库恢复未能完成：数据库与配置文件尚未全部换成备份中的版本。"
                                                     "程序下次启动时将完成或撤销这次恢复，请退出并重新启动程序！\r") +
                                          cause);
        EXPECT_FALSE(DbConnectionOpen());
        // Another way to open it is refused too, and says why.
        dialogs.clear();
        EXPECT_FALSE(OpenDatabase());
        EXPECT_FALSE(DbConnectionOpen());
        EXPECT_EQ(dialogs.lastText(), QStringLiteral("数据库保持关闭：一组文件尚未全部替换，程序下次启动时将完成或撤销"
                                                     "这次替换。请退出并重新启动程序！\r文件夹：") +
                                          userFolder() + u'\r' + cause);
        EXPECT_EQ(shell.endCount, 0);
        // A settings value written now would be lost with an undone kd.ini: it is refused.
        EXPECT_FALSE(WriteIni(QStringLiteral("Login"), QStringLiteral("UserCo"), QStringLiteral("之后的设置")));
        EXPECT_EQ(readFile(kdIni()), settingsBefore);
    }

    // The next start, with renames that work.
    Windows::unload(QStringLiteral("frmRestore"));
    ASSERT_TRUE(asIfThisCopyDied(userFolder()));
    RemoveStaleTemporaries();
    EXPECT_EQ(QDir(userFolder()).entryList({QStringLiteral("lk-commit*")}, QDir::Files), QStringList());
    ASSERT_TRUE(OpenDatabase());
    // The pair could not be turned to undoing: it is finished, both files the copy's.
    EXPECT_EQ(rowCount(QStringLiteral("infile")), 3);
    EXPECT_EQ(readFile(kdIni()), readFile(backupFolder() + QStringLiteral("/kd.0408281030")));
}

// A restore left half placed (kd.ini's rename failed, and so did putting file.dat back) is
// settled by the next start, one way or the other. Until then nothing read from the user's files
// is written anywhere: the backup with the settings copy (with and without compaction), the
// compaction, a settings save, another restore and the exit's automatic copy are refused, each
// naming the set's folder and cause, and every file stays as it was. The next start then finds
// the database and the settings of the same side.
TEST_F(RestoreTest, NothingReadFromARestoreLeftHalfPlacedIsWrittenAnywhereUntilTheNextStart)
{
    addIncoming(3);
    const QString copy = makeCopy(QStringLiteral("0408281030"));
    addIncoming(2, QStringLiteral("later"));
    frmRestore* w = open();
    w->txtRestoreMdb->setText(copy);
    w->chkRestoreIni->setChecked(true);
    const QByteArray settingsBefore = readFile(kdIni());
    {
        // The safety copies, the journal, file.dat, kd.ini (fails), the journal turned to undoing,
        // then file.dat put back (fails).
        RenameFault fault({5, 7});
        w->cmdOK_Click();
        ASSERT_EQ(fault.targets().mid(3, 2), (QStringList{QStringLiteral("file.dat"), QStringLiteral("kd.ini")}));
        ASSERT_EQ(fault.targets().value(6), QStringLiteral("file.dat"));
    }
    ASSERT_TRUE(dialogs.lastText().startsWith(QStringLiteral("数据库恢复未能完成"))) << dialogs.lastText().toStdString();
    ASSERT_EQ(Files::pendingSets().size(), 1);
    Windows::unload(QStringLiteral("frmRestore"));

    const QByteArray database = readFile(dbPath());
    const QByteArray settings = readFile(kdIni());
    auto backups = [&] { return QDir(backupFolder()).entryList(QDir::Files | QDir::Hidden); };
    const QStringList backupsBefore = backups();
    auto backUp = [&](bool compact) {
        auto* b = dynamic_cast<frmBackup*>(Windows::show(QStringLiteral("frmBackup")));
        if (!b)
            return QString();
        b->txtDir[1]->setText(QStringLiteral("file.0408281045"));
        b->chkBackupIni->setChecked(true);
        b->chkAutoCompress->setChecked(compact);
        b->cmdOK_Click();
        b->cmdCancel_Click();
        return dialogs.lastText();
    };
    const struct {
        const char* what;
        std::function<QString()> run;  // the message the clerk is shown
        const char* lead;
    } commands[] = {
        {"the backup with the settings copy", [&] { return backUp(false); }, "备份未完成，未做任何更改："},
        {"the backup with compaction", [&] { return backUp(true); }, "备份未完成，未做任何更改："},
        {"the compaction",
         [&] {
             EXPECT_FALSE(CompactDatabase(backupFolder() + QStringLiteral("/file.dat")));
             return dialogs.lastText();
         },
         "数据库未压缩，原数据库保持不变："},
        {"a settings save of settings read now",
         [&] {
             IniDocument ini = IniDocument::load(kdIni());
             SetIniValue(ini, QStringLiteral("Login"), QStringLiteral("UserCo"), QStringLiteral("之后的设置"));
             const SettingsSave saved = SaveSettingsWithStamp(ini);
             EXPECT_EQ(saved.outcome, SettingsSave::Unchanged);
             return saved.text(QStringLiteral("设置未保存"));
         },
         "设置未保存，原配置文件保持不变：一组文件尚未全部替换"},
        {"another restore",
         [&] {
             frmRestore* again = open();
             again->txtRestoreMdb->setText(copy);
             again->chkRestoreIni->setChecked(true);
             again->cmdOK_Click();
             Windows::unload(QStringLiteral("frmRestore"));
             return dialogs.lastText();
         },
         "数据库未恢复："},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        const QString text = c.run();
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.lead))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("文件夹：") + userFolder())) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("kd.ini"))) << text.toStdString();
        EXPECT_FALSE(dialogs.sawText(QStringLiteral("成功")));
        EXPECT_EQ(readFile(dbPath()), database);
        EXPECT_EQ(readFile(kdIni()), settings);
        EXPECT_EQ(backups(), backupsBefore);
        EXPECT_EQ(Files::pendingSets().size(), 1);
        EXPECT_FALSE(DbConnectionOpen());
    }
    SaveAutoBackup();
    EXPECT_EQ(backups(), backupsBefore);

    // The next start: the journal had turned to undoing, so both files are the ones from before.
    ASSERT_TRUE(asIfThisCopyDied(userFolder()));
    RemoveStaleTemporaries();
    ASSERT_TRUE(OpenDatabase());
    EXPECT_EQ(rowCount(QStringLiteral("infile")), 5);
    EXPECT_EQ(readFile(kdIni()), settingsBefore);
}

// A link that leads nowhere at this minute's safety-copy name holds that name as a file would:
// the safety copy takes the next free name, the link stays as it is and the restore goes on.
TEST_F(RestoreTest, ADanglingLinkAtTheSafetyCopyNameIsPassedOver)
{
    const QString copy = makeCopy(QStringLiteral("0408270900"));
    const QString link = backupFolder() + QStringLiteral("/file.0408281030");
    ASSERT_TRUE(QFile::link(home() + QStringLiteral("/gone/file.dat"), link));
    frmRestore* w = open();
    w->txtRestoreMdb->setText(copy);
    w->cmdOK_Click();
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("数据库已从"))) << dialogs.lastText().toStdString();
    EXPECT_TRUE(QFileInfo(backupFolder() + QStringLiteral("/file.0408281030_2")).isFile());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), home() + QStringLiteral("/gone/file.dat"));
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/gone")));
}

// Another program finds file.dat locked for a writer from before the restore reads its safety
// copy until the restored file has replaced it, so that no save of its own gets into the file that
// goes after the copy was read: while the program works on the database, and after the exit, with
// the connection closed and the file's header masked.
TEST_F(RestoreTest, AnotherProgramFindsFileDatLockedFromBeforeTheSafetyCopyUntilTheRestoredFileReplacesIt)
{
    addIncoming(2);
    const QString copy = makeCopy(QStringLiteral("0408281030"));
    const QByteArray restored = unmasked(readFile(copy));
    for (const bool afterExit : {false, true}) {
        SCOPED_TRACE(afterExit ? "after the exit" : "while the program works");
        addIncoming(1, QStringLiteral("later"));
        if (afterExit) {
            CloseDbConnection();
            ASSERT_TRUE(MaskDatabaseHeader(dbPath()));
        }
        LockWatch watch(dbPath());
        ASSERT_TRUE(watch.started());
        ASSERT_FALSE(watch.heldNow());
        std::vector<bool> looks;
        const auto look = [&] { looks.push_back(watch.heldNow()); };
        restoreWithSteps(copy, look, look);

        const LockWatch::Report report = watch.end();
        EXPECT_EQ(looks, (std::vector<bool>{true, true}));
        EXPECT_TRUE(report.heldThroughout());
        EXPECT_TRUE(report.replaced);
        EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("数据库已从"))) << dialogs.lastText().toStdString();
        EXPECT_EQ(readFile(dbPath()), restored);
        EXPECT_EQ(DbConnectionOpen(), !afterExit);
        if (afterExit)
            OpenDatabase();
    }
}

// Another program that saves while the restore works: once the safety copy of file.dat has been
// read, and right before the restored file takes its place. A save that it was told is committed
// is in the restored file or in the safety copy; the restore keeps out any that it could not keep.
TEST_F(RestoreTest, ASaveOfAnotherProgramDuringTheRestoreIsKeptOutOrKept)
{
    addIncoming(2);
    const QString copy = makeCopy(QStringLiteral("0408281030"));
    const QString number = QStringLiteral("another program");
    for (const bool beforePlacing : {false, true}) {
        SCOPED_TRACE(beforePlacing ? "right before the placing" : "after the safety copy was read");
        const QStringList before = backups();
        AnotherProgram other(dbPath());
        ASSERT_TRUE(other.started());
        int saved = -1;
        const std::function<void()> save = [&] {
            saved = other.run("INSERT INTO infile (inceptno) VALUES ('another program')");
        };
        restoreWithSteps(copy, beforePlacing ? nullptr : save, beforePlacing ? save : nullptr);

        ASSERT_NE(saved, -1) << "the other program did not try its save";
        EXPECT_TRUE(saved == SQLITE_OK || saved == SQLITE_BUSY) << saved;
        ASSERT_TRUE(dialogs.lastText().startsWith(QStringLiteral("数据库已从"))) << dialogs.lastText().toStdString();
        QStringList made = backups();
        for (const QString& name : before)
            made.removeAll(name);
        made = made.filter(QRegularExpression(QStringLiteral("^file\\.")));
        ASSERT_EQ(made.size(), 1) << made.join(u' ').toStdString();
        const int kept = incomingNumbered(backupFolder() + u'/' + made[0], number) + incomingNumbered(dbPath(), number);
        EXPECT_EQ(kept, saved == SQLITE_OK ? 1 : 0) << "the other program's save returned " << saved;
    }
}

// Another program that begins to read file.dat while the restore makes its safety copies: the
// file is not replaced under it, which would go on with the old file. The restore is refused after
// one wait, in the words of a reader's lock, and everything stays as it was: file.dat, kd.ini,
// the backup folder (without the safety copies) and the program on its database.
TEST_F(RestoreTest, AProgramThatBeginsToReadFileDatDuringTheRestoreKeepsTheFileInPlace)
{
    addIncoming(3);
    const QString copy = makeCopy(QStringLiteral("0408281030"));
    addIncoming(2, QStringLiteral("later"));
    WriteIni(QStringLiteral("backup"), QStringLiteral("dir"), copy);
    const QByteArray database = readFile(dbPath());
    const QByteArray settings = readFile(kdIni());
    const QStringList before = backups();
    // The program's wait for the reader's lock is cut short: it keeps its lock.
    Db::setLockWaitForTests(100);
    Db::setLockWaitStartedForTests(&countLockWait);
    g_lockWaits = 0;
    std::optional<AnotherProgram> reader;
    reader.emplace(dbPath());
    int reading = -1;
    restoreWithSteps(
        copy, [&] { reading = reader->run("BEGIN; SELECT count(*) FROM sqlite_master;"); }, nullptr, true);
    ASSERT_EQ(reading, SQLITE_OK);
    EXPECT_EQ(g_lockWaits, 1);
    reader.reset();

    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("数据库“%1”正被其他程序读取，数据库未恢复，原数据库保持不变。\r"
                                                 "请关闭正在使用它的程序后再试。")
                                      .arg(dbPath()));
    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("frmRestore")));
    EXPECT_EQ(readFile(dbPath()), database);
    EXPECT_EQ(readFile(kdIni()), settings);
    EXPECT_EQ(backups(), before);
    EXPECT_EQ(QDir(userFolder()).entryList({QStringLiteral("*.part-*")}, QDir::Files), QStringList());
    ASSERT_TRUE(DbConnectionOpen());
    EXPECT_EQ(rowCount(QStringLiteral("infile")), 5);
}

// A file.dat that the program may not lock for a writer, whether it may read it (mode 0400) or
// not even that (0): no save of another program's could be kept out, so the restore is refused
// once, by its cause, and the program stays on its database as it was. It is never closed and
// opened again on a file that cannot be read (which ended the program, telling the same cause a
// second time).
TEST_F(RestoreTest, AFileDatThatCannotBeLockedIsToldOnceAndTheProgramGoesOn)
{
    addIncoming(3);
    const QString copy = makeCopy(QStringLiteral("0408281030"));
    const QByteArray database = readFile(dbPath());
    const QStringList before = backups();
    frmRestore* w = open();
    w->txtRestoreMdb->setText(copy);
    for (const unsigned mode : {0400u, 0u}) {
        SCOPED_TRACE(mode);
        dialogs.clear();
        {
            OrdinaryUser user(home());
            ASSERT_TRUE(OrdinaryUser::setMode(dbPath(), mode));
            w->cmdOK_Click();
            OrdinaryUser::setMode(dbPath(), 0600);
        }
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.lastText(), QStringLiteral("没有写入“%1”的权限，数据库未恢复，原数据库保持不变。\r"
                                                     "请检查该文件夹及其中文件的权限后再试。")
                                          .arg(dbPath()));
        EXPECT_EQ(shell.endCount, 0);
        EXPECT_TRUE(Windows::isLoaded(QStringLiteral("frmRestore")));
        ASSERT_TRUE(DbConnectionOpen());
        EXPECT_EQ(rowCount(QStringLiteral("infile")), 3);
        EXPECT_EQ(readFile(dbPath()), database);
        EXPECT_EQ(backups(), before);
    }
}
