// The account-setup window: the users it lists, the user it adds to the store, the names and
// passwords it refuses, a store it cannot write, and how it shows that it is working.
#include "UserSetFixture.h"

#include "core/StaleTemporaries.h"
#include "core/UserStore.h"
#include "core/modGeneral.h"
#include "platform/Database.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "support/FailingReads.h"
#include "support/KillAt.h"
#include "support/KillAtWrite.h"
#include "support/OpenDescriptors.h"
#include "support/OrdinaryUser.h"
#include "support/SmallDisk.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QList>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTimer>

#include <csignal>
#include <functional>
#include <optional>
#include <string>

#include <sys/wait.h>

using namespace modGeneral;

namespace {

// A store as a clerk's machine may hold it: a comment, blanks around "=", a user with a Chinese
// name (GBK bytes) who has started, and a line that is not GBK text.
const QByteArray kUserSetStore = bytesOf("; users\r\n"
                                         "[AllUser]\r\n"
                                         "UserName = Default, \xc0\xee\xc3\xf7\r\n"
                                         "[Default]\r\n"
                                         "Login=\r\n"
                                         "Modify=kept\r\n"
                                         "[\xc0\xee\xc3\xf7]\r\n"
                                         "Login = stored\r\n"
                                         "UserSN=11\r\n"
                                         "Note=\xff\xfe\r\n"
                                         "\r\n");

class UserSetTest : public UserSetFixture
{
};

TEST_F(UserSetTest, AddsAUserAndKeepsEveryOtherLineByteForByte)
{
    QFile store(storePath());
    ASSERT_TRUE(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
    store.write(kUserSetStore);
    store.close();
    frmUserSet* w = openUserSet();
    // As the login lists them: the default user as 默认.
    EXPECT_EQ(listed(w), (QStringList{QStringLiteral("默认"), QStringLiteral("李明")}));

    addUser(w, QStringLiteral("张三"), QStringLiteral("abc123"), QStringLiteral("abc123"));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("已添加用户“张三”。")))
        << dialogs.lastText().toStdString();
    EXPECT_EQ(listed(w), (QStringList{QStringLiteral("默认"), QStringLiteral("李明"), QStringLiteral("张三")}));
    EXPECT_TRUE(w->txtName->text().isEmpty() && w->txtPassword->text().isEmpty() && w->txtConfirm->text().isEmpty());

    // Only the list's line changed; the new section follows the last line.
    QByteArray expected = kUserSetStore;
    expected.replace("UserName = Default, \xc0\xee\xc3\xf7", "UserName=Default, \xc0\xee\xc3\xf7,\xd5\xc5\xc8\xfd");
    const QByteArray after = storeBytes();
    ASSERT_TRUE(after.startsWith(expected)) << after.toStdString();
    const QString added = QString::fromLatin1(after.mid(expected.size()));
    const QRegularExpression section(
        QStringLiteral("^\\[(.+)\\]\r\nLogin=(\\$argon2id\\$[^\r\n]+)\r\nModify=(\\$argon2id\\$[^\r\n]+)\r\n$"));
    const auto m = section.match(added);
    ASSERT_TRUE(m.hasMatch()) << added.toStdString();
    EXPECT_TRUE(after.mid(expected.size()).startsWith("[\xd5\xc5\xc8\xfd]\r\n"));  // 张三 in GBK
    // The login password as the login checks it; the special-operation password the installation's.
    EXPECT_TRUE(VerifyPassword(QStringLiteral("abc123"), m.captured(2)));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("abc124"), m.captured(2)));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("PebbleHarbor"), m.captured(3)));
    EXPECT_FALSE(after.contains("abc123"));
    EXPECT_EQ(OrdinaryUser::modeOf(storePath()), 0600u);
    // The folder waits for the first login.
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/张三")));
}

