// The special-operation password window (each pending operation, wrong tries) and the password
// change window (its rules, both modes).
#include "MainFixture.h"

#include "core/UserRules.h"
#include "core/modGeneral.h"
#include "platform/Paths.h"
#include "shell/frmCheckPass.h"
#include "shell/frmCheckPassLook.h"
#include "shell/frmMain.h"
#include "shell/frmModifyPass.h"
#include "support/Bytes.h"
#include "support/FailingReads.h"
#include "support/HeldStoreLock.h"
#include "support/RenameFault.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStringList>
#include <QTest>

using namespace modGeneral;

namespace {

class PasswordTest : public MainFixture
{
protected:
    void SetUp() override
    {
        MainFixture::SetUp();
        main = openMain();
        standIns.log.clear();
    }
    frmCheckPass* checkPass() { return Windows::find<frmCheckPass>(QStringLiteral("frmCheckPass")); }
    frmModifyPass* modifyPass() { return Windows::find<frmModifyPass>(QStringLiteral("frmModifyPass")); }
    // Opens 修改密码 with the special-operation password "secret" and types "newlogin" and
    // "newspecial" into it; the window, or nullptr when it did not open.
    frmModifyPass* typeNewPasswords()
    {
        main->M_Tool_ModifyPass->trigger();
        enterPassword(QStringLiteral("secret"));
        frmModifyPass* w = modifyPass();
        if (w) {
            typeInto(w->txtLogin, QStringLiteral("newlogin"));
            typeInto(w->txtModify, QStringLiteral("newspecial"));
        }
        return w;
    }
    // Types the password and presses Enter.
    void enterPassword(const QString& text)
    {
        frmCheckPass* w = checkPass();
        ASSERT_NE(w, nullptr);
        typeInto(w->txtPass, text);
        QTest::keyClick(w->txtPass, Qt::Key_Return);
    }
    void clickButton(QWidget* window, int index)
    {
        auto* b = window->findChild<QLabel*>(QStringLiteral("lblButton_") + QString::number(index));
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    frmMain* main = nullptr;
};

TEST_F(PasswordTest, TheRightPasswordOpensTheGuardedWindowLocked)
{
    setPasswords(QStringLiteral("login"), QStringLiteral("secret"));
    const struct {
        QAction* frmMain::*item;
        int button;
        const char* operation;
        const char* caption;
        const char* window;
    } cases[] = {
        {&frmMain::M_Sys_Options, 11, "options", " 修改系统配置首先必须通过权限检查 ", "frmOptions"},
        {&frmMain::M_Data_DelRec, 9, "delrec", " 删除记录首先必须通过权限检查 ", "frmDelRecord"},
        {&frmMain::M_Tool_ModifyPass, 13, "modifypass", " 修改密码首先必须通过权限检查 ", "frmModifyPass"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        main->button(c.button)->trigger();
        ASSERT_NE(checkPass(), nullptr);
        EXPECT_EQ(checkPass()->lblCaption->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(PendingOperation, QLatin1String(c.operation));
        // While the password is asked the command stays enabled.
        EXPECT_TRUE((main->*c.item)->isEnabled());

        enterPassword(QStringLiteral("  secret "));
        EXPECT_EQ(checkPass(), nullptr);
        QWidget* opened = Windows::find(QLatin1String(c.window));
        ASSERT_NE(opened, nullptr);
        EXPECT_FALSE((main->*c.item)->isEnabled());
        EXPECT_FALSE(main->button(c.button)->isEnabled());
        EXPECT_EQ(PendingOperation, QLatin1String(c.operation));

        Windows::unload(QLatin1String(c.window));
        flushDeletes();
        EXPECT_TRUE((main->*c.item)->isEnabled());
        EXPECT_TRUE(main->button(c.button)->isEnabled());
    }
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(PasswordTest, ThreeWrongPasswordsDropTheOperation)
{
    setPasswords(QStringLiteral("login"), QStringLiteral("secret"));
    main->M_Data_DelRec->trigger();
    enterPassword(QStringLiteral("wrong"));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("密码输入错误，请重试！   "));
    EXPECT_EQ(dialogs.shown.last().style, Dialogs::Style::Exclamation);
    EXPECT_TRUE(checkPass()->txtPass->text().isEmpty());
    clickButton(checkPass(), 0);  // OK with an empty box
    ASSERT_NE(checkPass(), nullptr);
    EXPECT_EQ(checkPass()->CheckTries, 2);

    // A second request while the window is open keeps the count: one more try only.
    main->M_Sys_Options->trigger();
    EXPECT_EQ(PendingOperation, QStringLiteral("options"));
    EXPECT_EQ(checkPass()->lblCaption->text(), QStringLiteral(" 修改系统配置首先必须通过权限检查 "));
    enterPassword(QStringLiteral("still wrong"));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("对不起，无法执行所要求的操作！   "));
    EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("提示"));
    EXPECT_EQ(checkPass(), nullptr);
    EXPECT_FALSE(standIns.log.contains(QStringLiteral("frmOptions")));
    EXPECT_FALSE(standIns.log.contains(QStringLiteral("frmDelRecord")));
    EXPECT_TRUE(main->M_Sys_Options->isEnabled());
}

// A request made while another waits in the open window takes its place: the right password opens
// the later request's window and locks its commands, none of the earlier one's.
TEST_F(PasswordTest, ALaterRequestTakesThePlaceOfTheOneWaiting)
{
    setPasswords(QStringLiteral("login"), QStringLiteral("secret"));
    main->button(9)->trigger();
    ASSERT_NE(checkPass(), nullptr);
    main->M_Sys_Options->trigger();
    enterPassword(QStringLiteral("secret"));

    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("frmOptions")));
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmDelRecord")));
    EXPECT_FALSE(main->M_Sys_Options->isEnabled());
    EXPECT_FALSE(main->button(11)->isEnabled());
    EXPECT_TRUE(main->M_Data_DelRec->isEnabled());
    EXPECT_TRUE(main->button(9)->isEnabled());
}

