// The user store system/QX200.swz and the stored form of passwords.
#include "core/UserRules.h"
#include "core/modGeneral.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "support/AppFixture.h"
#include "support/Bytes.h"
#include "support/KillLoop.h"
#include "support/OrdinaryUser.h"

#include <sodium.h>

#include <QDir>
#include <QFile>

using namespace modGeneral;

namespace {

class UserStoreTest : public AppFixture
{
protected:
    QString store() const { return home() + QStringLiteral("/system/QX200.swz"); }
    QByteArray storeBytes() const { return readFile(store()); }
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(UserStoreTest, LivesInTheSystemFolderOfTheDataRootAndMatchesWithoutRegardToCase)
{
    EXPECT_EQ(Paths::userStorePath(), store());
    EXPECT_EQ(OrdinaryUser::modeOf(store()), 0600u);
    // A folder readable to others (as an earlier version made it) is closed by the next write.
    ASSERT_TRUE(OrdinaryUser::setMode(home() + QStringLiteral("/system"), 0755));
    ASSERT_TRUE(WriteUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN"), QStringLiteral("  11 ")));
    EXPECT_EQ(OrdinaryUser::modeOf(home() + QStringLiteral("/system")), 0700u);
    EXPECT_EQ(ReadUserInfo(QStringLiteral("default"), QStringLiteral("usersn")), QStringLiteral("11"));
    EXPECT_EQ(ReadUserInfo(QStringLiteral("Nobody"), QStringLiteral("Login")), QString());
    EXPECT_EQ(UserList(), QStringList{QStringLiteral("Default")});

    // A missing store reads empty and is created by the first write.
    ASSERT_TRUE(QFile::remove(store()));
    ASSERT_TRUE(QDir(home() + QStringLiteral("/system")).removeRecursively());
    EXPECT_EQ(ReadUserInfo(QStringLiteral("AllUser"), QStringLiteral("UserName")), QString());
    ASSERT_TRUE(WriteUserList({QStringLiteral("Default")}));
    EXPECT_EQ(OrdinaryUser::modeOf(store()), 0600u);
}

TEST_F(UserStoreTest, LongValuesAreKeptWhole)
{
    QStringList users;
    for (int i = 0; i < 12; ++i)
        users << QStringLiteral("用户名称%1").arg(i);
    ASSERT_GT(users.join(u',').size(), 50);
    ASSERT_TRUE(WriteUserList(users));
    EXPECT_EQ(UserList(), users);

    const QString hash = EncodePassword(QStringLiteral("abcdefghijkl"));
    ASSERT_GT(hash.size(), 50);
    ASSERT_TRUE(WriteUserInfo(QStringLiteral("Default"), QStringLiteral("Modify"), hash));
    EXPECT_EQ(ReadUserInfo(QStringLiteral("Default"), QStringLiteral("Modify")), hash);
}

TEST_F(UserStoreTest, PasswordsAreStoredAsSaltedHashesAndVerified)
{
    EXPECT_EQ(EncodePassword(QString()), QString());
    const QString stored = EncodePassword(QStringLiteral("PebbleHarbor"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_FALSE(stored.contains(QStringLiteral("PebbleHarbor")));
    EXPECT_NE(EncodePassword(QStringLiteral("PebbleHarbor")), stored);  // salted
    EXPECT_TRUE(VerifyPassword(QStringLiteral("PebbleHarbor"), stored));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("收文密码"), EncodePassword(QStringLiteral("收文密码"))));

    struct Case {
        const char* password;
        const char* typed;
    } refused[] = {
        {"abc", "abd"},          // wrong last character of an odd length
        {"12345", "12346"},
        {"abcdefghijk", "abcdefghijl"},
        {"abc", "ab"},
        {"abc", "abcc"},
        {"abc", "ABC"},
        {"a", ""},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.password) + " / " + c.typed);
        EXPECT_FALSE(VerifyPassword(QString::fromLatin1(c.typed), EncodePassword(QString::fromLatin1(c.password))));
    }

    // An empty stored login password means "none": only the empty text passes.
    EXPECT_TRUE(VerifyPassword(QString(), QString()));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("a"), QString()));
    // A stored form that is not a hash (an old encoding, a damaged store) refuses everything.
    EXPECT_FALSE(VerifyPassword(QStringLiteral("abc"), QStringLiteral("abc")));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("12"), QStringLiteral("-4612")));
}