TEST_F(UserSetTest, AFirstUserIsAddedToAStoreThatDoesNotExistYet)
{
    ASSERT_TRUE(QDir(home() + QStringLiteral("/system")).removeRecursively());
    frmUserSet* w = openUserSet();
    EXPECT_TRUE(listed(w).isEmpty());
    addUser(w, QStringLiteral("Li Ming"), QStringLiteral("secret"), QStringLiteral("secret"));
    // The default user comes first, as the program's first start makes them: no login password,
    // the installation's special-operation password.
    EXPECT_EQ(UserList(), (QStringList{QStringLiteral("Default"), QStringLiteral("Li Ming")}));
    EXPECT_EQ(ReadUserInfo(QStringLiteral("Default"), QStringLiteral("Login")), QString());
    EXPECT_TRUE(
        VerifyPassword(QStringLiteral("PebbleHarbor"), ReadUserInfo(QStringLiteral("Default"), QStringLiteral("Modify"))));
    EXPECT_EQ(OrdinaryUser::modeOf(home() + QStringLiteral("/system")), 0700u);
    EXPECT_EQ(OrdinaryUser::modeOf(storePath()), 0600u);
    // The user the login keeps without a folder until their first start.
    EXPECT_TRUE(AwaitsFirstStart(QStringLiteral("li ming")));
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/Li Ming")));
}

// A store that cannot be read lists nobody: the window says why as soon as it opens, not at the
// first addition, and the store stays as it is.
TEST_F(UserSetTest, AStoreItCannotReadIsToldAsTheWindowOpens)
{
    const QString unlisted = QStringLiteral("，无法列出现有用户。\r");
    const struct {
        const char* cause;
        QString text;
    } cases[] = {
        {"store not readable", QStringLiteral("没有读取“%1”的权限").arg(storePath()) + unlisted +
                                   QStringLiteral("请检查该文件夹及其中文件的权限后再试。")},
        {"store on a failing disk",
         QStringLiteral("读取“%1”时磁盘出错").arg(storePath()) + unlisted + QStringLiteral("请检查该磁盘后再试。")},
        {"a folder in its place", QStringLiteral("“%1”的位置上是一个文件夹").arg(storePath()) + unlisted +
                                      QStringLiteral("请移走或改名该文件夹后再试。")},
    };
    const QByteArray before = storeBytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        const std::string cause = c.cause;
        dialogs.clear();
        {
            std::optional<OrdinaryUser> user;
            std::optional<FailingReads> bad;
            if (cause == "store not readable") {
                user.emplace(home());
                ASSERT_TRUE(OrdinaryUser::setMode(storePath(), 0200));
            } else if (cause == "store on a failing disk") {
                bad.emplace(QStringList{QStringLiteral("/QX200.swz")});
            } else {
                ASSERT_TRUE(QFile::remove(storePath()));
                ASSERT_TRUE(QDir().mkdir(storePath()));
            }
            frmUserSet* w = openUserSet();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogs.shown.isEmpty(); })) << "nothing said";
            EXPECT_EQ(dialogs.shown.size(), 1);
            EXPECT_EQ(dialogs.lastText(), c.text);
            EXPECT_TRUE(listed(w).isEmpty());
            w->close();
        }
        if (QFileInfo(storePath()).isDir()) {
            ASSERT_TRUE(QDir().rmdir(storePath()));
        }
        OrdinaryUser::setMode(storePath(), 0600);
        // Written again as it stood, so that the next window reads the disk, not a copy kept.
        QFile store(storePath());
        ASSERT_TRUE(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
        store.write(before);
    }
}