TEST_F(PasswordTest, OpeningThePasswordWindowClosesTheRegisterWindowsEvenWhenCancelled)
{
    main->M_Rec_Incept->trigger();
    ASSERT_TRUE(Windows::isLoaded(QStringLiteral("frmInfile")));
    main->M_Tool_ModifyPass->trigger();
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmInfile")));
    EXPECT_TRUE(main->M_Rec_Incept->isEnabled());
    clickButton(checkPass(), 1);
    EXPECT_EQ(checkPass(), nullptr);
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmModifyPass")));
    EXPECT_TRUE(main->M_Tool_ModifyPass->isEnabled());
}

TEST_F(PasswordTest, AUserWithoutStoredSpecialPasswordIsRefused)
{
    // No Modify entry in the store: neither an empty box nor any text opens the guarded window.
    main->M_Sys_Options->trigger();
    enterPassword(QString());
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmOptions")));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("密码输入错误，请重试！   "));
    enterPassword(QStringLiteral("anything"));
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmOptions")));
}

TEST_F(PasswordTest, TheRepairWindowsRequestShowsTheDesignCaption)
{
    PendingOperation = QStringLiteral("options");
    Windows::show(QStringLiteral("frmCheckPass"));
    EXPECT_EQ(checkPass()->lblCaption->text(), QStringLiteral(" 权限检查 "));
}

