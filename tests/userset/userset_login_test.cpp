// A user added by the account-setup window logs in through the real login window, whose first
// login makes their folder.
#include "shell_startup/StartupFixture.h"

#include "core/UserStore.h"
#include "support/OrdinaryUser.h"
#include "userset/frmUserSet.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

using namespace modGeneral;

namespace {

class UserSetLoginTest : public StartupFixture
{
protected:
    // Adds the user through the account-setup window, as the clerk does, and closes it.
    void addThroughUserSet(const QString& name, const QString& password)
    {
        // The window lives on the stack and is filled key by key, as a clerk types.
        frmUserSet w;
        w.show();
        typeInto(w.txtName, name);
        typeInto(w.txtPassword, password);
        typeInto(w.txtConfirm, password);
        click(w.cmdAdd);
        // Only the start of the message is checked; anything after the confirmation is allowed.
        ASSERT_TRUE(dialogs.lastText().startsWith(QStringLiteral("已添加用户“%1”。").arg(name)))
            << dialogs.lastText().toStdString();
        w.close();
        // Clearing the dialogs lets the tests check that the login itself shows no dialog.
        dialogs.clear();
    }
    QString zhangFolder() const { return home() + QStringLiteral("/Zhang"); }
};

TEST_F(UserSetLoginTest, AnAddedUserLogsInAndTheirFirstLoginMakesTheirFolder)
{
    // The Default user's Login entry is recorded now and compared at the end, to show Zhang's
    // login leaves it untouched.
    const QString defaultLogin = ReadUserInfo(QStringLiteral("Default"), QStringLiteral("Login"));
    addThroughUserSet(QStringLiteral("Zhang"), QStringLiteral("abc123"));
    frmLogin* login = openLogin();
    clickArrow(login);
    // The Default user is listed under its caption, while UserList() uses the stored name.
    EXPECT_EQ(captions(login), (QStringList{QStringLiteral("默认"), QStringLiteral("Zhang")}));

    // Chosen, the user is not taken for one whose folder is gone.
    chooseUser(login, QStringLiteral("Zhang"));
    // Zhang has no folder yet, and choosing the user must not raise the missing-folder message.
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_EQ(UserList(), (QStringList{QStringLiteral("Default"), QStringLiteral("Zhang")}));
    EXPECT_EQ(login->txtUserName->text(), QStringLiteral("Zhang"));

    // A wrong password makes nothing.
    typePasswordAndEnter(login, QStringLiteral("abc124"));
    // The message carries trailing spaces. A failed password must not create the user's folder.
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("密码错误，请重试！        "));
    EXPECT_FALSE(QFileInfo::exists(zhangFolder()));

    // The queued Yes answers the splash's question about the default settings file.
    dialogs.answerNext(Dialogs::Answer::Yes);  // the splash offers the default settings file
    typePasswordAndEnter(login, QStringLiteral("abc123"));
    EXPECT_EQ(shell.endCount, 0) << dialogs.lastText().toStdString();
    EXPECT_EQ(CurrentUser, QStringLiteral("Zhang"));
    EXPECT_EQ(UserFolder, zhangFolder());
    // The first login seeds the new folder with the data file and every template.
    for (const char* seed : {"file.dat", "Template/drw_W.fmt", "Template/in_W.fmt", "Template/out_W.fmt",
                             "Template/kd_draw.docx", "Template/kd_in.docx", "Template/kd_out.docx"})
        EXPECT_TRUE(QFileInfo(zhangFolder() + u'/' + QLatin1String(seed)).isFile()) << seed;
    // The folder is readable only by its owner (0700), and its data file is 0600.
    EXPECT_EQ(OrdinaryUser::modeOf(zhangFolder()), 0700u);
    EXPECT_EQ(OrdinaryUser::modeOf(zhangFolder() + QStringLiteral("/file.dat")), 0600u);

    // 2700 ms covers the splash's nine steps at 300 ms each.
    clock.advance(2700);  // the splash's nine steps
    EXPECT_NE(shownMainWindow(), nullptr);
    EXPECT_EQ(shell.endCount, 0) << dialogs.lastText().toStdString();
    // The default settings came with their stamp: from now on the user is one who has started.
    EXPECT_TRUE(QFileInfo(zhangFolder() + QStringLiteral("/kd.ini")).isFile());
    EXPECT_EQ(ReadUserInfo(QStringLiteral("Zhang"), QStringLiteral("UserSN")), QStringLiteral("11"));
    EXPECT_FALSE(AwaitsFirstStart(QStringLiteral("Zhang")));
    EXPECT_EQ(ReadUserInfo(QStringLiteral("Default"), QStringLiteral("Login")), defaultLogin);
}

TEST_F(UserSetLoginTest, AUserAddedBeforeTheFirstStartLeavesTheDefaultUserToIt)
{
    // Removing the system and Default folders returns the installation to its state before any
    // first start.
    ASSERT_TRUE(QDir(home() + QStringLiteral("/system")).removeRecursively());
    ASSERT_TRUE(QDir(home() + QStringLiteral("/Default")).removeRecursively());
    addThroughUserSet(QStringLiteral("Zhang"), QStringLiteral("abc123"));
    frmLogin* login = openLogin();
    clickArrow(login);
    EXPECT_EQ(captions(login), (QStringList{QStringLiteral("默认"), QStringLiteral("Zhang")}));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
    // Opening the login still creates the Default user's files, even though Zhang was added first.
    EXPECT_TRUE(QFileInfo(home() + QStringLiteral("/Default/file.dat")).isFile());
    EXPECT_EQ(UserList(), (QStringList{QStringLiteral("Default"), QStringLiteral("Zhang")}));
}

TEST_F(UserSetLoginTest, AFolderTheFirstLoginCannotMakeIsToldAndTheUserStaysListed)
{
    addThroughUserSet(QStringLiteral("Zhang"), QStringLiteral("abc123"));
    frmLogin* login = openLogin();
    clickArrow(login);
    chooseUser(login, QStringLiteral("Zhang"));
    {
        // Setting the home folder to 0500 takes away write permission, so creating the folder
        // fails. It is set back to 0700 as soon as the login has been tried.
        OrdinaryUser user(home());
        ASSERT_TRUE(OrdinaryUser::setMode(home(), 0500));
        typePasswordAndEnter(login, QStringLiteral("abc123"));
        OrdinaryUser::setMode(home(), 0700);
    }
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("没有写入“%1”的权限，未能创建用户文件夹，无法登录到该用户。\r"
                                                 "请检查该文件夹及其中文件的权限后再试。")
                                      .arg(home()));
    // The failed login ends the program once, and the cover window never loads.
    EXPECT_EQ(shell.endCount, 1);
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmCover")));
    EXPECT_FALSE(QFileInfo::exists(zhangFolder()));
    // The user stays in the store and still awaits a first start, so a later login can try again.
    EXPECT_EQ(UserList(), (QStringList{QStringLiteral("Default"), QStringLiteral("Zhang")}));
    EXPECT_TRUE(AwaitsFirstStart(QStringLiteral("Zhang")));
}

}  // namespace