TEST_F(UserSetTest, RefusesANameTheStoreCannotHoldInItsOwnWords)
{
    // A user the login dropped keeps their section; another user's folder is in the data root,
    // and so are the program's own files and folders, whether there yet or not.
    WriteUserInfo(QStringLiteral("Gone"), QStringLiteral("Login"), QStringLiteral("stored"));
    ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/Kept")));
    const QString invalid = QStringLiteral("无效用户名：");
    const QString taken = invalid + QStringLiteral("数据文件夹“%1”中已有名为“%2”的文件或文件夹，请换一个名称。");
    const QString own = invalid + QStringLiteral("数据文件夹中的“%1”是程序自用的文件或文件夹，不能用作用户名称。");
    const struct {
        QString name;
        QString text;
    } cases[] = {
        {QString(), invalid + QStringLiteral("用户名称不能为空。")},
        {QStringLiteral("   "), invalid + QStringLiteral("用户名称不能为空。")},
        {QStringLiteral(" Li"), invalid + QStringLiteral("用户名称的首尾不能是空格。")},
        {QStringLiteral("Li\u3000"), invalid + QStringLiteral("用户名称的首尾不能是空格。")},
        {QStringLiteral("."), invalid + QStringLiteral("“.”和“..”不能用作用户名称。")},
        {QStringLiteral(".."), invalid + QStringLiteral("“.”和“..”不能用作用户名称。")},
        {QStringLiteral("../Li"), invalid + QStringLiteral("用户名称中不能使用“/”（不能使用 / \\ , [ ] 这些字符）。")},
        {QStringLiteral("a\\b"), invalid + QStringLiteral("用户名称中不能使用“\\”（不能使用 / \\ , [ ] 这些字符）。")},
        {QStringLiteral("Li,Wang"),
         invalid + QStringLiteral("用户名称中不能使用“,”（不能使用 / \\ , [ ] 这些字符）。")},
        {QStringLiteral("[Li"), invalid + QStringLiteral("用户名称中不能使用“[”（不能使用 / \\ , [ ] 这些字符）。")},
        {QStringLiteral("Li]"), invalid + QStringLiteral("用户名称中不能使用“]”（不能使用 / \\ , [ ] 这些字符）。")},
        {QStringLiteral("Li\tWang"), invalid + QStringLiteral("用户名称中不能使用控制字符或不可见的字符。")},
        {QStringLiteral("Li\u200bWang"), invalid + QStringLiteral("用户名称中不能使用控制字符或不可见的字符。")},
        {QStringLiteral("Li\u2028Wang"), invalid + QStringLiteral("用户名称中不能使用控制字符或不可见的字符。")},
        {QStringLiteral("Li") + QChar(0xd840), invalid + QStringLiteral("用户名称中不能使用控制字符或不可见的字符。")},
        {QString(21, u'李'), invalid + QStringLiteral("用户名称不能超过 20 个字符。")},
        {QStringLiteral("默认"),
         invalid + QStringLiteral("“默认”在登录窗口的用户列表中另有含义，不能用作新用户的名称。")},
        {QStringLiteral("用户被删除"),
         invalid + QStringLiteral("“用户被删除”在登录窗口的用户列表中另有含义，不能用作新用户的名称。")},
        {QStringLiteral("DEFAULT"),
         invalid + QStringLiteral("“DEFAULT”在登录窗口的用户列表中另有含义，不能用作新用户的名称。")},
        {QStringLiteral("gone"), QStringLiteral("用户“gone”已经存在（用户名称不区分大小写），请换一个名称！")},
        {QStringLiteral("SYSTEM"), own.arg(QStringLiteral("SYSTEM"))},
        {QStringLiteral("ledgerkeeper.ini"), own.arg(QStringLiteral("ledgerkeeper.ini"))},
        {QStringLiteral("KdNotice.INI"), own.arg(QStringLiteral("KdNotice.INI"))},
        {QStringLiteral("ledgerkeeper.lock"), own.arg(QStringLiteral("ledgerkeeper.lock"))},
        {QStringLiteral("kept"), taken.arg(home(), QStringLiteral("Kept"))},
    };
    const QByteArray before = storeBytes();
    frmUserSet* w = openUserSet();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        dialogs.clear();
        addUser(w, c.name, QStringLiteral("abc123"), QStringLiteral("abc123"));
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.lastText(), c.text);
        EXPECT_EQ(w->txtName->text(), c.name);
        EXPECT_EQ(w->focusWidget(), w->txtName);
    }
    EXPECT_EQ(storeBytes(), before);
    // The longest name it takes, counted in characters as the clerk sees them.
    EXPECT_EQ(NewUserNameRefusal(QString(19, u'李') + QString::fromUcs4(U"\U00020000")), QString());
}