TEST_F(PasswordTest, DrawnButtonsFollowTheMouse)
{
    Windows::show(QStringLiteral("frmCheckPass"));
    frmCheckPass* w = checkPass();
    auto* ok = w->findChild<QLabel*>(QStringLiteral("lblButton_0"));
    auto looks = [w](int i) {
        return w->findChild<QWidget*>(QStringLiteral("shaCmd_") + QString::number(i))->styleSheet() + u'|' +
               w->findChild<QWidget*>(QStringLiteral("lbl_") + QString::number(i))->styleSheet();
    };
    auto move = [](QWidget* target) {
        QMouseEvent e(QEvent::MouseMove, QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &e);
    };
    move(ok);
    EXPECT_TRUE(looks(0).contains(QStringLiteral("#0000ff")));
    EXPECT_FALSE(looks(1).contains(QStringLiteral("#0000ff")));
    QTest::mousePress(ok, Qt::LeftButton);
    EXPECT_TRUE(looks(0).contains(QStringLiteral("#e0e0e0")));
    move(w);
    EXPECT_TRUE(looks(0).contains(QStringLiteral("#808080")));
    EXPECT_TRUE(looks(0).contains(QStringLiteral("#000000")));
}

TEST_F(PasswordTest, EscCancelsEitherPasswordWindowWhichTheWindowListNames)
{
    setPasswords(QStringLiteral("login"), QStringLiteral("secret"));
    const auto windowList = [this] {
        emit main->M_Windows->aboutToShow();
        QStringList titles;
        for (QAction* a : main->M_Windows->actions())
            titles << a->text();
        return titles;
    };

    // The special-operation window: Esc with the password typed drops the operation.
    main->M_Sys_Options->trigger();
    ASSERT_NE(checkPass(), nullptr);
    EXPECT_EQ(windowList(), QStringList{QStringLiteral("权限检查")});
    typeInto(checkPass()->txtPass, QStringLiteral("secret"));
    QTest::keyClick(checkPass()->txtPass, Qt::Key_Escape);
    EXPECT_EQ(checkPass(), nullptr);
    EXPECT_FALSE(standIns.log.contains(QStringLiteral("frmOptions")));
    EXPECT_TRUE(main->M_Sys_Options->isEnabled());

    // The password change window: Esc is its 取消.
    main->M_Tool_ModifyPass->trigger();
    enterPassword(QStringLiteral("secret"));
    ASSERT_NE(modifyPass(), nullptr);
    EXPECT_EQ(windowList(), QStringList{QStringLiteral("修改密码")});
    QTest::keyClick(modifyPass()->txtLogin, Qt::Key_Escape);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("密码未修改，请继续使用原密码！    "));
    EXPECT_EQ(modifyPass(), nullptr);
    EXPECT_TRUE(main->M_Tool_ModifyPass->isEnabled());
}

TEST_F(PasswordTest, PasswordRulesAreTestedInOrder)
{
    const QString tooShort = QStringLiteral("为保障数据安全，密码不宜少于 3 位。      ");
    const QString notAscii = QStringLiteral("密码中不能使用汉字！     ");
    const QString tooLong = QStringLiteral("请输入 12 位以内数字或字母组成的密码！  ");
    const struct {
        QString login;
        QString modify;
        QString refusal;  // empty: accepted
    } cases[] = {
        {QStringLiteral("ab"), QStringLiteral("abc"), tooShort},
        {QStringLiteral("abc"), QStringLiteral("  ab  "), tooShort},
        {QStringLiteral("ab中"), QStringLiteral("x"), tooShort},  // rule 1 comes first
        {QStringLiteral("abc"), QStringLiteral("abc"), QString()},
        {QStringLiteral("pass word"), QStringLiteral("~!@#"), QString()},
        {QStringLiteral("ab中c"), QStringLiteral("abcd"), notAscii},
        {QStringLiteral("abc") + QChar(127), QStringLiteral("abcd"), notAscii},
        {QStringLiteral("abcdefghijklm"), QStringLiteral("abcd"), tooLong},
        {QStringLiteral("abcd"), QStringLiteral(" abcdefghijk "), tooLong},
        {QStringLiteral("abcdefghijkl"), QStringLiteral("abcd"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.login + u'/' + c.modify).toStdString());
        EXPECT_EQ(modGeneral::PasswordRefusal({c.login, c.modify}), c.refusal);
    }

    // Through the window: a refusal keeps the entries; a No to the confirmation writes nothing.
    Windows::show(QStringLiteral("frmModifyPass"));
    frmModifyPass* w = modifyPass();
    typeInto(w->txtLogin, QStringLiteral("ab"));
    typeInto(w->txtModify, QStringLiteral("abcd"));
    clickButton(w, 0);
    EXPECT_EQ(dialogs.lastText(), tooShort);
    EXPECT_EQ(w->txtLogin->text(), QStringLiteral("ab"));
    typeInto(w->txtLogin, QStringLiteral("abcd"));
    dialogs.answerNext(Dialogs::Answer::No);
    QTest::keyClick(w->txtModify, Qt::Key_Return);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("密码已修改，请求确认：                  \r\n\r\n是否保存？"));
    EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("密码修改"));
    EXPECT_EQ(modifyPass(), w);
    EXPECT_TRUE(ReadUserInfo(QStringLiteral("Default"), QStringLiteral("Login")).isEmpty());
    EXPECT_TRUE(ReadUserInfo(QStringLiteral("Default"), QStringLiteral("Modify")).isEmpty());
}

