// The login on a disk whose reads fail: a user store or settings file that cannot be read is
// never rewritten from what was read, nor told as tampered with; the clerk hears the cause.
#include "StartupFixture.h"

#include "platform/Profile.h"
#include "support/FailingReads.h"

using namespace modGeneral;

namespace {

class LoginReadsTest : public StartupFixture
{
protected:
    // A user with a login password whose settings file carries the stamp "11".
    void givePassword(const QString& password)
    {
        writeDefaultSettings();
        WriteUserInfo(QStringLiteral("Default"), QStringLiteral("Login"), EncodePassword(password));
    }
    // Written again as they stand, so that the next load reads the disk rather than a copy kept.
    void rewriteFiles()
    {
        writeFile(storePath(), readFile(storePath()));
        writeFile(kdIni(), readFile(kdIni()));
    }
};

TEST_F(LoginReadsTest, AStoreThatCannotBeReadKeepsItsUsersWhenTheListOpens)
{
    givePassword(QStringLiteral("secret"));
    const QByteArray store = readFile(storePath());
    frmLogin* w = openLogin();
    rewriteFiles();
    {
        FailingReads bad({QStringLiteral("/QX200.swz")});
        clickArrow(w);
    }
    const QString told = dialogs.lastText();
    EXPECT_TRUE(told.startsWith(QStringLiteral("读取“")) &&
                told.contains(QStringLiteral("QX200.swz”时磁盘出错，用户列表未能读入，用户信息保持不变。\r请检查")))
        << told.toStdString();
    EXPECT_FALSE(dialogs.sawText(QStringLiteral("用户信息丢失")));
    EXPECT_FALSE(w->m_pop_loginuser->isVisible());
    EXPECT_EQ(readFile(storePath()), store);
    // Once the disk reads again, the list is the store's.
    clickArrow(w);
    EXPECT_EQ(captions(w), QStringList{QStringLiteral("默认")});
}

TEST_F(LoginReadsTest, AFileThatCannotBeReadAtOkRefusesTheLoginByItsCause)
{
    const struct {
        const char* ending;
        const char* password;
        const char* named;
    } cases[] = {
        {"/QX200.swz", "secret", "QX200.swz”时磁盘出错，无法登录到指定用户，用户信息和设置均保持不变。\r请检查"},
        {"/kd.ini", "secret", "kd.ini”时磁盘出错，无法登录到指定用户，用户信息和设置均保持不变。\r请检查"},
        // Without a password no stamp is compared, yet the settings are read.
        {"/kd.ini", "", "kd.ini”时磁盘出错，无法登录到指定用户，用户信息和设置均保持不变。\r请检查"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ending) + (*c.password ? " with a password" : " without a password"));
        givePassword(QString::fromUtf8(c.password));
        const QByteArray store = readFile(storePath());
        const QByteArray settings = readFile(kdIni());
        shell.endCount = 0;
        frmLogin* w = openLogin();
        clickArrow(w);
        chooseUser(w, QStringLiteral("默认"));
        rewriteFiles();
        {
            FailingReads bad({QString::fromUtf8(c.ending)});
            typePasswordAndEnter(w, QString::fromUtf8(c.password));
        }
        const QString told = dialogs.lastText();
        EXPECT_TRUE(told.startsWith(QStringLiteral("读取“")) && told.contains(QString::fromUtf8(c.named)))
            << told.toStdString();
        EXPECT_FALSE(dialogs.sawText(QStringLiteral("非法更改")));
        EXPECT_EQ(shell.endCount, 1);
        EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmCover")));
        EXPECT_EQ(readFile(storePath()), store);
        EXPECT_EQ(readFile(kdIni()), settings);
        Windows::unload(QStringLiteral("frmLogin"));
        Application::releaseSingleInstance();
    }
}

// A user without a folder is dropped only when the store says they have started; a store that
// cannot be read says nothing, so nobody is dropped.
TEST_F(LoginReadsTest, ChoosingAUserWithoutAFolderDropsNobodyWhenTheStoreCannotBeRead)
{
    WriteUserList({QStringLiteral("Default"), QStringLiteral("Li")});
    WriteUserInfo(QStringLiteral("Li"), QStringLiteral("Login"), EncodePassword(QStringLiteral("abc")));
    const QByteArray store = readFile(storePath());
    frmLogin* w = openLogin();
    w->txtUserName->setFocus();
    clickArrow(w);
    {
        FailingReads bad({QStringLiteral("/QX200.swz")});
        chooseUser(w, QStringLiteral("Li"));
    }
    const QString told = dialogs.lastText();
    EXPECT_TRUE(told.startsWith(QStringLiteral("读取“")) &&
                told.contains(QStringLiteral("QX200.swz”时磁盘出错，用户信息保持不变。\r请检查")))
        << told.toStdString();
    EXPECT_FALSE(dialogs.sawText(QStringLiteral("无效登录")));
    EXPECT_EQ(readFile(storePath()), store);
    EXPECT_EQ(UserList(), (QStringList{QStringLiteral("Default"), QStringLiteral("Li")}));
}

}  // namespace
