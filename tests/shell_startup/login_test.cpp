/*
 * Drives the login window as a clerk would, through the fixture's helpers: clicking the arrow that
 * opens the user popup, choosing a name, typing a password, then checking the store, the settings
 * file, the user folders, the dialogs shown and the shell's end count. Tests that loop over cases
 * rebuild their inputs, reset endCount and unload or close the windows and release the
 * single-instance lock before the next case. The last two tests first kill a save part-way, then
 * log in and check how the login settles what that save left on disk.
 */
#include "StartupFixture.h"

#include "platform/Database.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "support/FailingDisk.h"
#include "support/KillAt.h"
#include "support/KillAtWrite.h"
#include "support/OrdinaryUser.h"
#include "support/SampleData.h"
#include "shell/RestoringSave.h"
#include "shell/frmRestoring.h"
#include "shell/frmCover.h"

#include <QApplication>
#include <QList>
#include <QLockFile>
#include <QMouseEvent>
#include <QPair>
#include <QSet>
#include <QThread>

#include <csignal>
#include <functional>
#include <unistd.h>
#include <utility>

using namespace modGeneral;

namespace {

// What a test does at the first write SQLite makes after it is set (on whichever thread).
std::function<void()> g_atLoginsFirstWrite;

// Handed to FailingDisk::setWriteStep. std::exchange empties the global before the action runs, so
// the action runs at most once however many writes follow, and a write made inside the action does
// not run it again.
void loginsFirstWrite()
{
    if (const auto act = std::exchange(g_atLoginsFirstWrite, nullptr))
        act();
}

// Paths relative to a user folder of the files the default user's setup copies in; tests check
// that each is a regular file once the folder is built or rebuilt.
const QStringList kSeedCopies{QStringLiteral("file.dat"),          QStringLiteral("Template/drw_W.fmt"),
                              QStringLiteral("Template/in_W.fmt"),   QStringLiteral("Template/out_W.fmt"),
                              QStringLiteral("Template/kd_draw.docx"), QStringLiteral("Template/kd_in.docx"),
                              QStringLiteral("Template/kd_out.docx")};

}  // namespace

// Adds two helpers to the shared startup fixture: one that checks a freshly made default user's
// entries, and one that gives that user a login password.
class LoginTest : public StartupFixture
{
protected:
    // A new default user is listed, has a Login value that Profile::find reads as empty, and a
    // Modify hash that verifies against the fixed word "PebbleHarbor".
    void expectDefaultUserEntries()
    {
        EXPECT_TRUE(UserList().contains(QStringLiteral("Default")));
        // Profile::find reads the store file as it stands on disk.
        EXPECT_EQ(Profile::find(storePath(), QStringLiteral("Default"), QStringLiteral("Login")), QString());
        EXPECT_TRUE(VerifyPassword(QStringLiteral("PebbleHarbor"),
                                   ReadUserInfo(QStringLiteral("Default"), QStringLiteral("Modify"))));
    }
    // A user with a login password whose settings file carries the stamp "11".
    void givePassword(const QString& password)
    {
        writeDefaultSettings();
        WriteUserInfo(QStringLiteral("Default"), QStringLiteral("Login"), EncodePassword(password));
    }
};

// Both the system folder and the default folder are removed, so the first arrow click has to
// create the store, the user folder and its seed copies.
TEST_F(LoginTest, FirstRunCreatesTheDefaultUserAndLogsInWithAnEmptyPassword)
{
    QDir(home() + QStringLiteral("/system")).removeRecursively();
    removeDefaultFolder();
    frmLogin* w = openLogin();

    clickArrow(w);
    for (const QString& f : kSeedCopies)
        EXPECT_TRUE(QFileInfo(userFolder() + u'/' + f).isFile()) << f.toStdString();
    // 0700 leaves each folder to its owner alone, and 0600 does the same for the records file.
    for (const QString& folder : {userFolder(), userFolder() + QStringLiteral("/Template"), home() + QStringLiteral("/system")})
        EXPECT_EQ(OrdinaryUser::modeOf(folder), 0700u) << folder.toStdString();
    EXPECT_EQ(OrdinaryUser::modeOf(userFolder() + QStringLiteral("/file.dat")), 0600u);
    expectDefaultUserEntries();
    EXPECT_EQ(UserList(), QStringList{QStringLiteral("Default")});
    // The popup was built from the list read before the user was made.
    EXPECT_EQ(captions(w), QStringList{QString()});
    EXPECT_TRUE(w->m_pop_loginuser->isVisible());

    // The second click rebuilds the popup from the list that the first click wrote.
    clickArrow(w);
    EXPECT_EQ(captions(w), QStringList{QStringLiteral("默认")});
    chooseUser(w, QStringLiteral("默认"));
    EXPECT_EQ(w->txtUserName->text(), QStringLiteral("默认"));
    EXPECT_EQ(w->focusWidget(), w->txtPassword);

    dialogs.answerNext(Dialogs::Answer::Yes);  // the splash offers the default settings file
    QTest::mouseClick(w->lblButton[0], Qt::LeftButton);
    // CurrentUser comes out lower-cased ("default") while the list keeps "Default".
    EXPECT_EQ(CurrentUser, QStringLiteral("default"));
    EXPECT_EQ(UserFolder, userFolder());
    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("frmCover")));
    // The login window hides and endCount stays 0: the program goes on rather than ending.
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(shell.endCount, 0);
    EXPECT_TRUE(QFileInfo(kdIni()).isFile());
}

