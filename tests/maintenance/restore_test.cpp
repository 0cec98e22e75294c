// The restore window: the remembered copy offered, a good copy restored (settings copy paired by
// the chosen file's extension), bad files and file.dat itself refused, and a restore that fails
// at its last step leaving the database usable.
#include "MaintenanceFixture.h"

#include "maintenance/frmRestore.h"
#include "platform/Files.h"
#include "shell/Windows.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace modGeneral;

class RestoreTest : public MaintenanceFixture
{
protected:
    void TearDown() override
    {
        frmRestore::replaceDatabaseFile = nullptr;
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
    const struct {
        QString path;
        const char* message;
    } cases[] = {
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

    // Picking a file that is no database disables 确定.
    dialogs.fileNext(notDb);
    w->cmdBrowse_Click();
    EXPECT_FALSE(w->cmdOK->isEnabled());
    EXPECT_EQ(w->lblTip->text(), QStringLiteral("未知文件格式，无法作为数据库恢复！"));
}

TEST_F(RestoreTest, ARestoreInterruptedAtItsLastStepLeavesAUsableDatabase)
{
    addIncoming(3);
    const QString copy = makeCopy(QStringLiteral("0408281030"));
    addIncoming(2, QStringLiteral("later"));
    const QByteArray before = readFile(dbPath());
    frmRestore::replaceDatabaseFile = [](const QString&, const QString&) { return false; };
    frmRestore* w = open();
    w->txtRestoreMdb->setText(copy);
    w->cmdOK_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("数据库恢复失败，原数据库保持不变！"));
    EXPECT_EQ(readFile(dbPath()), before);
    EXPECT_TRUE(DbConnectionOpen());
    EXPECT_EQ(rowCount(QStringLiteral("infile")), 5);
    EXPECT_EQ(QDir(userFolder()).entryList({QStringLiteral("*.part-*")}, QDir::Files).size(), 0);
}