TEST_F(UserSetTest, RefusesPasswordsThatDifferOrBreakThePasswordRules)
{
    const struct {
        const char* password;
        const char* confirm;
        QString text;
        const char* field;  // the box that gets the focus back
    } cases[] = {
        {"abc123", "abc124", QStringLiteral("两次输入的登录密码不一致，请重新输入确认密码！"), "txtConfirm"},
        {"abc123", "", QStringLiteral("两次输入的登录密码不一致，请重新输入确认密码！"), "txtConfirm"},
        {"", "", QStringLiteral("为保障数据安全，密码不宜少于 3 位。      "), "txtPassword"},
        {"ab", "ab", QStringLiteral("为保障数据安全，密码不宜少于 3 位。      "), "txtPassword"},
        {"密码密码", "密码密码", QStringLiteral("密码中不能使用汉字！     "), "txtPassword"},
        {"1234567890123", "1234567890123", QStringLiteral("请输入 12 位以内数字或字母组成的密码！  "), "txtPassword"},
    };
    const QByteArray before = storeBytes();
    frmUserSet* w = openUserSet();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password + std::string(" / ") + c.confirm);
        dialogs.clear();
        addUser(w, QStringLiteral("Wang"), QString::fromUtf8(c.password), QString::fromUtf8(c.confirm));
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.lastText(), c.text);
        ASSERT_NE(w->focusWidget(), nullptr);
        EXPECT_EQ(w->focusWidget()->objectName(), QLatin1String(c.field));
        EXPECT_EQ(w->txtName->text(), QStringLiteral("Wang"));
        // A mismatch empties the confirmation only.
        EXPECT_EQ(w->txtPassword->text(), QString::fromUtf8(c.password));
        if (w->focusWidget() == w->txtConfirm) {
            EXPECT_TRUE(w->txtConfirm->text().isEmpty());
        }
    }
    EXPECT_EQ(storeBytes(), before);
    EXPECT_EQ(listed(w), QStringList{QStringLiteral("默认")});
}