// The check runs the stored hash's own costs: a stored hash that asks for more than this
// program writes is refused before any hashing, so an edited store cannot hold the login.
TEST_F(UserStoreTest, StoredHashesCostlierThanTheWrittenOnesAreRefusedAtOnce)
{
    ASSERT_GE(sodium_init(), 0);
    auto hashWith = [](unsigned long long passes, size_t memory) {
        char out[crypto_pwhash_STRBYTES];
        const char pw[] = "PebbleHarbor";
        EXPECT_EQ(crypto_pwhash_str(out, pw, sizeof pw - 1, passes, memory), 0);
        return QString::fromLatin1(out);
    };
    const QString written = EncodePassword(QStringLiteral("PebbleHarbor"));
    // Cheaper than written: still a valid hash of this program's kind.
    EXPECT_TRUE(VerifyPassword(QStringLiteral("PebbleHarbor"), hashWith(1, 8 * 1024 * 1024)));

    const struct {
        const char* what;
        QString stored;
    } refused[] = {
        // Real hashes of the right password, one step above the written costs.
        {"one more pass", hashWith(crypto_pwhash_OPSLIMIT_INTERACTIVE + 1, crypto_pwhash_MEMLIMIT_INTERACTIVE)},
        {"twice the memory", hashWith(crypto_pwhash_OPSLIMIT_INTERACTIVE, 2 * crypto_pwhash_MEMLIMIT_INTERACTIVE)},
        // Edited costs that would take hours or gigabytes.
        {"2^32-1 passes", QString(written).replace(QStringLiteral(",t=2,"), QStringLiteral(",t=4294967295,"))},
        {"4 GiB", QString(written).replace(QStringLiteral("m=65536,"), QStringLiteral("m=4194304,"))},
        {"four lanes", QString(written).replace(QStringLiteral(",p=1$"), QStringLiteral(",p=4$"))},
        {"another kind", QString(written).replace(QStringLiteral("$argon2id$"), QStringLiteral("$argon2i$"))},
        {"a cost that is no number", QString(written).replace(QStringLiteral(",t=2,"), QStringLiteral(",t=2x,"))},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.stored, written);
        EXPECT_FALSE(VerifyPassword(QStringLiteral("PebbleHarbor"), c.stored));
    }
    EXPECT_TRUE(VerifyPassword(QStringLiteral("PebbleHarbor"), written));
}

TEST_F(UserStoreTest, TheSpecialPasswordIsRefusedWhenTheStoreLacksIt)
{
    EXPECT_FALSE(VerifySpecialPassword(QString()));
    EXPECT_FALSE(VerifySpecialPassword(QStringLiteral("PebbleHarbor")));
    ASSERT_TRUE(WriteUserInfo(QStringLiteral("Default"), QStringLiteral("Modify"), QStringLiteral("\x01garbage")));
    EXPECT_FALSE(VerifySpecialPassword(QString()));
    ASSERT_TRUE(WriteUserInfo(QStringLiteral("Default"), QStringLiteral("Modify"), EncodePassword(QStringLiteral("PebbleHarbor"))));
    EXPECT_TRUE(VerifySpecialPassword(QStringLiteral("PebbleHarbor")));  // CurrentUser "default" finds [Default]
    EXPECT_FALSE(VerifySpecialPassword(QStringLiteral("PebbleHarbo")));
}

TEST_F(UserStoreTest, UserNamesThatCannotBeAFolderOrASectionAreRefused)
{
    for (const char* good : {"Default", "张三", "user.1", "a b"})
        EXPECT_TRUE(IsValidUserName(QString::fromUtf8(good))) << good;
    // The program's own files and folders in the data root, without regard to case.
    for (const char* bad : {"", "  ", ".", "..", "/", "\\", "a/b", "..\\x", "a,b", "[x]", "a\tb", "a\nb", "System",
                            "LEDGERKEEPER.INI", " kdnotice.ini", "ledgerkeeper.lock"})
        EXPECT_FALSE(IsValidUserName(QString::fromUtf8(bad))) << bad;
}

