// A full disk under the user folder: the backup (with and without compaction) and the restore
// say in the clerk's language which disk is full and that nothing was changed, and nothing is.
#include "MaintenanceFixture.h"

#include "core/Windows.h"
#include "maintenance/frmBackup.h"
#include "maintenance/frmRestore.h"
#include "support/SmallDisk.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>

#include <memory>

using namespace modGeneral;

// Fixture for the full-disk tests. SetUp makes a restore copy in home(), outside the small disk,
// then puts a small disk over the user folder, fills it, and takes snapshots of the database, the
// settings file and the backup list. expectNothingChanged compares against those snapshots.
class FullDiskTest : public MaintenanceFixture
{
protected:
    void SetUp() override
    {
        MaintenanceFixture::SetUp();
        addIncoming(3);
        // A good copy outside the small disk, for the restore.
        copy = home() + QStringLiteral("/file.0408281030");
        ASSERT_TRUE(Db::vacuumInto(dbPath(), copy));
        ASSERT_TRUE(MaskDatabaseHeader(copy));
        // The connection is closed before the small disk is made over the user folder and opened
        // again after it. The three-row check shows the database is still reachable there before
        // the disk is filled.
        CloseDbConnection();
        disk = std::make_unique<SmallDisk>(userFolder());
        if (!disk->mounted())
            GTEST_SKIP() << "no right to mount a small file system here";
        OpenDatabase();
        ASSERT_EQ(rowCount(QStringLiteral("infile")), 3);
        ASSERT_TRUE(disk->fill());
        // The snapshots are taken after the fill, so each test compares against the full disk's
        // own state.
        databaseBefore = readFile(dbPath());
        settingsBefore = readFile(kdIni());
        backupsBefore = QDir(backupFolder()).entryList(QDir::Files);
    }
    void TearDown() override
    {
        // The connection closes before the disk is released, so no file on the disk is still open.
        CloseDbConnection();
        disk.reset();
        MaintenanceFixture::TearDown();
    }
    QString full(const QString& folder, const char* outcome) const
    {
        return QStringLiteral("存放“") + folder + QStringLiteral("”的磁盘已满，") + QString::fromUtf8(outcome) +
               QStringLiteral("。\r请腾出磁盘空间后再试。");
    }
    void expectNothingChanged()
    {
        EXPECT_EQ(readFile(dbPath()), databaseBefore);
        EXPECT_EQ(readFile(kdIni()), settingsBefore);
        EXPECT_EQ(QDir(backupFolder()).entryList(QDir::Files), backupsBefore);
        // A leftover *.part-* or ~* file in the user folder would mean a failed write left its
        // temporary file behind.
        EXPECT_EQ(QDir(userFolder()).entryList({QStringLiteral("*.part-*"), QStringLiteral("~*")}, QDir::Files),
                  QStringList());
        EXPECT_TRUE(DbConnectionOpen());
        EXPECT_EQ(rowCount(QStringLiteral("infile")), 3);
    }

    std::unique_ptr<SmallDisk> disk;
    QString copy;
    QByteArray databaseBefore;
    QByteArray settingsBefore;
    QStringList backupsBefore;
};

TEST_F(FullDiskTest, ABackupSaysTheDiskIsFullWithOrWithoutCompaction)
{
    // Both settings run in one test, each with fresh dialogs and a fresh window. With compaction,
    // the compaction's message about the user folder comes first, and the backup is still tried
    // and reports the backup folder.
    for (const bool compact : {false, true}) {
        dialogs.clear();
        auto* w = dynamic_cast<frmBackup*>(Windows::show(QStringLiteral("frmBackup")));
        ASSERT_NE(w, nullptr);
        w->chkAutoCompress->setChecked(compact);
        w->cmdOK_Click();
        QStringList expected;
        if (compact)
            expected << full(userFolder(), "数据库未压缩，原数据库保持不变");
        expected << full(backupFolder(), "备份未完成，未做任何更改");
        QStringList shown;
        for (const auto& box : dialogs.shown)
            shown << box.text;
        EXPECT_EQ(shown, expected) << compact;
        expectNothingChanged();
        Windows::unload(QStringLiteral("frmBackup"));
    }
}

TEST_F(FullDiskTest, ARestoreSaysTheDiskIsFullAndLeavesTheDatabase)
{
    auto* w = dynamic_cast<frmRestore*>(Windows::show(QStringLiteral("frmRestore")));
    ASSERT_NE(w, nullptr);
    w->txtRestoreMdb->setText(copy);
    w->chkRestoreIni->setChecked(true);
    // Dialogs are cleared only after the copy path and the settings box are set, so only the
    // messages of cmdOK_Click are compared. The window also stays loaded after the refusal.
    dialogs.clear();
    w->cmdOK_Click();
    EXPECT_EQ(dialogs.lastText(), full(userFolder(), "数据库未恢复，原数据库保持不变"));
    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("frmRestore")));
    expectNothingChanged();
}