TEST_F(UserSetTest, AStoreItCannotWriteIsToldWithNothingLost)
{
    const QString system = home() + QStringLiteral("/system");
    const QString unchanged = QStringLiteral("，用户未添加，用户信息保持不变。\r");
    const QString denied = QStringLiteral("请检查该文件夹及其中文件的权限后再试。");
    const struct {
        const char* cause;
        QString text;
    } cases[] = {
        {"full disk",
         QStringLiteral("存放“%1”的磁盘已满").arg(system) + unchanged + QStringLiteral("请腾出磁盘空间后再试。")},
        {"folder not writable", QStringLiteral("没有写入“%1”的权限").arg(system) + unchanged + denied},
        {"store made read-only", QStringLiteral("没有写入“%1”的权限").arg(storePath()) + unchanged + denied},
        {"store not readable", QStringLiteral("没有读取“%1”的权限").arg(storePath()) + unchanged + denied},
        // Read back empty, the store would be written with the new user alone.
        {"store on a failing disk",
         QStringLiteral("读取“%1”时磁盘出错").arg(storePath()) + unchanged + QStringLiteral("请检查该磁盘后再试。")},
        // The store's lock is never taken through what stands in its file's place.
        {"lock file a folder", QStringLiteral("“%1.lock”的位置上是一个文件夹").arg(storePath()) + unchanged +
                                   QStringLiteral("请移走或改名该文件夹后再试。")},
        {"lock file a link", QStringLiteral("“%1.lock”的位置上是一个链接，程序不经由链接读写它").arg(storePath()) +
                                 unchanged + QStringLiteral("请删除该链接后再试。")},
    };
    const QString lockFile = storePath() + QStringLiteral(".lock");
    WriteUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN"), QStringLiteral("11"));
    const QByteArray before = storeBytes();
    frmUserSet* w = openUserSet();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        const std::string cause = c.cause;
        dialogs.clear();
        {
            std::optional<SmallDisk> disk;
            std::optional<OrdinaryUser> user;
            std::optional<FailingReads> bad;
            if (cause == "full disk") {
                disk.emplace(system);
                if (!disk->mounted())
                    continue;  // no right to mount a small file system here
                ASSERT_TRUE(disk->fill());
            } else if (cause == "store on a failing disk") {
                // Written again as it stands, so that the addition reads the disk, not a copy kept.
                QFile store(storePath());
                ASSERT_TRUE(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
                store.write(before);
                store.close();
                bad.emplace(QStringList{QStringLiteral("/QX200.swz")});
            } else if (cause == "lock file a folder") {
                ASSERT_TRUE(QFile::remove(lockFile));
                ASSERT_TRUE(QDir().mkdir(lockFile));
            } else if (cause == "lock file a link") {
                ASSERT_TRUE(QFile::remove(lockFile));
                ASSERT_TRUE(QFile::link(storePath(), lockFile));
            } else {
                user.emplace(home());
                const QString path = cause == "folder not writable" ? system : storePath();
                ASSERT_TRUE(OrdinaryUser::setMode(path, cause == "folder not writable"    ? 0500
                                                        : cause == "store made read-only" ? 0400
                                                                                          : 0200));
            }
            addUser(w, QStringLiteral("Wang"), QStringLiteral("abc123"), QStringLiteral("abc123"));
            OrdinaryUser::setMode(system, 0700);
            OrdinaryUser::setMode(storePath(), 0600);
            if (QFileInfo(lockFile).isSymLink() || QFileInfo(lockFile).isDir()) {
                ASSERT_TRUE(QFile::remove(lockFile) || QDir().rmdir(lockFile));
                QFile lock(lockFile);
                ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
            }
            // Still on the full disk: what the failed write left there (no temporary either).
            EXPECT_EQ(storeBytes(), before);
            QStringList left = QDir(system).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
            left.removeOne(QStringLiteral("filler"));
            EXPECT_EQ(left, (QStringList{QStringLiteral("QX200.swz"), QStringLiteral("QX200.swz.lock")}));
        }
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.lastText(), c.text);
        // The typing stays for another try, and the focus where it was before the add.
        EXPECT_EQ(w->txtName->text(), QStringLiteral("Wang"));
        EXPECT_EQ(w->txtConfirm->text(), QStringLiteral("abc123"));
        EXPECT_EQ(w->focusWidget(), w->cmdAdd);
    }
    // Once the cause is gone, the same typing adds the user.
    dialogs.clear();
    click(w->cmdAdd);
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("已添加用户“Wang”。"))) << dialogs.lastText().toStdString();
    EXPECT_EQ(UserList(), (QStringList{QStringLiteral("Default"), QStringLiteral("Wang")}));
    EXPECT_TRUE(
        storeBytes().startsWith(QByteArray(before).replace("UserName=Default\r\n", "UserName=Default,Wang\r\n")));
}

TEST_F(UserSetTest, ASaveOfAnotherUserKilledHalfWayNeverTakesTheAddedUserAway)
{
    // The default user's settings save carries their stamp in the store; killed at each step in
    // turn, it leaves the store in a set half replaced, which the next start settles.
    writeDefaultSettings();
    frmUserSet* w = openUserSet();
    const auto typeCount = [this] {
        return Profile::read(kdIni(), QStringLiteral("FileType"), QStringLiteral("InceptTypeCount")).toInt();
    };
    for (int step = 1; step < 40; ++step) {
        SCOPED_TRACE(step);
        const bool killed = killedAtStep(step, [&] {
            IniDocument settings = IniDocument::load(kdIni());
            SetIniValue(settings, QStringLiteral("FileType"), QStringLiteral("InceptTypeCount"),
                        QString::number(typeCount() % 3 + 1));
            SaveSettingsWithStamp(settings);
        });
        // The account setup is a program of its own: it knows nothing of the killed copy's sets.
        Files::forgetPendingSetsForTests();
        const QString name = QStringLiteral("Wang%1").arg(step);
        dialogs.clear();
        addUser(w, name, QStringLiteral("abc123"), QStringLiteral("abc123"));
        EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("已添加用户"))) << dialogs.lastText().toStdString();
        // The default user's next start: the login's and the splash's settling.
        Files::forgetPendingSetsForTests();
        FinishInterruptedUserWrites();
        RemoveStaleTemporaries();
        EXPECT_TRUE(UserList().contains(name));
        EXPECT_TRUE(AwaitsFirstStart(name));
        EXPECT_EQ(ReadUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN")),
                  SettingsStamp(IniDocument::load(kdIni())));
        if (!killed)
            break;
    }
}

