// The maintenance steps that read or replace file.dat while another program holds it with
// SQLite's exclusive lock: each names that cause and what to do, changes nothing, and leaves the
// program's connection as it was.
#include "MaintenanceFixture.h"

#include "core/Windows.h"
#include "maintenance/frmBackup.h"
#include "maintenance/frmRestore.h"
#include "platform/Files.h"
#include "support/HeldDatabase.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include <functional>

using namespace modGeneral;

namespace {

class HeldDatabaseTest : public MaintenanceFixture
{
protected:
    // A masked copy of the database as it is now, for the restore.
    QString makeCopy()
    {
        const QString copy = backupFolder() + QStringLiteral("/file.0408011200");
        EXPECT_TRUE(Db::vacuumInto(dbPath(), copy));
        EXPECT_TRUE(MaskDatabaseHeader(copy));
        return copy;
    }
    QStringList backupFiles() const { return QDir(backupFolder()).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(HeldDatabaseTest, BackupRestoreAndCompactionNameTheProgramThatHoldsTheFile)
{
    addIncoming(3);
    const QString copy = makeCopy();
    const QString tail = QStringLiteral("。\r请关闭正在使用它的程序后再试。");
    const QString held = QStringLiteral("数据库“%1”正被其他程序独占使用，").arg(dbPath());
    const struct {
        const char* what;
        std::function<void()> run;
        QString outcome;
        bool connectionOpen;
    } cases[] = {
        {"backup",
         [] {
             auto* w = dynamic_cast<frmBackup*>(Windows::show(QStringLiteral("frmBackup")));
             ASSERT_NE(w, nullptr);
             w->cmdOK_Click();
         },
         QStringLiteral("备份未完成，未做任何更改"), true},
        {"backup with compaction",
         [] {
             auto* w = dynamic_cast<frmBackup*>(Windows::show(QStringLiteral("frmBackup")));
             ASSERT_NE(w, nullptr);
             w->chkAutoCompress->setChecked(true);
             w->cmdOK_Click();
         },
         QStringLiteral("备份未完成，未做任何更改"), true},
        {"restore",
         [&copy] {
             auto* w = dynamic_cast<frmRestore*>(Windows::show(QStringLiteral("frmRestore")));
             ASSERT_NE(w, nullptr);
             w->txtRestoreMdb->setText(copy);
             w->cmdOK_Click();
         },
         QStringLiteral("数据库未恢复，原数据库保持不变"), true},
        {"compaction at the exit",
         [this] {
             CloseDbConnection();
             EXPECT_FALSE(CompactDatabase(backupFolder() + QStringLiteral("/file.dat")));
         },
         QStringLiteral("数据库未压缩，原数据库保持不变"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openDatabase();
        const QByteArray before = readFile(dbPath());
        const QStringList backups = backupFiles();
        {
            HeldDatabase holder(dbPath());
            ASSERT_TRUE(holder.held());
            dialogs.clear();
            c.run();
            EXPECT_EQ(dialogs.lastText(), held + c.outcome + tail) << dialogs.lastText().toStdString();
            EXPECT_EQ(readFile(dbPath()), before);
            EXPECT_EQ(backupFiles(), backups);
            EXPECT_EQ(DbConnectionOpen(), c.connectionOpen);
            EXPECT_EQ(shell.endCount, 0);
        }
        Windows::unload(QStringLiteral("frmBackup"));
        Windows::unload(QStringLiteral("frmRestore"));
    }
    // The holder gone, the records are all there.
    openDatabase();
    EXPECT_EQ(rowCount(QStringLiteral("infile")), 3);
}

// Another program in a reader's open transaction on file.dat: a step that would replace the file
// under it (that program would go on with the old, removed file) is refused after one wait, in
// the words of a reader's lock, and file.dat stays as it was.
TEST_F(HeldDatabaseTest, FileDatIsNotReplacedWhileAnotherProgramReadsIt)
{
    addIncoming(30);
    const QString copy = makeCopy();
    // Room for the compaction to free, and a record the restore would drop.
    Db::exec(DbConnection(), QStringLiteral("DELETE FROM infile WHERE rowid > 3"));
    const QString reading = QStringLiteral("数据库“%1”正被其他程序读取，").arg(dbPath());
    const QString tail = QStringLiteral("。\r请关闭正在使用它的程序后再试。");
    const struct {
        const char* what;
        std::function<void()> run;
        QString outcome;
    } cases[] = {
        {"restore",
         [&copy] {
             auto* w = dynamic_cast<frmRestore*>(Windows::show(QStringLiteral("frmRestore")));
             ASSERT_NE(w, nullptr);
             w->txtRestoreMdb->setText(copy);
             w->cmdOK_Click();
         },
         QStringLiteral("数据库未恢复，原数据库保持不变")},
        {"backup with compaction",
         [] {
             auto* w = dynamic_cast<frmBackup*>(Windows::show(QStringLiteral("frmBackup")));
             ASSERT_NE(w, nullptr);
             w->chkAutoCompress->setChecked(true);
             w->cmdOK_Click();
         },
         kNotCompacted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openDatabase();
        const QByteArray before = readFile(dbPath());
        {
            HeldDatabase reader(dbPath(), HeldDatabase::Hold::Reading);
            ASSERT_TRUE(reader.held());
            dialogs.clear();
            HeldDatabase::resetWaits();
            c.run();
            EXPECT_TRUE(dialogs.sawText(reading + c.outcome + tail)) << dialogs.lastText().toStdString();
            EXPECT_EQ(readFile(dbPath()), before);
            EXPECT_LE(HeldDatabase::waits(), 1);
            EXPECT_TRUE(DbConnectionOpen());
        }
        Windows::unload(QStringLiteral("frmBackup"));
        Windows::unload(QStringLiteral("frmRestore"));
    }
    EXPECT_EQ(rowCount(QStringLiteral("infile")), 3);
}

// Another program that was in the middle of a save when the restore began, and went without
// finishing it (its journal left beside the file): the safety copy of the database is the
// database as its last finished save left it, never half of that save, and the restored database
// is the chosen copy, whole, with no journal of the old file left beside it to be played into it.
TEST_F(HeldDatabaseTest, ARestoreAfterAnUnfinishedSaveKeepsAWholeSafetyCopyAndAWholeDatabase)
{
    addIncoming(3);
    const QString copy = makeCopy();
    insertRows(QStringLiteral("infile"), {{{QStringLiteral("inceptno"), QStringLiteral("后来的")}}});
    auto* w = dynamic_cast<frmRestore*>(Windows::show(QStringLiteral("frmRestore")));
    ASSERT_NE(w, nullptr);
    w->txtRestoreMdb->setText(copy);
    {
        HeldDatabase holder(dbPath(), HeldDatabase::Hold::MidWrite);
        ASSERT_TRUE(holder.held());
        holder.letGoWhenWaitedFor();
        w->cmdOK_Click();
    }
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("数据库已从 创建于  2004年08月01日12时00分 的备份中恢复！     "));
    const auto rowsIn = [](const QString& path) {
        const QString name = QStringLiteral("held-restore-check");
        EXPECT_TRUE(Db::quickCheck(path)) << path.toStdString();
        EXPECT_TRUE(Db::open(name, path, true));
        const int rows = Db::scalar(Db::connection(name), QStringLiteral("SELECT count(*) FROM infile")).toInt();
        EXPECT_FALSE(Db::tableExists(Db::connection(name), QStringLiteral("lk_unfinished")));
        Db::close(name);
        return rows;
    };
    const QStringList safety = QDir(backupFolder()).entryList({QStringLiteral("file.0408281030*")}, QDir::Files);
    ASSERT_EQ(safety.size(), 1);
    EXPECT_EQ(rowsIn(backupFolder() + u'/' + safety[0]), 4);
    CloseDbConnection();
    EXPECT_FALSE(QFile::exists(dbPath() + QStringLiteral("-journal")));
    EXPECT_EQ(rowsIn(dbPath()), 3);
}

}  // namespace