TEST_F(PasswordTest, NormalModeSetsBothPasswordsAndTheStampAndUnlocks)
{
    setPasswords(QString(), QStringLiteral("secret"));
    main->M_Tool_ModifyPass->trigger();
    enterPassword(QStringLiteral("secret"));
    frmModifyPass* w = modifyPass();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->txtModify->isEnabled());
    EXPECT_FALSE(main->M_Tool_ModifyPass->isEnabled());
    // Enter in the login box moves on to the special-operation box.
    typeInto(w->txtLogin, QStringLiteral(" newlogin "));
    QTest::keyClick(w->txtLogin, Qt::Key_Return);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    typeInto(w->txtModify, QStringLiteral("newspecial"));
    dialogs.answerNext(Dialogs::Answer::Yes);
    clickButton(w, 0);

    EXPECT_TRUE(VerifyPassword(QStringLiteral("newlogin"), ReadUserInfo(QStringLiteral("Default"), QStringLiteral("Login"))));
    EXPECT_TRUE(
        VerifyPassword(QStringLiteral("newspecial"), ReadUserInfo(QStringLiteral("Default"), QStringLiteral("Modify"))));
    EXPECT_EQ(ReadUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN")), QStringLiteral("11"));
    EXPECT_EQ(modifyPass(), nullptr);
    EXPECT_TRUE(main->M_Tool_ModifyPass->isEnabled());
    EXPECT_TRUE(main->button(13)->isEnabled());
    EXPECT_EQ(shell.endCount, 0);
}

// The two passwords and the stamp are stored in one write: a write that fails leaves all three
// as they were and says so, one that goes through stores all three.
TEST_F(PasswordTest, APasswordChangeIsStoredWholeOrNotAtAll)
{
    setPasswords(QStringLiteral("login"), QStringLiteral("secret"));
    WriteUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN"), QStringLiteral("old"));
    frmModifyPass* w = typeNewPasswords();
    ASSERT_NE(w, nullptr);
    const auto stored = [](const char* key) { return ReadUserInfo(QStringLiteral("Default"), QLatin1String(key)); };
    const QString login = stored("Login");
    const QString modify = stored("Modify");
    {
        RenameFault fault({1});
        dialogs.answerNext(Dialogs::Answer::Yes);
        clickButton(w, 0);
    }
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("，密码未修改，请继续使用原密码。")))
        << dialogs.lastText().toStdString();
    EXPECT_EQ(stored("Login"), login);
    EXPECT_EQ(stored("Modify"), modify);
    EXPECT_EQ(stored("UserSN"), QStringLiteral("old"));
    ASSERT_EQ(modifyPass(), w);

    // Only the second rename fails: there is one, so the change is stored whole.
    dialogs.clear();
    {
        RenameFault fault({2});
        dialogs.answerNext(Dialogs::Answer::Yes);
        clickButton(w, 0);
    }
    EXPECT_EQ(dialogs.shown.size(), 1) << dialogs.lastText().toStdString();  // the question only
    EXPECT_TRUE(VerifyPassword(QStringLiteral("newlogin"), stored("Login")));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("newspecial"), stored("Modify")));
    EXPECT_EQ(stored("UserSN"), QStringLiteral("11"));
    EXPECT_EQ(modifyPass(), nullptr);
}