TEST_F(UserStoreTest, DamagedStoreReadsWhatItCan)
{
    QFile f(store());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytesOf("\xFF\x00\x81junk\r\n[AllUser]\r\nUserName=Default,\xD5\xC5\xC8\xFD\r\nno equals here\r\n"
                       "[Default]\r\nLogin=\r\nUserSN=\x81\r\n"));
    f.close();
    EXPECT_EQ(UserList(), (QStringList{QStringLiteral("Default"), QStringLiteral("张三")}));
    EXPECT_EQ(ReadUserInfo(QStringLiteral("Default"), QStringLiteral("Login")), QString());
    EXPECT_EQ(ReadUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN")), QStringLiteral("\uFFFD"));
}

TEST_F(UserStoreTest, AReadOnlySystemFolderRefusesWritesAndKeepsTheStore)
{
    const QByteArray before = storeBytes();
    {
        OrdinaryUser user(home());
        ASSERT_TRUE(OrdinaryUser::setMode(home() + QStringLiteral("/system"), 0555));
        EXPECT_FALSE(WriteUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN"), QStringLiteral("11")));
        EXPECT_FALSE(WriteUserList({QStringLiteral("Default"), QStringLiteral("Other")}));
        OrdinaryUser::setMode(home() + QStringLiteral("/system"), 0755);
    }
    EXPECT_EQ(storeBytes(), before);
    // No temporary is left; the lock file stays for the next change.
    EXPECT_EQ(QDir(home() + QStringLiteral("/system")).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("QX200.swz"), QStringLiteral("QX200.swz.lock")}));
}

// A settings file or user folder that refuses the write leaves the settings as they were, and the
// file layer gives the settings windows the cause to show: which file or folder, and why.
TEST_F(UserStoreTest, ARefusedSettingsWriteLeavesItsCauseForTheWindow)
{
    writeDefaultSettings();
    const QByteArray before = readFile(kdIni());
    IniDocument settings = IniDocument::load(kdIni());
    SetIniValue(settings, QStringLiteral("FileType"), QStringLiteral("InceptTypeCount"), QStringLiteral("9"));
    const struct {
        const char* what;
        QString locked;
        unsigned mode;
    } cases[] = {
        {"read-only settings file", kdIni(), 0400},
        {"read-only user folder", userFolder(), 0500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool saved = true;
        {
            OrdinaryUser user(home());
            ASSERT_TRUE(OrdinaryUser::setMode(c.locked, c.mode));
            saved = static_cast<bool>(SaveSettingsWithStamp(settings));
            OrdinaryUser::setMode(c.locked, c.mode == 0400 ? 0600 : 0700);
        }
        EXPECT_FALSE(saved);
        const QString text = Files::lastFailureText(QStringLiteral("设置未保存"));
        EXPECT_TRUE(text.startsWith(QStringLiteral("没有写入“%1”的权限，设置未保存。").arg(c.locked)))
            << text.toStdString();
        EXPECT_EQ(readFile(kdIni()), before);
    }
}

// The login of a user with a password compares the stamp with the type counts of kd.ini. The
// two are replaced together: a copy killed at any moment leaves a pair the next login accepts
// once it has finished what the copy left half done.
TEST_F(UserStoreTest, AKillWhileSettingsAndStampAreWrittenLeavesAPairTheLoginAccepts)
{
    writeDefaultSettings();
    const IniDocument base = IniDocument::load(kdIni());
    int changes = 0;
    QString last = ReadUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN"));
    const KillLoopStats stats = killLoop(
        60, 3000,
        [&](int) {
            // Always another count, so that every pass changes the pair.
            const int count = ReadIni(QStringLiteral("FileType"), QStringLiteral("InceptTypeCount")).toInt();
            IniDocument settings = base;
            SetIniValue(settings, QStringLiteral("FileType"), QStringLiteral("InceptTypeCount"),
                        QString::number(count % 3 + 1));
            SaveSettingsWithStamp(settings);
        },
        [&] {
            FinishInterruptedUserWrites();  // the login's first step
            const QString stamp = ReadUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN"));
            ASSERT_EQ(stamp, SettingsStamp(IniDocument::load(kdIni())));
            changes += stamp != last ? 1 : 0;
            last = stamp;
        });
    EXPECT_EQ(stats.childFailures, 0);
    EXPECT_EQ(stats.kills, 60);
    EXPECT_GT(changes, 10);  // the kills fell in the middle of the work
}

}  // namespace
