// A backup to a folder on a removable disk (outside the data root) killed between its renames,
// and the disk out at the next start (its folder gone, or left as the disk's empty mount point):
// that start leaves the pair as it stands, tells the clerk once and lets them log in; the start
// after the disk is back finishes the pair there.
#include "StartupFixture.h"

#include "maintenance/frmBackup.h"
#include "platform/Files.h"
#include "support/KillAt.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace modGeneral;

class BackupDiskStartTest : public StartupFixture
{
protected:
    // The files in folder, a temporary's owner and tag left out ("kd.b9.part-*"), each with a
    // hash of its content.
    static QStringList diskListing(const QString& folder)
    {
        static const QRegularExpression owner(QStringLiteral("\\.part-.*$"));
        QStringList lines;
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            QString name = f.fileName();
            name.replace(owner, QStringLiteral(".part-*"));
            lines << name + u' ' +
                         QString::fromLatin1(
                             QCryptographicHash::hash(readFile(f.absoluteFilePath()), QCryptographicHash::Md5).toHex());
        }
        lines.sort();
        return lines;
    }
    QStringList journals() const { return QDir(userFolder()).entryList({QStringLiteral("lk-commit*")}, QDir::Files); }
    // A start as the clerk makes it: the login with the password, then the splash's nine steps.
    void logIn()
    {
        Files::forgetPendingSetsForTests();
        dialogs.clear();
        shell.endCount = 0;
        frmLogin* w = openLogin();
        ASSERT_NE(w, nullptr);
        clickArrow(w);
        chooseUser(w, QStringLiteral("默认"));
        typePasswordAndEnter(w, QStringLiteral("secret"));
        ASSERT_TRUE(Windows::isLoaded(QStringLiteral("frmCover"))) << dialogs.lastText().toStdString();
        clock.advance(2700);
        EXPECT_NE(shownMainWindow(), nullptr);
        EXPECT_EQ(shell.endCount, 0);
    }
    void leave()
    {
        closeAllWindows();
        flushDeletes();
        CloseDbConnection();
        Application::releaseSingleInstance();
    }
};

TEST_F(BackupDiskStartTest, AKilledBackupWaitsForItsDiskAndIsFinishedWhenTheDiskIsBack)
{
    writeDefaultSettings();
    WriteUserInfo(QStringLiteral("Default"), QStringLiteral("Login"), EncodePassword(QStringLiteral("secret")));
    QTemporaryDir disk;
    const QString stick = disk.path() + QStringLiteral("/stick");
    const QString away = disk.path() + QStringLiteral("/away");
    // The kill steps count the renames: 1 the journal, 2 file.b9, 3 kd.b9, 4 just before the
    // journal is removed.
    const struct {
        const char* when;
        int step;
        QStringList leftOnTheDisk;
    } cases[] = {
        {"before the first rename", 2, {QStringLiteral("file.b9.part-*"), QStringLiteral("kd.b9.part-*")}},
        {"after the first rename", 3, {QStringLiteral("file.b9"), QStringLiteral("kd.b9.part-*")}},
        {"after the second rename", 4, {QStringLiteral("file.b9"), QStringLiteral("kd.b9")}},
    };
    for (const auto& c : cases) {
        for (const bool mountPoint : {false, true}) {
            SCOPED_TRACE(c.when);
            SCOPED_TRACE(mountPoint ? "the disk's mount point left empty" : "the disk's folder gone");
            ASSERT_TRUE(QDir(stick).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(stick));
            auto* w = dynamic_cast<frmBackup*>(Windows::show(QStringLiteral("frmBackup")));
            ASSERT_NE(w, nullptr);
            w->txtDir[0]->setText(stick + u'/');
            w->txtDir[1]->setText(QStringLiteral("file.b9"));
            w->chkRecordDir->setChecked(false);
            ASSERT_TRUE(w->chkBackupIni->isChecked());
            const QByteArray settings = readFile(kdIni());
            ASSERT_TRUE(killedAtStep(c.step, [&] {
                openDatabase();
                w->cmdOK_Click();
            }));
            leave();
            QStringList left;
            for (const QString& line : diskListing(stick))
                left << line.section(u' ', 0, 0);
            ASSERT_EQ(left, c.leftOnTheDisk);
            const QStringList journal = journals();
            ASSERT_EQ(journal.size(), 1);
            const QByteArray journalBytes = readFile(userFolder() + u'/' + journal.first());

            // The disk is out: nothing is made or removed where it was, nor on it; the set stays
            // as it is, and the clerk is told once where it waits.
            ASSERT_TRUE(QDir().rename(stick, away));
            if (mountPoint) {
                ASSERT_TRUE(QDir().mkdir(stick));
            }
            const QStringList onTheDisk = diskListing(away);
            logIn();
            EXPECT_EQ(dialogs.shown.size(), 1);
            EXPECT_TRUE(dialogs.lastText().contains(stick)) << dialogs.lastText().toStdString();
            EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("请插回"))) << dialogs.lastText().toStdString();
            EXPECT_EQ(QFileInfo::exists(stick), mountPoint);
            EXPECT_EQ(QDir(stick).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                      QStringList());
            EXPECT_EQ(diskListing(away), onTheDisk);
            EXPECT_EQ(journals(), journal);
            EXPECT_EQ(readFile(userFolder() + u'/' + journal.first()), journalBytes);
            EXPECT_TRUE(DbConnectionOpen());
            leave();

            // The disk is back: the start finishes the pair, and nothing of the backup's own stays.
            if (mountPoint) {
                ASSERT_TRUE(QDir().rmdir(stick));
            }
            ASSERT_TRUE(QDir().rename(away, stick));
            logIn();
            EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
            EXPECT_EQ(QDir(stick).entryList(QDir::Files | QDir::Hidden | QDir::System),
                      (QStringList{QStringLiteral("file.b9"), QStringLiteral("kd.b9")}));
            EXPECT_TRUE(IsMaskedDatabaseFile(stick + QStringLiteral("/file.b9")));
            EXPECT_EQ(readFile(stick + QStringLiteral("/kd.b9")), settings);
            EXPECT_EQ(journals(), QStringList());
            leave();
        }
    }
}