// While another program keeps the user store's lock, the change waits for it beside the windows:
// the pointer says that the program is working, the window shows itself disabled and goes on
// drawing itself; once the other program lets go, the change is stored.
TEST_F(PasswordTest, APasswordChangeThatWaitsForTheStoreShowsThatTheProgramIsWorking)
{
    setPasswords(QStringLiteral("login"), QStringLiteral("secret"));
    frmModifyPass* w = typeNewPasswords();
    ASSERT_NE(w, nullptr);
    {
        HeldStoreLock other(w);
        ASSERT_TRUE(other.taken());
        dialogs.answerNext(Dialogs::Answer::Yes);
        clickButton(w, 0);
        EXPECT_TRUE(other.waited()) << "the windows froze while the change waited";
        EXPECT_TRUE(other.busyPointer());
        EXPECT_TRUE(other.windowDisabled());
        EXPECT_TRUE(other.paintedDisabled());
    }
    EXPECT_EQ(dialogs.shown.size(), 1) << dialogs.lastText().toStdString();  // the question only
    EXPECT_TRUE(
        VerifyPassword(QStringLiteral("newlogin"), ReadUserInfo(QStringLiteral("Default"), QStringLiteral("Login"))));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(main->isEnabled());
    EXPECT_EQ(modifyPass(), nullptr);
}

TEST_F(PasswordTest, CancelKeepsThePasswordsAndUnlocks)
{
    setPasswords(QStringLiteral("login"), QStringLiteral("secret"));
    main->M_Tool_ModifyPass->trigger();
    enterPassword(QStringLiteral("secret"));
    ASSERT_NE(modifyPass(), nullptr);
    clickButton(modifyPass(), 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("密码未修改，请继续使用原密码！    "));
    EXPECT_EQ(modifyPass(), nullptr);
    EXPECT_TRUE(main->M_Tool_ModifyPass->isEnabled());
    EXPECT_TRUE(VerifyPassword(QStringLiteral("secret"), ReadUserInfo(QStringLiteral("Default"), QStringLiteral("Modify"))));
}

// A password change on a disk whose reads fail: the user store read back empty would keep only
// the new password, and settings read back empty would give a stamp that refuses the next login.
TEST_F(PasswordTest, APasswordChangeOnFilesThatCannotBeReadWritesNothingAndSaysWhy)
{
    const struct {
        const char* ending;
        const char* told;
    } cases[] = {
        {"/kd.ini", "kd.ini”时磁盘出错，密码未修改。\r请检查该磁盘后再试。"},
        {"/QX200.swz", "QX200.swz”时磁盘出错，密码未修改，请继续使用原密码。\r请检查该磁盘后再试。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ending);
        setPasswords(QStringLiteral("login"), QStringLiteral("secret"));
        const QString store = Paths::userStorePath();
        const QByteArray before = fileBytes(store);
        frmModifyPass* w = typeNewPasswords();
        ASSERT_NE(w, nullptr);
        dialogs.answerNext(Dialogs::Answer::Yes);
        // Both written again as they stand, so that the change reads the disk, not copies kept.
        for (const QString& path : {store, kdIni()}) {
            const QByteArray bytes = fileBytes(path);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        {
            FailingReads bad({QString::fromUtf8(c.ending)});
            clickButton(w, 0);
        }
        EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("读取“")) &&
                    dialogs.lastText().endsWith(QString::fromUtf8(c.told)))
            << dialogs.lastText().toStdString();
        EXPECT_EQ(fileBytes(store), before);
        ASSERT_EQ(modifyPass(), w);  // the typing stays for another try
        clickButton(w, 1);
    }
}

}  // namespace
