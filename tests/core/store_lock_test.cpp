// Two programs that change the user store at once, as the program and the account setup do: every
// change of either is in the store afterwards.
#include "core/UserStore.h"
#include "core/modGeneral.h"
#include "platform/Database.h"
#include "platform/Profile.h"
#include "support/AppFixture.h"

#include <QSqlDatabase>
#include <QStringList>

#include <functional>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

using namespace modGeneral;

namespace {

class StoreLockTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        writeDefaultSettings();
        openDatabase();
    }
    // The settings with the next type count, so that every save changes the stamp.
    IniDocument nextSettings() const
    {
        IniDocument settings = IniDocument::load(kdIni());
        const int count = Profile::read(kdIni(), QStringLiteral("FileType"), QStringLiteral("InceptTypeCount")).toInt();
        SetIniValue(settings, QStringLiteral("FileType"), QStringLiteral("InceptTypeCount"),
                    QString::number(count % 3 + 1));
        return settings;
    }
    // Runs work in a forked copy of the test, the other program; its exit status says whether
    // every change it made was done.
    static pid_t otherProgram(const std::function<bool()>& work)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::_exit(work() ? 0 : 1);
        }
        return child;
    }
    static QString key(int i) { return QStringLiteral("K%1").arg(i); }
};

TEST_F(StoreLockTest, TwoProgramsChangingTheStoreAtOnceLoseNoChange)
{
    constexpr int kOtherKeys = 40;
    // The account setup adds two users, with the store's own values changed between them.
    const pid_t other = otherProgram([] {
        QString error;
        bool done = AddUser(QStringLiteral("Wang"), QStringLiteral("abc123"), &error);
        for (int i = 0; i < kOtherKeys; ++i)
            done = WriteUserInfo(QStringLiteral("Wang"), key(i), QStringLiteral("x")) && done;
        return AddUser(QStringLiteral("Zhao"), QStringLiteral("abc123"), &error) && done;
    });
    ASSERT_GT(other, 0);

    // Meanwhile this program adds a user, then saves settings until the other is done: with
    // records that fail to commit (all of it given back) and alone (placed), and a value of its own.
    QString error;
    EXPECT_TRUE(AddUser(QStringLiteral("Li"), QStringLiteral("abc123"), &error)) << error.toStdString();
    int own = 0;
    int status = 0;
    while (::waitpid(other, &status, WNOHANG) == 0) {
        {
            QSqlDatabase db = DbConnection();
            Db::Transaction transaction(db);
            EXPECT_EQ(SaveSettingsWithRecords(nextSettings(), [] { return false; }).outcome,
                      SettingsSave::RecordsUnchanged);
        }
        EXPECT_TRUE(SaveSettingsWithStamp(nextSettings()));
        EXPECT_TRUE(WriteUserInfo(QStringLiteral("Li"), key(own++), QStringLiteral("y")));
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a change of the other program was refused";

    QStringList users = UserList();
    users.sort();
    EXPECT_EQ(users, (QStringList{QStringLiteral("Default"), QStringLiteral("Li"), QStringLiteral("Wang"),
                                  QStringLiteral("Zhao")}));
    for (const char* user : {"Li", "Wang", "Zhao"})
        EXPECT_TRUE(ReadUserInfo(QLatin1String(user), QStringLiteral("Login")).startsWith(QStringLiteral("$argon2id$")))
            << user;
    for (int i = 0; i < kOtherKeys; ++i)
        EXPECT_EQ(ReadUserInfo(QStringLiteral("Wang"), key(i)), QStringLiteral("x")) << i;
    for (int i = 0; i < own; ++i)
        EXPECT_EQ(ReadUserInfo(QStringLiteral("Li"), key(i)), QStringLiteral("y")) << i;
    // The login compares the stamp with the settings: the last save's pair stands.
    EXPECT_EQ(ReadUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN")),
              SettingsStamp(IniDocument::load(kdIni())));
}

}  // namespace