// The store's list is blank and it holds an unlisted Li section; after one click the list is
// exactly Default, while Li's section is left as it was.
TEST_F(LoginTest, AnExistingStoreIsNeverDeletedAndGetsTheDefaultUserAdded)
{
    removeDefaultFolder();
    writeFile(storePath(), "[AllUser]\r\nUserName=\r\n[Li]\r\nLogin=kept\r\n");
    frmLogin* w = openLogin();
    clickArrow(w);
    EXPECT_TRUE(QFileInfo(storePath()).isFile());
    EXPECT_EQ(UserList(), QStringList{QStringLiteral("Default")});
    EXPECT_EQ(ReadUserInfo(QStringLiteral("Li"), QStringLiteral("Login")), QStringLiteral("kept"));
    for (const QString& f : kSeedCopies)
        EXPECT_TRUE(QFileInfo(userFolder() + u'/' + f).isFile()) << f.toStdString();
}

TEST_F(LoginTest, AVanishedDefaultFolderIsRebuiltWithoutDroppingOtherUsers)
{
    QDir().mkpath(home() + QStringLiteral("/Li"));
    WriteUserList({QStringLiteral("Li"), QStringLiteral("Default")});
    WriteUserInfo(QStringLiteral("Default"), QStringLiteral("Login"), EncodePassword(QStringLiteral("old")));
    const QString modify = ReadUserInfo(QStringLiteral("Default"), QStringLiteral("Modify"));
    removeDefaultFolder();
    frmLogin* w = openLogin();

    clickArrow(w);
    // The popup was built before the rebuild, so Default's place shows the stale caption after Li.
    EXPECT_EQ(captions(w), (QStringList{QStringLiteral("Li"), QStringLiteral("用户文件夹被删除")}));
    EXPECT_EQ(UserList(), (QStringList{QStringLiteral("Li"), QStringLiteral("Default")}));
    for (const QString& f : kSeedCopies)
        EXPECT_TRUE(QFileInfo(userFolder() + u'/' + f).isFile()) << f.toStdString();
    // The existing section keeps both passwords: no empty password gets in.
    EXPECT_TRUE(VerifyPassword(QStringLiteral("old"), ReadUserInfo(QStringLiteral("Default"), QStringLiteral("Login"))));
    EXPECT_EQ(ReadUserInfo(QStringLiteral("Default"), QStringLiteral("Modify")), modify);

    // The stale item leads to the missing-folder message; the next click lists the user again.
    chooseUser(w, QStringLiteral("用户文件夹被删除"));
    // Choosing the stale item shows the missing-folder message and leaves the name box empty.
    EXPECT_TRUE(dialogs.sawText(QStringLiteral("无效登录：用户文件夹已经被移除或更名！")));
    EXPECT_TRUE(w->txtUserName->text().isEmpty());
    clickArrow(w);
    // The popup now holds Li, the default name, and a disabled entry after them.
    EXPECT_EQ(captions(w), (QStringList{QStringLiteral("Li"), QStringLiteral("默认"), QStringLiteral("(disabled)用户被删除")}));
}

// The store holds bytes without any section; the database file is kept byte for byte to show that
// only the store's entries are rewritten.
TEST_F(LoginTest, ADamagedStoreWithTheDatabaseInPlaceRewritesTheEntriesOnly)
{
    writeFile(storePath(), QByteArray("\x01\x02garbage without sections\r\n"));
    const QByteArray database = readFile(dbPath());
    frmLogin* w = openLogin();

    clickArrow(w);
    // The popup stays closed and the message asks to retry with an empty password.
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("用户信息丢失，请重试（用空密码登录）！      "));
    EXPECT_FALSE(w->m_pop_loginuser->isVisible());
    EXPECT_EQ(readFile(dbPath()), database);
    expectDefaultUserEntries();

    // Once the entries are rewritten, the next click lists the default user.
    clickArrow(w);
    EXPECT_EQ(captions(w), QStringList{QStringLiteral("默认")});
}

