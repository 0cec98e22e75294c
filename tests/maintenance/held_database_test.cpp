// The maintenance steps that read or replace file.dat while another program holds it with
// SQLite's exclusive lock: each names that cause and what to do, changes nothing, and leaves the
// program's connection as it was.
#include "MaintenanceFixture.h"

#include "maintenance/frmBackup.h"
#include "maintenance/frmRestore.h"
#include "platform/Files.h"
#include "shell/Windows.h"
#include "support/HeldDatabase.h"

#include <QCheckBox>
#include <QDir>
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

}  // namespace