// The program is killed in a settings save while the account setup hashes the new user's
// passwords: the save holds the store's lock, so the addition waits for it and takes it once the
// save is gone. The addition settles what the save left before it reads the store, so the next
// start places nothing older over it. The save stops at each of its steps in turn (a save with its
// stamp: every rename; a save with records: every write of its records' commit) and is killed
// while the addition waits.
TEST_F(UserSetTest, AnAdditionBesideASaveKilledAtTheStoreOutlivesTheNextStart)
{
    writeDefaultSettings();
    const auto nextSettings = [this] {
        IniDocument settings = IniDocument::load(kdIni());
        const int count = Profile::read(kdIni(), QStringLiteral("FileType"), QStringLiteral("InceptTypeCount")).toInt();
        SetIniValue(settings, QStringLiteral("FileType"), QStringLiteral("InceptTypeCount"),
                    QString::number(count % 3 + 1));
        return settings;
    };
    const std::function<void()> stampSave = [&] { SaveSettingsWithStamp(nextSettings()); };
    const std::function<void()> recordsSave = [&] {
        if (!Db::open(DbConnectionName, dbPath(), false))
            return;
        QSqlDatabase db = DbConnection();
        Db::Transaction transaction(db);
        SaveSettingsWithRecords(nextSettings(), [&] { return transaction.commit(); });
    };
    const struct {
        const char* save;
        std::function<pid_t(int)> stopAt;
    } saves[] = {
        {"with its stamp", [&](int step) { return stoppedAtStep(step, stampSave); }},
        {"with records", [&](int write) { return stoppedAtWrite(write, recordsSave); }},
    };
    frmUserSet* w = openUserSet();
    const QString lockFile = storePath() + QStringLiteral(".lock");
    int added = 0;
    for (const auto& save : saves) {
        for (int at = 1;; ++at) {
            SCOPED_TRACE(std::string(save.save) + " stopped at " + std::to_string(at));
            ASSERT_LT(at, 40);
            const pid_t saving = save.stopAt(at);
            if (saving < 0)
                break;
            // Stopped where nothing is half replaced (before its decision or after its end), the
            // save leaves nothing to settle.
            if (QDir(userFolder()).entryList({QStringLiteral("lk-commit.*.journal")}).isEmpty()) {
                ::kill(saving, SIGKILL);
                ::waitpid(saving, nullptr, 0);
                continue;
            }
            // Killed as soon as the addition waits for the lock the save holds.
            bool killed = false;
            QTimer watch;
            watch.setInterval(1);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (killed || descriptorsOpenOn(lockFile) == 0)
                    return;
                ::kill(saving, SIGKILL);
                ::waitpid(saving, nullptr, 0);
                killed = true;
            });
            watch.start();
            const QString name = QStringLiteral("Wang%1").arg(++added);
            dialogs.clear();
            addUser(w, name, QStringLiteral("abc123"), QStringLiteral("abc123"));
            watch.stop();
            if (!killed) {
                ::kill(saving, SIGKILL);
                ::waitpid(saving, nullptr, 0);
            }
            EXPECT_TRUE(killed) << "the addition did not wait for the save's lock";
            EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("已添加用户")))
                << dialogs.lastText().toStdString();

            // The default user's next start: the login's and the splash's settling.
            Files::forgetPendingSetsForTests();
            FinishInterruptedUserWrites();
            RemoveStaleTemporaries();
            EXPECT_TRUE(UserList().contains(name));
            EXPECT_TRUE(AwaitsFirstStart(name));
            EXPECT_EQ(ReadUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN")),
                      SettingsStamp(IniDocument::load(kdIni())));
        }
    }
}