TEST_F(LoginTest, ADamagedUserListNeverResetsTheStoredPasswords)
{
    // Each case pairs a label with a function that takes the store's bytes and returns a damaged
    // copy.
    const struct {
        const char* name;
        QByteArray (*damage)(QByteArray);
    } cases[] = {
        {"one bad byte in the list", [](QByteArray b) { return b.replace("UserName=Default", "UserName=Def\x94" "ault"); }},
        {"CR line ends only", [](QByteArray b) { return b.replace("\r\n", "\r"); }},
        {"an emptied list", [](QByteArray b) { return b.replace("UserName=Default", "UserName="); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a fresh store holding Default with Login "secret" and Modify
        // "special"; both hashes are read back so they can be compared after the damage.
        removeStore();
        WriteUserList({QStringLiteral("Default")});
        givePassword(QStringLiteral("secret"));
        WriteUserInfo(QStringLiteral("Default"), QStringLiteral("Modify"), EncodePassword(QStringLiteral("special")));
        const QString login = ReadUserInfo(QStringLiteral("Default"), QStringLiteral("Login"));
        const QString modify = ReadUserInfo(QStringLiteral("Default"), QStringLiteral("Modify"));
        writeFile(storePath(), c.damage(readFile(storePath())));
        shell.endCount = 0;
        frmLogin* w = openLogin();
        // The popup as the user works it: a name the damage made is chosen, found without a
        // folder and dropped, and the arrow is clicked again.
        clickArrow(w);
        // value(0) gives an empty string when the popup has no items; only a first caption other
        // than the default name is chosen.
        const QString first = captions(w).value(0);
        if (!first.isEmpty() && first != QStringLiteral("默认"))
            chooseUser(w, first);
        clickArrow(w);
        // Whatever the popup did with the damaged list, both stored hashes must be unchanged.
        EXPECT_EQ(Profile::find(storePath(), QStringLiteral("Default"), QStringLiteral("Login")), login);
        EXPECT_EQ(Profile::find(storePath(), QStringLiteral("Default"), QStringLiteral("Modify")), modify);

        // An empty password does not log in, whether or not the store reads whole.
        w->txtUserName->setText(QStringLiteral("默认"));
        QTest::keyClick(w->txtPassword, Qt::Key_Return);
        EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmCover")));
        // Unloading frmCover as well as the login leaves the next case nothing from this one, even
        // if a case wrongly reached the splash.
        Windows::unload(QStringLiteral("frmCover"));
        Windows::unload(QStringLiteral("frmLogin"));
        Application::releaseSingleInstance();
    }
}

TEST_F(LoginTest, AStoreWithADamagedLineRefusesEvenTheRightPassword)
{
    givePassword(QStringLiteral("secret"));
    // Default's own section stays intact; the only damage is the appended line holding the byte
    // 0xFF, so the refusal follows from that line alone.
    writeFile(storePath(), readFile(storePath()) + "[Other]\r\nName=\xFF\r\n");
    frmLogin* w = openLogin();
    w->txtUserName->setText(QStringLiteral("默认"));
    typePasswordAndEnter(w, QStringLiteral("secret"));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("用户文件夹出错或用户信息被非法更改！      \n无法登录到指定用户！"));
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmCover")));
}

// One seed source is removed from the program folder, so creating the default user cannot copy
// every file.
TEST_F(LoginTest, AMissingSeedFileEndsTheProgramBeforeAnythingIsCopied)
{
    removeStore();
    removeDefaultFolder();
    QFile::remove(home() + QStringLiteral("/sample template/kd_in.docx"));
    frmLogin* w = openLogin();
    clickArrow(w);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("异常错误：在创建默认用户时出错！   "));
    EXPECT_EQ(shell.endCount, 1);
    EXPECT_EQ(shell.lastExitCode, Application::kExitStartRefused);
    // The Template folder has already been made, yet no database file exists.
    EXPECT_TRUE(QFileInfo(userFolder() + QStringLiteral("/Template")).isDir());
    EXPECT_FALSE(QFileInfo::exists(dbPath()));
}

TEST_F(LoginTest, PopupListsValidNamesOnlyAndFindsFoldersWithoutRegardToCase)
{
    // The folder on disk is now "default" while the list says "Default".
    ASSERT_TRUE(QDir(home()).rename(QStringLiteral("Default"), QStringLiteral("default")));
    // Names that are a path climb or the current folder must not appear in the popup.
    WriteUserList({QStringLiteral("Default"), QStringLiteral("../escape"), QStringLiteral(".")});
    frmLogin* w = openLogin();
    clickArrow(w);
    EXPECT_EQ(captions(w), QStringList{QStringLiteral("默认")});
    chooseUser(w, QStringLiteral("默认"));
    // No dialog at all: the folder was found although its case differs from the listed name.
    EXPECT_EQ(dialogs.shown.size(), 0);
    QTest::keyClick(w->txtPassword, Qt::Key_Return);
    // UserFolder takes the case the folder has on disk.
    EXPECT_EQ(UserFolder, home() + QStringLiteral("/default"));
}

