// The start settles every set of files that a killed save left, for every user, in the data root
// it was started on: after the data root was copied away and back or moved to another disk as the
// README tells, for a user folder that is a link inside the data root, after a journal that could
// not be removed, and while one user's records cannot be read (only that user is refused). After
// each, every user's start (the login's settling, the splash's clean-up and database check) and
// login (the stamp against the settings) go through, and records and settings agree.
#include "core/CommitMarks.h"
#include "core/StaleTemporaries.h"
#include "core/UserStore.h"
#include "core/modGeneral.h"
#include "maintenance/RestoreCopy.h"
#include "platform/Database.h"
#include "platform/Files.h"
#include "platform/InstallationSetting.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "support/AppFixture.h"
#include "support/HeldDatabase.h"
#include "support/KillAt.h"
#include "support/KillAtWrite.h"
#include "support/OrdinaryUser.h"
#include "support/RenameFault.h"
#include "support/SmallDisk.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QVariant>

#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace modGeneral;

namespace {

bool run(const QString& program, const QStringList& arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

// Every file under folder with a hash of its content (links by where they lead), a line each.
std::string snapshot(const QString& folder)
{
    QStringList lines;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QByteArray what = info.isSymLink() ? info.symLinkTarget().toUtf8() : QByteArray("folder");
        if (!info.isSymLink() && info.isFile()) {
            QFile f(path);
            what = f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex()
                                               : QByteArray("unreadable");
        }
        lines << QDir(folder).relativeFilePath(path) + u' ' + QString::fromUtf8(what);
    }
    lines.sort();
    return lines.join(u'\n').toStdString();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SettleTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        writeDefaultSettings();
        // The second user, with settings, records and a stamp of their own.
        IniDocument settings = addSecondUser();
        // Default's records follow the type count of its settings: one record of class 1.
        openDatabase();
        insertRows(QStringLiteral("infile"), {{{"filetype", "收文甲"}, {"fileclass", "1"}}});
        // A backup of class 2 with its settings copy of two types, for the restore.
        const QString backup = userFolder() + QStringLiteral("/Backup");
        ASSERT_TRUE(QDir().mkpath(backup));
        ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("UPDATE infile SET fileclass = 2")));
        ASSERT_TRUE(Db::vacuumInto(dbPath(), backup + QStringLiteral("/file.0408281030")));
        ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("UPDATE infile SET fileclass = 1")));
        CloseDbConnection();
        SetIniValue(settings, QStringLiteral("FileType"), QStringLiteral("IssueTypeCount"), QStringLiteral("1"));
        ASSERT_TRUE(settings.save(backup + QStringLiteral("/kd.0408281030")));
        SetIniValue(settings, QStringLiteral("FileType"), QStringLiteral("InceptTypeCount"), QStringLiteral("2"));
        ASSERT_TRUE(settings.save(backup + QStringLiteral("/kd.0408281030")));
    }

    // A new data root under parent holding the installation's data as the fixture laid it out;
    // no set of files is known to be pending in it.
    QString freshRoot(const QString& parent)
    {
        const QString root = parent + QStringLiteral("/root");
        QDir(root).removeRecursively();
        for (const char* folder : {"Default", "Second", "system"})
            EXPECT_TRUE(copyTree(home() + u'/' + QLatin1String(folder), root + u'/' + QLatin1String(folder)));
        Files::forgetPendingSetsForTests();
        return root;
    }
    // Starts on root as the program does with LEDGERKEEPER_HOME set to it.
    void useRoot(const QString& root)
    {
        qputenv("LEDGERKEEPER_HOME", root.toUtf8());
        Paths::resetForTests();
        Paths::setProgramFolderForTests(home());
        Paths::setSystemSettingsFolderForTests(home() + QStringLiteral("/etc-ledgerkeeper"));
        ASSERT_EQ(Paths::dataRoot(), root);
    }
    static void becomeUser(const QString& root, const QString& user)
    {
        CurrentUser = user == u"Default" ? QStringLiteral("default") : user;
        UserFolder = root + u'/' + user;
    }

    static int typeCount(const QString& root)
    {
        return Profile::read(root + QStringLiteral("/Default/kd.ini"), QStringLiteral("FileType"),
                             QStringLiteral("InceptTypeCount"))
            .toInt();
    }
    static int storedClass(const QString& root)
    {
        const QString connection = QStringLiteral("settle-test-check");
        int value = -1;
        if (Db::open(connection, root + QStringLiteral("/Default/file.dat"), true))
            value = Db::scalar(Db::connection(connection), QStringLiteral("SELECT fileclass FROM infile")).toInt();
        Db::close(connection);
        return value;
    }
    static int marksIn(const QString& database)
    {
        const QString connection = QStringLiteral("settle-test-marks");
        int value = -1;
        if (Db::open(connection, database, true))
            value = Db::tableExists(Db::connection(connection), QStringLiteral("lk_commit_mark"))
                        ? Db::scalar(Db::connection(connection), QStringLiteral("SELECT count(*) FROM lk_commit_mark"))
                              .toInt()
                        : 0;
        Db::close(connection);
        return value;
    }

    // The settings of Default with two types, staged by every save below.
    static IniDocument twoTypes(const QString& root)
    {
        IniDocument settings = IniDocument::load(root + QStringLiteral("/Default/kd.ini"));
        SetIniValue(settings, QStringLiteral("FileType"), QStringLiteral("InceptTypeCount"), QStringLiteral("2"));
        return settings;
    }
    static void saveWithStamp(const QString& root) { SaveSettingsWithStamp(twoTypes(root)); }
    // A save with records whose transaction commits, or is killed just before it commits.
    static void saveWithRecords(const QString& root, bool killBeforeCommit = false)
    {
        ASSERT_TRUE(Db::open(DbConnectionName, root + QStringLiteral("/Default/file.dat"), false));
        QSqlDatabase db = DbConnection();
        Db::Transaction transaction(db);
        Db::exec(db, QStringLiteral("UPDATE infile SET fileclass = 2"));
        SaveSettingsWithRecords(twoTypes(root), [&] {
            if (killBeforeCommit)
                ::kill(::getpid(), SIGKILL);
            return transaction.commit();
        });
    }
    // The restore window's file step: the backup and its settings copy as file.dat and kd.ini,
    // with the stamp that goes with them.
    static void restore(const QString& root)
    {
        const QString folder = root + QStringLiteral("/Default");
        Files::Commit pair(folder);
        UserStoreHold store;
        QString error;
        const QString settings = folder + QStringLiteral("/kd.ini");
        if (modRestore::StagePair(pair, folder + QStringLiteral("/Backup/file.0408281030"),
                                  folder + QStringLiteral("/file.dat"),
                                  folder + QStringLiteral("/Backup/kd.0408281030"), settings, &error) &&
            store.take(nullptr) && StageSettingsStamp(pair, IniDocument::load(pair.staged(settings)), store, &error))
            pair.commit(&error);
    }

    static bool journalLeft(const QString& folder)
    {
        return !QDir(folder).entryList({QStringLiteral("lk-commit*")}, QDir::Files).isEmpty();
    }

    // Every user's start, the other user first, then what each login compares. recordsFollow:
    // Default's records changed with its settings, so the two agree.
    void startEveryUser(const QString& root, bool recordsFollow)
    {
        Files::forgetPendingSetsForTests();
        for (const QString& user : {QStringLiteral("Second"), QStringLiteral("Default")}) {
            SCOPED_TRACE(user.toStdString());
            becomeUser(root, user);
            FinishInterruptedUserWrites();  // the login's settling
            EXPECT_TRUE(UserPendingSets().isEmpty()) << UnsettledAtStartText(UserPendingSets()).toStdString();
            RemoveStaleTemporaries();  // the splash's clean-up
            EXPECT_TRUE(UserPendingSets().isEmpty()) << UnsettledAtStartText(UserPendingSets()).toStdString();
            EXPECT_TRUE(CheckDatabase());
            EXPECT_EQ(ReadUserInfo(user, QStringLiteral("UserSN")),
                      SettingsStamp(IniDocument::load(root + u'/' + user + QStringLiteral("/kd.ini"))))
                << "the login would refuse the user";
        }
        EXPECT_TRUE(Files::pendingSets().isEmpty());
        if (recordsFollow) {
            EXPECT_EQ(storedClass(root), typeCount(root)) << "records and settings of different sides";
        }
        for (const char* folder : {"system", "Default", "Second"})
            EXPECT_EQ(QDir(root + u'/' + QLatin1String(folder))
                          .entryList({QStringLiteral("*.part-*"), QStringLiteral("lk-commit*")}, QDir::Files),
                      QStringList())
                << folder;
    }

    QTemporaryDir work;
};