// In the account setup, which opens no database, a save with records that a killed program left
// cannot be settled: whether its records were committed decides it. The addition is refused with
// that cause, the store as it was, and goes through once the program's start has settled the save.
TEST_F(UserSetTest, ASaveWithRecordsLeftForTheProgramsStartRefusesTheAdditionWithItsCause)
{
    writeDefaultSettings();
    // Killed at the first write of its records' commit: its files are placed, its journal waits
    // for the records to decide.
    for (int write = 1; QDir(userFolder()).entryList({QStringLiteral("lk-commit*")}).isEmpty(); ++write) {
        ASSERT_LT(write, 40);
        ASSERT_TRUE(killedAtWrite(write, [this] {
            if (!Db::open(DbConnectionName, dbPath(), false))
                return;
            QSqlDatabase db = DbConnection();
            Db::Transaction transaction(db);
            IniDocument settings = IniDocument::load(kdIni());
            SetIniValue(settings, QStringLiteral("FileType"), QStringLiteral("InceptTypeCount"), QStringLiteral("2"));
            SaveSettingsWithRecords(settings, [&] { return transaction.commit(); });
        }));
    }
    const QByteArray left = storeBytes();
    frmUserSet* w = openUserSet();
    const Files::MarkStore marks = Files::markStore();
    Files::setMarkStore({});
    addUser(w, QStringLiteral("Wang"), QStringLiteral("abc123"), QStringLiteral("abc123"));
    Files::setMarkStore(marks);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(
        dialogs.lastText(),
        QStringLiteral("“%1”属于一组上次未完成的文件替换（文件夹：%2；原因：那组文件是否替换以数据库“%3”中的记录"
                       "为准，本程序不打开数据库，无法判断），程序现在无法完成或撤销它，用户未添加，用户信息保持不变。"
                       "\r请先启动一次 Ledgerkeeper（它启动时将完成或撤销那次替换），然后再试。")
            .arg(storePath(), userFolder(), dbPath()));
    EXPECT_EQ(storeBytes(), left);
    EXPECT_EQ(w->txtName->text(), QStringLiteral("Wang"));

    // The program's start undoes the save, whose records were not committed; then the same typing adds the user.
    Files::forgetPendingSetsForTests();
    FinishInterruptedUserWrites();
    dialogs.clear();
    click(w->cmdAdd);
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("已添加用户“Wang”。")))
        << dialogs.lastText().toStdString();
    EXPECT_TRUE(UserList().contains(QStringLiteral("Wang")));
    EXPECT_EQ(ReadUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN")),
              SettingsStamp(IniDocument::load(kdIni())));
}

}  // namespace

// The two password hashes run beside the window: while they do, the pointer says it is busy,
// the window draws itself with every field and button disabled and cannot be closed; afterwards
// all is as before.
TEST_F(UserSetTest, TheWindowShowsThatItIsWorkingWhileTheUserIsAdded)
{
    frmUserSet* w = openUserSet();
    const QList<QWidget*> controls{w->txtName, w->txtPassword, w->txtConfirm, w->cmdAdd, w->cmdClose};
    // A paint of the add button while it is disabled: the window redrew itself during the add.
    struct PaintWatch : QObject {
        bool paintedDisabled = false;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && !static_cast<QWidget*>(watched)->isEnabled())
                paintedDisabled = true;
            return false;
        }
    } watch;
    w->cmdAdd->installEventFilter(&watch);
    // Posted before the click, it runs during the add only if the window's events go on meanwhile.
    std::optional<bool> busyPointer, closed;
    QList<bool> enabledDuring;
    QTimer::singleShot(0, w, [&] {
        busyPointer = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::BusyCursor;
        for (QWidget* control : controls)
            enabledDuring << control->isEnabled();
        closed = w->close();
    });
    addUser(w, QStringLiteral("Zhao"), QStringLiteral("abc123"), QStringLiteral("abc123"));
    ASSERT_TRUE(busyPointer.has_value()) << "no event handled while the user was added";
    EXPECT_TRUE(*busyPointer);
    EXPECT_EQ(enabledDuring, QList<bool>(controls.size(), false));
    EXPECT_FALSE(*closed);
    EXPECT_TRUE(watch.paintedDisabled);

    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    for (QWidget* control : controls)
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("已添加用户“Zhao”。")));
    EXPECT_EQ(listed(w), (QStringList{QStringLiteral("默认"), QStringLiteral("Zhao")}));
}