TEST_F(LoginTest, ChoosingAUserWhoseFolderIsGoneDropsItFromTheList)
{
    // Lisa has a folder and Li does not.
    QDir().mkpath(home() + QStringLiteral("/Lisa"));
    WriteUserList({QStringLiteral("Default"), QStringLiteral("Li"), QStringLiteral("Lisa")});
    frmLogin* w = openLogin();
    w->txtUserName->setFocus();
    clickArrow(w);
    // The account setup adds a user while the box is open: the list loses Li only.
    dialogs.onMessage = [](const FakeDialogs::Shown&) {
        // ASSERT_TRUE inside the lambda returns only from the lambda, not from the test.
        ASSERT_TRUE(WriteUserList(UserList() << QStringLiteral("Wang")));
    };
    chooseUser(w, QStringLiteral("Li"));
    dialogs.onMessage = nullptr;

    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("无效登录：用户文件夹已经被移除或更名！\n"
                                                    "再次单击彩色三角形按钮将自动创建默认用户文件夹。        "));
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("登录"));
    // Li alone is gone; Lisa stays and Wang, added during the box, is kept.
    EXPECT_EQ(UserList(), (QStringList{QStringLiteral("Default"), QStringLiteral("Lisa"), QStringLiteral("Wang")}));
    EXPECT_TRUE(w->txtUserName->text().isEmpty());
    // Li's place in the open popup becomes the disabled entry.
    EXPECT_EQ(captions(w)[1], QStringLiteral("(disabled)用户被删除"));
    // Focus is checked only after pending events have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(w->focusWidget(), w->txtUserName);
}

TEST_F(LoginTest, OnlyAUserWhoHasNeverStartedIsKeptWithoutAFolder)
{
    // A user with a settings stamp has started: their folder was removed or renamed. So has a user
    // without a login password, whom the account setup never adds.
    const struct {
        // Each case gives Li's entries in the store and whether choosing Li keeps Li in the list.
        const char* what;
        QList<QPair<QString, QString>> entry;
        bool kept;
    } cases[] = {
        {"started",
         {{QStringLiteral("Login"), EncodePassword(QStringLiteral("abc"))},
          {QStringLiteral("UserSN"), QStringLiteral("11")}},
         false},
        {"no password", {{QStringLiteral("Login"), QString()}}, false},
        {"never started", {{QStringLiteral("Login"), EncodePassword(QStringLiteral("abc"))}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The store is removed so each case writes Li's entries onto a fresh list.
        QFile::remove(storePath());
        WriteUserList({QStringLiteral("Default"), QStringLiteral("Li")});
        for (const auto& [key, value] : c.entry)
            WriteUserInfo(QStringLiteral("Li"), key, value);
        // Cleared so that sawText sees only this case's messages.
        dialogs.clear();
        frmLogin* w = openLogin();
        clickArrow(w);
        chooseUser(w, QStringLiteral("Li"));
        EXPECT_EQ(dialogs.sawText(QStringLiteral("无效登录：用户文件夹已经被移除或更名！")), !c.kept);
        EXPECT_EQ(UserList().contains(QStringLiteral("Li")), c.kept);
        closeAllWindows();
    }
}

TEST_F(LoginTest, LeavingAnEmptyNameBoxAsksForAUser)
{
    frmLogin* w = openLogin();
    w->txtUserName->setFocus();
    // The empty name box has no user to move on with, so the login asks for one and keeps the
    // focus there.
    QTest::keyClick(w->txtUserName, Qt::Key_Return);  // Enter moves on to the password box
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("必须选择一个登录用户名！  "));
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->txtUserName->hasFocus());
}

TEST_F(LoginTest, TypedKeysNeverReachTheNameBoxButOpenThePopup)
{
    frmLogin* w = openLogin();
    w->txtUserName->setFocus();
    // Typed characters leave the name box empty and open the popup, which lists the default user.
    QTest::keyClicks(w->txtUserName, QStringLiteral("abc"));
    EXPECT_TRUE(w->txtUserName->text().isEmpty());
    EXPECT_TRUE(w->m_pop_loginuser->isVisible());
    EXPECT_EQ(captions(w), QStringList{QStringLiteral("默认")});
}

TEST_F(LoginTest, ThreeWrongPasswordsEndTheProgram)
{
    givePassword(QStringLiteral("secret"));
    frmLogin* w = openLogin();
    clickArrow(w);
    chooseUser(w, QStringLiteral("默认"));

    // The first two wrong tries each show the retry message and leave the program running.
    for (int i = 0; i < 2; ++i) {
        typePasswordAndEnter(w, QStringLiteral("wrong"));
        EXPECT_EQ(dialogs.lastText(), QStringLiteral("密码错误，请重试！        "));
        // The wrong text is left selected, so the next typing replaces it.
        EXPECT_EQ(w->txtPassword->selectedText(), QStringLiteral("wrong"));
        EXPECT_EQ(shell.endCount, 0);
    }
    // The third wrong try ends the program and the splash is never loaded.
    typePasswordAndEnter(w, QStringLiteral("wrong"));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("对不起，由于密码无效，你无法进入本系统！   "));
    EXPECT_EQ(shell.endCount, 1);
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmCover")));
}