// Where a kill leaves a save: one file placed and the next not yet; every file placed and the
// journal left (for a save with records: after they committed); every file placed and the
// records' transaction not committed.
enum class Kill { HalfPlaced, PlacedJournalLeft, BeforeRecordsCommit };

int g_fileRenames = 0;
int killAtTheSecondFileRename(const char* from, const char* to)
{
    if (!std::strstr(to, "lk-commit") && ++g_fileRenames == 2)
        ::kill(::getpid(), SIGKILL);
    return std::rename(from, to);
}

// Runs a save of Default in a child killed where kill says.
bool killedIn(const QString& root, Kill kill,
              const std::function<void(const QString& root, bool killBeforeCommit)>& save)
{
    return killedAtStep(1000, [&] {
        CurrentUser = QStringLiteral("default");
        UserFolder = root + QStringLiteral("/Default");
        if (kill == Kill::HalfPlaced)
            Files::setRenameForTests(&killAtTheSecondFileRename);
        if (kill == Kill::PlacedJournalLeft)
            Files::setFinishStepForTests([] { ::kill(::getpid(), SIGKILL); });
        save(root, kill == Kill::BeforeRecordsCommit);
    });
}

// The README's steps with a set of each kind left half done by a kill: the data root copied away
// and back while the program is closed, moved to another disk with LEDGERKEEPER_HOME set to it,
// and copied with the copy started (the original is left as it was).
TEST_F(SettleTest, ADataRootCopiedOrMovedWithASetPendingSettlesItsOwnFilesForEveryUser)
{
    QTemporaryDir otherDisk(QStringLiteral("/dev/shm/lk-settle-XXXXXX"));
    struct stat here {
    }, there{};
    const bool twoDisks = otherDisk.isValid() && ::stat(QFile::encodeName(work.path()).constData(), &here) == 0 &&
                          ::stat(QFile::encodeName(otherDisk.path()).constData(), &there) == 0 &&
                          here.st_dev != there.st_dev;
    enum class Move { CopiedAwayAndBack, MovedToAnotherDisk, CopiedAndTheCopyStarted };
    const struct {
        const char* kind;
        std::function<void(const QString&, bool)> save;
        QList<Kill> kills;
        bool recordsFollow;
    } kinds[] = {
        {"settings and stamp (also the repair window's save)",
         [](const QString& root, bool) { saveWithStamp(root); },
         {Kill::HalfPlaced},
         false},
        {"settings and stamp with records",
         &saveWithRecords,
         {Kill::PlacedJournalLeft, Kill::BeforeRecordsCommit},
         true},
        {"restore", [](const QString& root, bool) { restore(root); }, {Kill::HalfPlaced}, true},
    };
    int pending = 0;
    for (const auto& kind : kinds) {
        for (const Kill kill : kind.kills) {
            for (const Move move : {Move::CopiedAwayAndBack, Move::MovedToAnotherDisk, Move::CopiedAndTheCopyStarted}) {
                if (move == Move::MovedToAnotherDisk && !twoDisks)
                    continue;
                SCOPED_TRACE(::testing::Message() << kind.kind << ", kill " << int(kill) << ", move " << int(move));
                const QString root = freshRoot(work.path());
                useRoot(root);
                ASSERT_TRUE(killedIn(root, kill, kind.save));
                ASSERT_TRUE(journalLeft(root + QStringLiteral("/Default")));
                ++pending;
                QString started = root;
                std::string original;
                switch (move) {
                case Move::CopiedAwayAndBack: {
                    const QString away = work.path() + QStringLiteral("/away");
                    ASSERT_TRUE(run(QStringLiteral("cp"), {QStringLiteral("-a"), root, away}));
                    ASSERT_TRUE(QDir(root).removeRecursively());
                    ASSERT_TRUE(run(QStringLiteral("cp"), {QStringLiteral("-a"), away, root}));
                    ASSERT_TRUE(QDir(away).removeRecursively());
                    break;
                }
                case Move::MovedToAnotherDisk:
                    started = otherDisk.path() + QStringLiteral("/moved");
                    ASSERT_TRUE(run(QStringLiteral("mv"), {root, started}));
                    break;
                case Move::CopiedAndTheCopyStarted:
                    started = work.path() + QStringLiteral("/copy");
                    QDir(started).removeRecursively();
                    ASSERT_TRUE(run(QStringLiteral("cp"), {QStringLiteral("-a"), root, started}));
                    original = snapshot(root);
                    break;
                }
                useRoot(started);
                startEveryUser(started, kind.recordsFollow);
                if (move == Move::CopiedAndTheCopyStarted) {
                    EXPECT_EQ(snapshot(root), original) << "the copy's start changed the original";
                }
                QDir(started).removeRecursively();
            }
        }
    }
    EXPECT_EQ(pending, twoDisks ? 12 : 8);
}

