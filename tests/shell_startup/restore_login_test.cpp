// A clerk with a login password restores a backup together with its settings copy, whose type
// counts differ from the current ones, and logs in afterwards: the user's stamp follows the
// restored settings in the same replacement, or nothing changes.
#include "StartupFixture.h"

#include "maintenance/frmRestore.h"
#include "platform/Database.h"
#include "platform/Profile.h"
#include "support/OrdinaryUser.h"
#include "support/RenameFault.h"

#include <QCheckBox>
#include <QLineEdit>

using namespace modGeneral;

namespace {

class RestoreLoginTest : public StartupFixture
{
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        writeDefaultSettings();  // one incoming and one outgoing type: stamp 11
        WriteUserInfo(QStringLiteral("Default"), QStringLiteral("Login"), EncodePassword(QStringLiteral("secret")));
        openDatabase();
        QDir().mkpath(backupFolder());
    }
    QString backupFolder() const { return userFolder() + QStringLiteral("/Backup"); }

    // A masked copy of the database with a settings copy that holds two incoming types.
    QString makeCopy()
    {
        const QString copy = backupFolder() + QStringLiteral("/file.0408281030");
        EXPECT_TRUE(Db::vacuumInto(dbPath(), copy));
        EXPECT_TRUE(MaskDatabaseHeader(copy));
        IniDocument settings = IniDocument::load(kdIni());
        SetChunkedValue(settings, QStringLiteral("FileType"), QStringLiteral("InceptType"),
                        QStringLiteral("Node1,Node2"));
        SetIniValue(settings, QStringLiteral("FileType"), QStringLiteral("InceptTypeCount"), QStringLiteral("2"));
        SetIniValue(settings, QStringLiteral("Login"), QStringLiteral("UserCo"), QStringLiteral("备份时的单位"));
        EXPECT_TRUE(settings.save(backupFolder() + QStringLiteral("/kd.0408281030")));
        return copy;
    }
    void restoreWithSettings(const QString& copy)
    {
        auto* w = dynamic_cast<frmRestore*>(Windows::show(QStringLiteral("frmRestore")));
        ASSERT_NE(w, nullptr);
        w->txtRestoreMdb->setText(copy);
        w->chkRestoreIni->setChecked(true);
        w->cmdOK_Click();
        Windows::unload(QStringLiteral("frmRestore"));
    }
    void expectLogIn()
    {
        CloseDbConnection();
        frmLogin* w = openLogin();
        ASSERT_NE(w, nullptr);
        clickArrow(w);
        chooseUser(w, QStringLiteral("默认"));
        typePasswordAndEnter(w, QStringLiteral("secret"));
        EXPECT_FALSE(dialogs.sawText(QStringLiteral("用户信息被非法更改")));
        EXPECT_EQ(shell.endCount, 0);
        EXPECT_TRUE(Windows::isLoaded(QStringLiteral("frmCover")));
    }
};

TEST_F(RestoreLoginTest, TheRestoredSettingsBringTheirStampAndTheClerkLogsIn)
{
    restoreWithSettings(makeCopy());
    ASSERT_EQ(ReadIni(QStringLiteral("Login"), QStringLiteral("UserCo")), QStringLiteral("备份时的单位"));
    EXPECT_EQ(ReadUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN")), QStringLiteral("21"));
    // The password itself is untouched.
    EXPECT_TRUE(
        VerifyPassword(QStringLiteral("secret"), ReadUserInfo(QStringLiteral("Default"), QStringLiteral("Login"))));
    expectLogIn();
}

TEST_F(RestoreLoginTest, AStampThatCannotBeWrittenLeavesDatabaseAndSettingsAsTheyWere)
{
    const QString copy = makeCopy();
    const QByteArray database = readFile(dbPath());
    const QString system = home() + QStringLiteral("/system");
    {
        OrdinaryUser user(home());
        ASSERT_TRUE(OrdinaryUser::setMode(system, 0555));  // the user store cannot be replaced
        restoreWithSettings(copy);
        OrdinaryUser::setMode(system, 0700);
    }
    EXPECT_TRUE(dialogs.sawText(QStringLiteral("无法更新用户信息，数据库未恢复！")));
    EXPECT_EQ(readFile(dbPath()), database);
    EXPECT_EQ(ReadIni(QStringLiteral("FileType"), QStringLiteral("InceptTypeCount")), QStringLiteral("1"));
    EXPECT_EQ(ReadIni(QStringLiteral("Login"), QStringLiteral("UserCo")), QString());
    EXPECT_EQ(ReadUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN")), QStringLiteral("11"));
    expectLogIn();
}

// A settings save that a copy of the program left with kd.ini new and the user's stamp old, on a
// disk whose renames still fail: the login says that the pair cannot be settled, where and why,
// instead of taking the mixed pair for a tampered one.
TEST_F(RestoreLoginTest, ALoginThatCannotSettleAHalfSavedPairSaysWhereAndWhy)
{
    IniDocument settings = IniDocument::load(kdIni());
    SetIniValue(settings, QStringLiteral("FileType"), QStringLiteral("InceptTypeCount"), QStringLiteral("2"));
    IniDocument store = IniDocument::load(storePath());
    store.setValue(QStringLiteral("Default"), QStringLiteral("UserSN"), QStringLiteral("21"));
    ASSERT_TRUE(leaveHalfPlacedPair(userFolder(), kdIni(), settings.toBytes(), storePath(), store.toBytes()));
    CloseDbConnection();

    RenameFault stillFailing({}, 1);
    frmLogin* w = openLogin();
    ASSERT_NE(w, nullptr);
    clickArrow(w);
    chooseUser(w, QStringLiteral("默认"));
    typePasswordAndEnter(w, QStringLiteral("secret"));
    EXPECT_EQ(dialogs.lastText(), kUnsettledAtStart + QStringLiteral("\r文件夹：") + userFolder() +
                                      QStringLiteral("\r原因：读写“%1”时磁盘出错。").arg(storePath()));
    EXPECT_EQ(shell.endCount, 1);
    EXPECT_EQ(shell.lastExitCode, Application::kExitStartRefused);
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmCover")));
}

}  // namespace