TEST_F(LoginTest, TheRightPasswordWithAMatchingStampOpensTheSplash)
{
    givePassword(QStringLiteral("secret"));
    frmLogin* w = openLogin();
    clickArrow(w);
    chooseUser(w, QStringLiteral("默认"));
    // One wrong try first shows that an earlier failure does not stop a later right password.
    typePasswordAndEnter(w, QStringLiteral("wrong"));
    typePasswordAndEnter(w, QStringLiteral("  secret "));  // the typed text is trimmed
    EXPECT_EQ(shell.endCount, 0);
    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("frmCover")));
    // The splash's own instance check does not trip over the login's lock.
    EXPECT_FALSE(dialogs.sawText(QStringLiteral("程序的一个实例正在运行")));
}

TEST_F(LoginTest, AStampThatDiffersFromTheSettingsFileRefusesTheLogin)
{
    // A case either changes the stored stamp to "12" against the settings file's "11", or keeps
    // "11" and removes the settings file.
    const struct {
        const char* name;
        bool removeIni;
        const char* stamp;
    } cases[] = {
        {"counts changed", false, "12"},
        {"settings file missing", true, "11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        givePassword(QStringLiteral("secret"));
        // The stamp is kept under the key UserSN in the user's section.
        WriteUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN"), QString::fromLatin1(c.stamp));
        if (c.removeIni)
            QFile::remove(kdIni());
        shell.endCount = 0;
        frmLogin* w = openLogin();
        clickArrow(w);
        chooseUser(w, QStringLiteral("默认"));
        typePasswordAndEnter(w, QStringLiteral("secret"));
        EXPECT_EQ(dialogs.lastText(), QStringLiteral("用户文件夹出错或用户信息被非法更改！      \n无法登录到指定用户！"));
        EXPECT_EQ(shell.endCount, 1);
        EXPECT_EQ(shell.lastExitCode, Application::kExitStartRefused);  // a refused start
        EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmCover")));
        Windows::unload(QStringLiteral("frmLogin"));
        Application::releaseSingleInstance();
    }
}

TEST_F(LoginTest, AStoreWithoutTheUsersEntryFailsClosed)
{
    // The list names the user, but the user's section is gone: no empty password gets through.
    writeFile(storePath(), "[AllUser]\r\nUserName=Default\r\n");
    frmLogin* w = openLogin();
    clickArrow(w);
    chooseUser(w, QStringLiteral("默认"));
    // Enter with an empty password is still refused, ending the program.
    QTest::keyClick(w->txtPassword, Qt::Key_Return);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("用户文件夹出错或用户信息被非法更改！      \n无法登录到指定用户！"));
    EXPECT_EQ(shell.endCount, 1);
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmCover")));
}

TEST_F(LoginTest, OkWithAnEmptyNameAndCancelEndTheProgram)
{
    frmLogin* w = openLogin();
    // The first drawn button with no name chosen ends the program with a message.
    QTest::mouseClick(w->lblButton[0], Qt::LeftButton);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("无效用户名，请重新运行Ledgerkeeper！      "));
    EXPECT_EQ(shell.endCount, 1);
    // Unloading the login afterwards does not end the program a second time.
    Windows::unload(QStringLiteral("frmLogin"));
    EXPECT_EQ(shell.endCount, 1);

    w = openLogin();
    // The second drawn button ends the program at once.
    QTest::mouseClick(w->lblButton[1], Qt::LeftButton);
    EXPECT_EQ(shell.endCount, 2);
    EXPECT_FALSE(w->isVisible());
}

TEST_F(LoginTest, ASecondRunningCopyIsRefused)
{
    // This process holds the lock at the path the program uses, standing in for a running copy;
    // tryLock(0) returns at once instead of waiting.
    QLockFile other(Paths::dataRoot() + QStringLiteral("/ledgerkeeper.lock"));
    ASSERT_TRUE(other.tryLock(0));
    openLogin();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("程序的一个实例正在运行！   "));
    EXPECT_EQ(dialogs.shown.last().style, Dialogs::Style::Information);
    EXPECT_EQ(shell.endCount, 1);
}