// A set decided by records that cannot be decided now (its database held by another program,
// damaged or missing) refuses only its own user, saying why and what to do; the other user starts
// and logs in, and the user store the set holds stays whole for them. Once the database is free
// again, the user's next start settles the set.
TEST_F(SettleTest, ASetItsRecordsCannotDecideRefusesOnlyItsOwnUser)
{
    const struct {
        const char* cause;
        std::function<void(const QString& database)> make;
        QString told;
        QString advice;
    } cases[] = {
        {"held by another program", nullptr, QStringLiteral("正被其他程序独占使用"),
         QStringLiteral("请关闭正在使用它的程序后重新启动程序！")},
        {"damaged",
         [](const QString& database) {
             QFile f(database);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.write(QByteArray(4096, 'x'));
         },
         QStringLiteral("已损坏"), QStringLiteral("请用该用户最近的数据库备份替换它后重新启动程序！")},
        {"missing", [](const QString& database) { ASSERT_TRUE(QFile::remove(database)); },
         QStringLiteral("找不到数据库"), QStringLiteral("请把该用户的数据库文件放回原处后重新启动程序！")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        const QString root = freshRoot(work.path());
        useRoot(root);
        const QString database = root + QStringLiteral("/Default/file.dat");
        // Killed after the records committed: files placed, journal and mark left.
        ASSERT_TRUE(killedIn(root, Kill::PlacedJournalLeft, &saveWithRecords));
        ASSERT_TRUE(journalLeft(root + QStringLiteral("/Default")));

        // Another program takes SQLite's exclusive lock on the file and keeps it.
        std::optional<HeldDatabase> holder;
        if (c.make) {
            c.make(database);
        } else {
            holder.emplace(database);
            ASSERT_TRUE(holder->held());
        }
        // The other user starts and logs in.
        Files::forgetPendingSetsForTests();
        becomeUser(root, QStringLiteral("Second"));
        FinishInterruptedUserWrites();
        RemoveStaleTemporaries();
        EXPECT_TRUE(UserPendingSets().isEmpty()) << UnsettledAtStartText(UserPendingSets()).toStdString();
        EXPECT_TRUE(CheckDatabase());
        EXPECT_FALSE(IniDocument::load(root + QStringLiteral("/system/QX200.swz")).damaged());
        EXPECT_EQ(ReadUserInfo(QStringLiteral("Second"), QStringLiteral("UserSN")),
                  SettingsStamp(IniDocument::load(root + QStringLiteral("/Second/kd.ini"))));
        EXPECT_EQ(ReadUserInfo(QStringLiteral("Default"), QStringLiteral("Login")), QString());
        // The store stays as it is until the set is settled; a write is told what holds it.
        const QByteArray store = readAll(root + QStringLiteral("/system/QX200.swz"));
        EXPECT_FALSE(WriteUserInfo(QStringLiteral("Second"), QStringLiteral("UserSN"), QStringLiteral("99")));
        EXPECT_EQ(readAll(root + QStringLiteral("/system/QX200.swz")), store);
        EXPECT_TRUE(Files::lastFailureText(QStringLiteral("设置未保存")).contains(c.told))
            << Files::lastFailureText(QStringLiteral("设置未保存")).toStdString();

        // The user the set belongs to is refused, told why and what to do.
        becomeUser(root, QStringLiteral("Default"));
        FinishInterruptedUserWrites();
        const QString text = UnsettledAtStartText(UserPendingSets());
        EXPECT_TRUE(text.startsWith(kUnsettledAtStartLead)) << text.toStdString();
        EXPECT_TRUE(text.contains(c.told)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(c.advice)) << text.toStdString();
        EXPECT_TRUE(journalLeft(root + QStringLiteral("/Default")));

        if (holder) {
            holder.reset();
            startEveryUser(root, true);
            EXPECT_EQ(typeCount(root), 2);
            EXPECT_EQ(marksIn(database), 0);
        }
    }
}

// The database of such a set held by another program for a moment only (its commit): the start
// waits for it and settles the set, for every user.
TEST_F(SettleTest, ASetWhoseDatabaseIsHeldForAMomentIsSettled)
{
    const QString root = freshRoot(work.path());
    useRoot(root);
    ASSERT_TRUE(killedIn(root, Kill::PlacedJournalLeft, &saveWithRecords));
    ASSERT_TRUE(journalLeft(root + QStringLiteral("/Default")));
    HeldDatabase holder(root + QStringLiteral("/Default/file.dat"));
    ASSERT_TRUE(holder.held());
    holder.letGoWhenWaitedFor();
    startEveryUser(root, true);
    EXPECT_EQ(typeCount(root), 2);
}

// A save with records killed inside its records' commit leaves the database's journal hot beside
// the set's journal. Started where the user's folder cannot be written (no right to, a disk that
// turned read-only), the rollback cannot run: the user is told that cause, never that the file is
// damaged (whose advice, to put an old backup in its place, would throw away every record saved
// since). Once the folder can be written, the next start rolls the save back and undoes the set.
TEST_F(SettleTest, ASaveKilledInItsCommitOnAFolderThatCannotBeWrittenIsToldWithItsCause)
{
    const QString journal = QStringLiteral("，上次中断的保存留下的“%1/Default/file.dat-journal”无法撤销，"
                                           "无法判断上次的保存是否完成。");
    const struct {
        const char* what;
        bool readOnlyDisk;  // else a folder without the right to write it
        QString cause;
        QString advice;
    } cases[] = {
        {"no right to write the folder", false, QStringLiteral("没有写入“%1/Default”的权限"),
         QStringLiteral("请检查该文件夹及其中文件的权限后再试。")},
        {"a read-only disk", true, QStringLiteral("“%1/Default”在只读的磁盘上"),
         QStringLiteral("请让该磁盘可以写入后再启动程序，数据库将恢复到上次保存完成时的样子。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString root = freshRoot(work.path());
        useRoot(root);
        const QString folder = root + QStringLiteral("/Default");
        const QString database = folder + QStringLiteral("/file.dat");
        // The first write of the save that leaves both journals: one inside the records' commit.
        bool left = false;
        for (int write = 1; !left; ++write) {
            ASSERT_LT(write, 50);
            freshRoot(work.path());
            if (!killedAtWrite(write, [&] {
                    becomeUser(root, QStringLiteral("Default"));
                    saveWithRecords(root);
                }))
                break;
            left = Db::hasHotJournal(database) && journalLeft(folder);
        }
        ASSERT_TRUE(left);
        {
            std::optional<SmallDisk> disk;
            std::optional<OrdinaryUser> user;
            if (c.readOnlyDisk) {
                disk.emplace(folder);
                if (!disk->mounted() || !disk->makeReadOnly())
                    continue;  // no mount here
            } else {
                ASSERT_TRUE(OrdinaryUser::setMode(folder, 0555));
                ASSERT_TRUE(OrdinaryUser::setMode(work.path(), 0711));  // the way to the data root
                user.emplace(root);
            }
            Files::forgetPendingSetsForTests();
            becomeUser(root, QStringLiteral("Default"));
            FinishInterruptedUserWrites();
            const QString text = UnsettledAtStartText(UserPendingSets());
            EXPECT_TRUE(text.startsWith(kUnsettledAtStartLead)) << text.toStdString();
            EXPECT_TRUE(text.contains(c.cause.arg(root) + journal.arg(root))) << text.toStdString();
            EXPECT_TRUE(text.endsWith(c.advice)) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("已损坏"))) << text.toStdString();
            EXPECT_TRUE(Db::hasHotJournal(database));
        }
        ASSERT_TRUE(OrdinaryUser::setMode(folder, 0700));
        startEveryUser(root, true);
        EXPECT_EQ(typeCount(root), 1);
        EXPECT_FALSE(Db::hasHotJournal(database));
    }
}

int failJournalRemoval(const char* path)
{
    if (std::strstr(path, ".journal")) {
        errno = EACCES;
        return -1;
    }
    return ::unlink(path);
}

// A save whose journal could not be removed afterwards: its files stay unwritten until the next
// start, which finishes the set; a save with records keeps its mark until then, so that the
// journal is never taken for one whose records did not commit.
TEST_F(SettleTest, AJournalThatCouldNotBeRemovedIsFinishedByTheNextStart)
{
    const struct {
        const char* kind;
        bool withRecords;
    } cases[] = {{"settings and stamp", false}, {"with records", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString root = freshRoot(work.path());
        useRoot(root);
        becomeUser(root, QStringLiteral("Default"));
        Files::forgetPendingSetsForTests();
        Files::setRemoveForTests(&failJournalRemoval);
        if (c.withRecords) {
            ASSERT_TRUE(Db::open(DbConnectionName, root + QStringLiteral("/Default/file.dat"), false));
            QSqlDatabase db = DbConnection();
            Db::Transaction transaction(db);
            Db::exec(db, QStringLiteral("UPDATE infile SET fileclass = 2"));
            EXPECT_TRUE(SaveSettingsWithRecords(twoTypes(root), [&] { return transaction.commit(); }));
            CloseDbConnection();
            EXPECT_EQ(marksIn(root + QStringLiteral("/Default/file.dat")), 1) << "the mark went before the journal";
        } else {
            EXPECT_TRUE(SaveSettingsWithStamp(twoTypes(root)));
        }
        Files::setRemoveForTests(nullptr);
        EXPECT_EQ(typeCount(root), 2);
        ASSERT_TRUE(journalLeft(root + QStringLiteral("/Default")));
        // Until the next start nothing is written over the set's files.
        EXPECT_FALSE(WriteIni(QStringLiteral("FileType"), QStringLiteral("InceptTypeCount"), QStringLiteral("3")));
        EXPECT_EQ(typeCount(root), 2);

        // The next start is another copy of the program.
        ASSERT_TRUE(asIfThisCopyDied(root + QStringLiteral("/Default")));
        startEveryUser(root, c.withRecords);
        EXPECT_EQ(typeCount(root), 2);
        if (c.withRecords) {
            EXPECT_EQ(marksIn(root + QStringLiteral("/Default/file.dat")), 0);
        }
    }
}

// A user folder that is a link to a folder deeper in the data root (as the README allows) is
// settled by another user's start like any other: the set's second names in the folder every
// user shares are not taken for leftovers. And the settling never writes through a link out of
// a user folder: a file.dat that leads outside is neither opened nor changed.
TEST_F(SettleTest, AUserFolderLinkedInsideTheDataRootIsSettledAndALinkOutIsNeverWrittenThrough)
{
    {
        SCOPED_TRACE("Default -> users/Default");
        const QString root = freshRoot(work.path());
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/users")));
        ASSERT_TRUE(QDir().rename(root + QStringLiteral("/Default"), root + QStringLiteral("/users/Default")));
        ASSERT_TRUE(QFile::link(QStringLiteral("users/Default"), root + QStringLiteral("/Default")));
        useRoot(root);
        // Every file placed, killed before the records' transaction commits.
        ASSERT_TRUE(killedIn(root, Kill::BeforeRecordsCommit, &saveWithRecords));
        ASSERT_TRUE(journalLeft(root + QStringLiteral("/Default")));
        startEveryUser(root, true);
        EXPECT_EQ(typeCount(root), 1);
    }
    {
        SCOPED_TRACE("Default/file.dat -> a file outside the data root");
        const QString root = freshRoot(work.path());
        useRoot(root);
        ASSERT_TRUE(killedIn(root, Kill::PlacedJournalLeft, &saveWithRecords));
        ASSERT_TRUE(journalLeft(root + QStringLiteral("/Default")));
        const QString outside = work.path() + QStringLiteral("/outside.dat");
        QFile::remove(outside);
        ASSERT_TRUE(QFile::rename(root + QStringLiteral("/Default/file.dat"), outside));
        ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/Default/file.dat")));
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        f.close();

        Files::forgetPendingSetsForTests();
        becomeUser(root, QStringLiteral("Second"));
        FinishInterruptedUserWrites();
        RemoveStaleTemporaries();
        EXPECT_TRUE(UserPendingSets().isEmpty());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes) << "the settling wrote through the link";
        f.close();
        // Default is refused, the link named.
        becomeUser(root, QStringLiteral("Default"));
        FinishInterruptedUserWrites();
        const QString text = UnsettledAtStartText(UserPendingSets());
        EXPECT_TRUE(text.contains(QStringLiteral("是指向其所在文件夹之外的链接"))) << text.toStdString();
        EXPECT_EQ(marksIn(outside), 1);
    }
}

}  // namespace
