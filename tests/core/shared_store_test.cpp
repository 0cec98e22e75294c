// Two users of one installation: a save of the first user that carries the stamp in the shared
// user store is killed at every step, and the other user starts first. After both starts every
// user's stamp matches their settings (the login accepts it) and, for a save that goes with
// records, the records agree with the settings.
#include "core/StaleTemporaries.h"
#include "core/modGeneral.h"
#include "platform/Database.h"
#include "platform/Files.h"
#include "platform/Profile.h"
#include "support/AppFixture.h"
#include "support/KillAt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>

#include <functional>

using namespace modGeneral;

namespace {

class SharedStoreTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        writeDefaultSettings();
        // The other user: a folder of their own with settings, database and a stamp of their own.
        addSecondUser();
        openDatabase();
        insertRows(QStringLiteral("infile"), {{{"filetype", "收文甲"}, {"fileclass", "1"}}});
    }

    static void startAs(const QString& user, const QString& folder)
    {
        CurrentUser = user;
        UserFolder = folder;
        FinishInterruptedUserWrites();  // the login's first step
        RemoveStaleTemporaries();       // the splash's clean-up
    }

    // The next starts, the other user first; then what each user's login compares.
    void startBothOtherFirst()
    {
        Files::forgetPendingSetsForTests();
        startAs(QStringLiteral("Second"), home() + QStringLiteral("/Second"));
        startAs(QStringLiteral("default"), userFolder());
        EXPECT_TRUE(Files::pendingSets().isEmpty());
        for (const char* user : {"Default", "Second"}) {
            const QString ini = home() + u'/' + QLatin1String(user) + QStringLiteral("/kd.ini");
            EXPECT_EQ(ReadUserInfo(QLatin1String(user), QStringLiteral("UserSN")), SettingsStamp(IniDocument::load(ini)))
                << user << ": the login would refuse the user";
        }
        for (const QString& folder : {home() + QStringLiteral("/system"), userFolder(), home() + QStringLiteral("/Second")})
            EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.part-*"), QStringLiteral("lk-commit*")}, QDir::Files),
                      QStringList());
    }

    int typeCount() const
    {
        return Profile::read(kdIni(), QStringLiteral("FileType"), QStringLiteral("InceptTypeCount")).toInt();
    }
    // The settings of the first user with the next type count.
    IniDocument nextSettings() const
    {
        IniDocument settings = IniDocument::load(kdIni());
        SetIniValue(settings, QStringLiteral("FileType"), QStringLiteral("InceptTypeCount"),
                    QString::number(typeCount() % 3 + 1));
        return settings;
    }
    QString storedClass() const
    {
        return Db::scalar(DbConnection(), QStringLiteral("SELECT fileclass FROM infile")).toString();
    }

    // Runs save in a child killed at each step in turn, until one runs to its end; after each,
    // both users start, the other first, and check holds.
    void killAtEveryStep(const std::function<void()>& save, const std::function<void()>& check)
    {
        int changes = 0;
        for (int step = 1; step < 40; ++step) {
            SCOPED_TRACE(step);
            const int before = typeCount();
            CloseDbConnection();
            const bool killed = killedAtStep(step, [&] {
                openDatabase();
                save();
            });
            startBothOtherFirst();
            openDatabase();
            check();
            changes += typeCount() != before ? 1 : 0;
            if (!killed)
                break;
        }
        EXPECT_GT(changes, 0);  // some kills fell after the moment of decision
    }
};

TEST_F(SharedStoreTest, ASaveOfSettingsAndStampKilledAtEveryStepLeavesEveryUserAPairTheLoginAccepts)
{
    killAtEveryStep([&] { SaveSettingsWithStamp(nextSettings()); }, [] {});
}

TEST_F(SharedStoreTest, ASaveWithRecordsKilledAtEveryStepLeavesRecordsAndSettingsOfOneSide)
{
    killAtEveryStep(
        [&] {
            const IniDocument settings = nextSettings();
            QSqlDatabase db = DbConnection();
            Db::Transaction transaction(db);
            Db::exec(db, QStringLiteral("UPDATE infile SET fileclass = ?"),
                     {Profile::read(kdIni(), QStringLiteral("FileType"), QStringLiteral("InceptTypeCount")).toInt() % 3 + 1});
            SaveSettingsWithRecords(settings, [&] { return transaction.commit(); });
        },
        [&] { EXPECT_EQ(storedClass().toInt(), typeCount()) << "records and settings of different sides"; });
}

}  // namespace