// Without a lock the program cannot know that it runs alone: it says why and does not start.
TEST_F(LoginTest, WithoutAnInstanceLockTheStartIsRefusedWithTheCause)
{
    // A folder at the lock's path means no lock file can be made there.
    ASSERT_TRUE(QDir().mkpath(Paths::dataRoot() + QStringLiteral("/ledgerkeeper.lock")));
    openLogin();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("无法在数据文件夹中建立运行锁：\r") + Paths::dataRoot() +
                                      QStringLiteral("\r锁文件 ledgerkeeper.lock 的位置上是一个文件夹。\r\r"
                                                     "无法确认没有另一个程序实例在使用这些数据，程序将退出。"));
    EXPECT_EQ(shell.endCount, 1);
    // The start is refused and the program does not count itself as holding the lock.
    EXPECT_FALSE(Files::singleInstanceHeld());
}

TEST_F(LoginTest, DrawnButtonsFollowTheMouseAndTheWindowIsDraggedByItsBackground)
{
    frmLogin* w = openLogin();
    // Each drawn button is a frame shape and a caption label; the helpers read their WindowText
    // colour.
    auto frameColour = [&](int i) { return w->shaCmd[i]->palette().color(QPalette::WindowText); };
    auto captionColour = [&](int i) { return w->lbl[i]->palette().color(QPalette::WindowText); };

    // Hovering the first button turns its frame and caption blue.
    QTest::mouseMove(w->lblButton[0]);
    EXPECT_EQ(frameColour(0), QColor(0, 0, 255));
    EXPECT_EQ(captionColour(0), QColor(0, 0, 255));
    // Moving onto the background returns both buttons to a grey frame and a black caption.
    QTest::mouseMove(w, QPoint(5, 5));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(frameColour(i), QColor(128, 128, 128));
        EXPECT_EQ(captionColour(i), QColor(Qt::black));
    }
    // A press on the second button with no release gives it the light grey (224, 224, 224) pressed
    // look.
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(w->lblButton[1]->mapToGlobal(QPoint(3, 3))),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->lblButton[1], &down);
    EXPECT_EQ(frameColour(1), QColor(224, 224, 224));
    EXPECT_EQ(captionColour(1), QColor(224, 224, 224));

    // A left press on the background at (5,5), a move by (40,20) and a release drag the window by
    // that offset: a window at (100,100) would end at (140,120).
    const QPoint before = w->pos();
    const QPoint start = w->mapToGlobal(QPoint(5, 5));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(start), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(45, 25), QPointF(start + QPoint(40, 20)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(45, 25), QPointF(start + QPoint(40, 20)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    EXPECT_EQ(w->pos(), before + QPoint(40, 20));
}

TEST_F(LoginTest, FirstRunIntoAnEmptyDataRootReachesTheMainWindow)
{
    // The program folder keeps the resources; LEDGERKEEPER_HOME names an empty folder of its own.
    QTemporaryDir dataRoot;
    ASSERT_TRUE(dataRoot.isValid());
    // The data root moves to the new empty folder while the program folder stays home(), where the
    // resources are.
    qputenv("LEDGERKEEPER_HOME", dataRoot.path().toUtf8());
    // Cached paths are cleared so the new variable takes effect.
    Paths::resetForTests();
    Paths::setProgramFolderForTests(home());
    ASSERT_EQ(Paths::dataRoot(), dataRoot.path());

    frmLogin* w = openLogin();
    // The first click creates the default user and the second lists it.
    clickArrow(w);
    clickArrow(w);
    chooseUser(w, QStringLiteral("默认"));
    dialogs.answerNext(Dialogs::Answer::Yes);  // the splash offers the default settings file
    QTest::mouseClick(w->lblButton[0], Qt::LeftButton);
    EXPECT_FALSE(dialogs.sawText(QStringLiteral("异常错误")));
    EXPECT_EQ(UserFolder, dataRoot.path() + QStringLiteral("/Default"));
    for (const QString& f : kSeedCopies)
        EXPECT_TRUE(QFileInfo(UserFolder + u'/' + f).isFile()) << f.toStdString();
    // The store is made under the new data root's system folder.
    EXPECT_TRUE(QFileInfo(dataRoot.path() + QStringLiteral("/system/QX200.swz")).isFile());

    // The fixture's clock is advanced so the splash's timed steps run and the main window appears.
    clock.advance(2700);  // the splash's nine steps
    EXPECT_NE(shownMainWindow(), nullptr);
    EXPECT_EQ(shell.endCount, 0);
}

TEST_F(LoginTest, AUserFolderLinkedOutOfTheDataRootIsRefusedBeforeAnythingIsWritten)
{
    // Where the user's folder really is: moved away, a link left in its place.
    QTemporaryDir elsewhere;
    // Each case moves the user folder to a real place and leaves a link at the old path; only a
    // place outside the data root is refused.
    const struct {
        const char* name;
        QString realFolder;
        bool refused;
    } cases[] = {
        {"outside the data root", elsewhere.path() + QStringLiteral("/Default"), true},
        {"inside the data root", home() + QStringLiteral("/kept/Default"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        givePassword(QStringLiteral("secret"));
        // The parent of the new place is made first, since the rename needs it.
        QDir().mkpath(QFileInfo(c.realFolder).absolutePath());
        ASSERT_TRUE(QDir().rename(userFolder(), c.realFolder));
        ASSERT_TRUE(QFile::link(c.realFolder, userFolder()));
        // The folder's entries and its settings file are kept to show that a refused login writes
        // nothing there.
        const QStringList before = QDir(c.realFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const QByteArray settingsBefore = readFile(c.realFolder + QStringLiteral("/kd.ini"));
        shell.endCount = 0;
        dialogs.clear();

        frmLogin* w = openLogin();
        clickArrow(w);
        chooseUser(w, QStringLiteral("默认"));
        typePasswordAndEnter(w, QStringLiteral("secret"));

        EXPECT_EQ(Windows::isLoaded(QStringLiteral("frmCover")), !c.refused);
        EXPECT_EQ(shell.endCount, c.refused ? 1 : 0);
        if (c.refused) {
            EXPECT_EQ(shell.lastExitCode, Application::kExitStartRefused);
            // The message names the link, where it leads, and how to keep the records there.
            for (const QString& part : {userFolder(), c.realFolder, QStringLiteral("LEDGERKEEPER_HOME")})
                EXPECT_TRUE(dialogs.lastText().contains(part)) << dialogs.lastText().toStdString();
            EXPECT_EQ(QDir(c.realFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
            EXPECT_EQ(readFile(c.realFolder + QStringLiteral("/kd.ini")), settingsBefore);
        }
        closeAllWindows();
        Application::releaseSingleInstance();
        // The folder goes back in place for the next case.
        ASSERT_TRUE(QFile::remove(userFolder()));
        ASSERT_TRUE(QDir().rename(c.realFolder, userFolder()));
    }
}

// A save of one user with records was killed after they committed, and that user's file.dat is
// gone since: the set cannot be decided. Another user logs in and reaches the main window; only
// the user the set belongs to is refused (at the login), with the cause and what to do.
TEST_F(LoginTest, AnotherUsersSetThatCannotBeDecidedRefusesOnlyThatUser)
{
    givePassword(QStringLiteral("secret"));
    // Second starts as a copy of Default's folder, with an empty login password and the stamp
    // "11".
    const QString second = home() + QStringLiteral("/Second");
    ASSERT_TRUE(copyTree(userFolder(), second));
    WriteUserList({QStringLiteral("Default"), QStringLiteral("Second")});
    WriteUserInfo(QStringLiteral("Second"), QStringLiteral("Login"), QString());
    WriteUserInfo(QStringLiteral("Second"), QStringLiteral("UserSN"), QStringLiteral("11"));
    // The block's finish-step hook sends SIGKILL to its own process, so the save stops after its
    // records have committed and before the save finishes.
    ASSERT_TRUE(killedAtStep(1000, [&] {
        Files::setFinishStepForTests([] { ::kill(::getpid(), SIGKILL); });
        openDatabase();
        IniDocument settings = IniDocument::load(kdIni());
        SetIniValue(settings, QStringLiteral("FileType"), QStringLiteral("InceptTypeCount"), QStringLiteral("2"));
        QSqlDatabase db = DbConnection();
        Db::Transaction transaction(db);
        SaveSettingsWithRecords(settings, [&] { return transaction.commit(); });
    }));
    // Removing Default's database after the kill leaves nothing that can decide Default's set.
    ASSERT_TRUE(QFile::remove(dbPath()));

    frmLogin* w = openLogin();
    clickArrow(w);
    chooseUser(w, QStringLiteral("Second"));
    // Second has an empty password, so an empty entry logs in.
    typePasswordAndEnter(w, QString());
    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("frmCover")));
    clock.advance(2700);  // the splash's nine steps, its settling of every user's folder among them
    EXPECT_NE(shownMainWindow(), nullptr);
    EXPECT_EQ(shell.endCount, 0);
    // Default's undecided set is not reported while Second starts.
    EXPECT_FALSE(dialogs.sawText(kUnsettledAtStartLead));
    closeAllWindows();
    Application::releaseSingleInstance();

    // Default's own login is refused.
    Files::forgetPendingSetsForTests();
    w = openLogin();
    clickArrow(w);
    chooseUser(w, QStringLiteral("默认"));
    typePasswordAndEnter(w, QStringLiteral("secret"));
    // The refusal leads with the unsettled-set text and ends by asking for the user's database
    // file to be put back.
    EXPECT_TRUE(dialogs.lastText().startsWith(kUnsettledAtStartLead)) << dialogs.lastText().toStdString();
    EXPECT_TRUE(dialogs.lastText().endsWith(QStringLiteral("请把该用户的数据库文件放回原处后重新启动程序！")));
    EXPECT_EQ(shell.lastExitCode, Application::kExitStartRefused);
}

// A save with records killed inside its records' commit: the login's settling of the user's files
// asks the database whether the save committed, and SQLite first rolls the save back, which for
// a large save takes seconds. Meanwhile a note of the splash's look says so, its digit running
// on; then the set is undone and the login goes on to the splash.
TEST_F(LoginTest, TheLoginSaysItRestoresAKilledSaveWhileItsDigitRunsOn)
{
    givePassword(QStringLiteral("secret"));
    // A pristine copy of Default's folder and the system folder lets each try below start from the
    // same files.
    const QString pristine = home() + QStringLiteral("/pristine");
    ASSERT_TRUE(copyTree(userFolder(), pristine + QStringLiteral("/Default")));
    ASSERT_TRUE(copyTree(home() + QStringLiteral("/system"), pristine + QStringLiteral("/system")));
    // The save fills 500 records into the transaction, then saves the settings with "2" as
    // InceptTypeCount together with the records' commit.
    const auto save = [this] {
        openDatabase();
        IniDocument settings = IniDocument::load(kdIni());
        SetIniValue(settings, QStringLiteral("FileType"), QStringLiteral("InceptTypeCount"), QStringLiteral("2"));
        QSqlDatabase db = DbConnection();
        Db::Transaction transaction(db);
        fillInfile(db, 500);
        SaveSettingsWithRecords(settings, [&] { return transaction.commit(); });
    };
    // The first write of the save that leaves its set's journal and the records' journal hot.
    bool left = false;
    // Each try restores both folders and kills the save at one more write, stopping at the first
    // write that leaves both the database's hot journal and an lk-commit file in the user folder;
    // 100 tries bound the search.
    for (int write = 1; !left; ++write) {
        ASSERT_LT(write, 100);
        for (const char* folder : {"Default", "system"}) {
            QDir(home() + u'/' + QLatin1String(folder)).removeRecursively();
            ASSERT_TRUE(copyTree(pristine + u'/' + QLatin1String(folder), home() + u'/' + QLatin1String(folder)));
        }
        ASSERT_TRUE(killedAtWrite(write, save));
        left = Db::hasHotJournal(dbPath()) &&
               !QDir(userFolder()).entryList({QStringLiteral("lk-commit*")}, QDir::Files).isEmpty();
    }

    frmLogin* w = openLogin();
    clickArrow(w);
    chooseUser(w, QStringLiteral("默认"));
    // Seen from the rollback's first write, on the program's own thread meanwhile.
    struct {
        bool onOwnThread = false;
        QString text;
        QStringList digits;
    } during;
    // Runs at the first write after the hook is set, which is expected to be the rollback's.
    g_atLoginsFirstWrite = [&] {
        // A rollback run on the program's own thread leaves no thread to show anything.
        if (QThread::currentThread() == qApp->thread()) {
            during.onOwnThread = true;
            return;
        }
        // BlockingQueuedConnection runs the lambda on the program's thread and makes the writing
        // thread wait for it, so the note is read while the rollback is held.
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    auto* note = qobject_cast<frmRestoring*>(window);
                    if (!note || !note->isVisible())
                        continue;
                    during.text = note->lblLoading->text();
                    // Three advances of 200 ms each, reading the digit after each one; three
                    // different readings show that it runs on.
                    for (int i = 0; i < 3; ++i) {
                        clock.advance(200);
                        during.digits << note->lblCount->text();
                    }
                }
            },
            Qt::BlockingQueuedConnection);
    };
    // Set only for the login's Enter and cleared at once after it.
    FailingDisk::setWriteStep(&loginsFirstWrite);
    typePasswordAndEnter(w, QStringLiteral("secret"));
    FailingDisk::setWriteStep(nullptr);
    EXPECT_FALSE(during.onOwnThread);
    EXPECT_EQ(during.text, RestoringSave::kText);
    EXPECT_EQ(QSet<QString>(during.digits.begin(), during.digits.end()).size(), 3)
        << during.digits.join(u' ').toStdString();
    // No restoring note is left once the rollback is done.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<frmRestoring*>(window), nullptr) << "the note stays after the rollback";
    // The save was rolled back and its set undone: the login goes on.
    EXPECT_FALSE(Db::hasHotJournal(dbPath()));
    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("frmCover")));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_EQ(shell.endCount, 0);
    // InceptTypeCount equals the pristine file's value, so the "2" written by the killed save was
    // undone.
    EXPECT_EQ(ReadIni(QStringLiteral("FileType"), QStringLiteral("InceptTypeCount")),
              Profile::read(pristine + QStringLiteral("/Default/kd.ini"), QStringLiteral("FileType"),
                            QStringLiteral("InceptTypeCount")));
}
