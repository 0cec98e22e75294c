// Files written in steps: leftover temporaries of the program's own naming are told apart by
// their owner, private copies never replace a file, private folders.
#include "platform/Files.h"
#include "platform/Paths.h"
#include "support/OrdinaryUser.h"
#include "support/RenameFault.h"
#include "support/ScopedEnvironment.h"
#include "support/SmallDisk.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FilesTest : public ::testing::Test
{
protected:
    // Whatever a test left, failed or not: the next one starts as a new start of the program would.
    void TearDown() override
    {
        Files::setSingleInstanceHeld(false);
        Files::setRemoveForTests(nullptr);
        Files::forgetPendingSetsForTests();
        if (home) {
            home.reset();
            Paths::resetForTests();
        }
    }
    // Makes root the data root until the test ends.
    void useDataRoot(const QString& root)
    {
        home.emplace("LEDGERKEEPER_HOME", root);
        Paths::resetForTests();
    }
    QString path(const QString& name) const { return dir.path() + u'/' + name; }
    void put(const QString& name, const QByteArray& bytes = "x")
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QStringList names() const
    {
        QStringList n = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        n.sort();
        return n;
    }
    QByteArray contentOf(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
    std::optional<ScopedEnvironment> home;
};

const QString kHex = QStringLiteral("0123456789abcdef0123456789abcdef");

TEST_F(FilesTest, LeftoverTemporariesGoOnlyWhenNoRunningCopyOwnsThem)
{
    const QString self = QString::number(QCoreApplication::applicationPid());
    // A process id no process can have, and one that surely runs (the first process).
    const QString dead = QStringLiteral("999999999");
    const QString alive = QStringLiteral("1");
    const struct {
        QString name;
        bool goesWithoutLock;
        bool goesWithLock;
    } cases[] = {
        {"file.dat.part-" + dead + '-' + kHex, true, true},
        {"file.dat.part-" + dead + '-' + kHex + "-journal", true, true},
        {"kd.ini.part-" + dead + '-' + kHex, true, true},
        {"file.dat.part-" + alive + '-' + kHex, false, true},  // under the lock no other copy writes here
        {"file.dat.part-" + self + '-' + kHex, false, false},  // this process's own
        {"file.aub.part-" + kHex, false, true},                 // the earlier naming, without an owner
        {"QX200.swz.AbCdEf", false, true},                       // a settings temporary of an earlier version
        // Never the program's temporaries:
        {"kd.ini.backup", false, false},
        {"kd.ini.BACKUP", false, false},
        {"notes.part-" + dead, false, false},
        {"file.dat.part-" + dead + '-' + kHex + ".txt", false, false},
        {"file.dat", false, false},
        {"kd.ini", false, false},
    };
    for (const bool lock : {false, true}) {
        SCOPED_TRACE(lock ? "holding the lock" : "without the lock");
        QStringList kept;
        for (const auto& c : cases) {
            put(c.name);
            if (!(lock ? c.goesWithLock : c.goesWithoutLock))
                kept << c.name;
        }
        kept.sort();
        Files::setSingleInstanceHeld(lock);
        Files::removeStaleTemporaries(dir.path());
        EXPECT_EQ(names(), kept);
    }
}

TEST_F(FilesTest, WritesLeaveNoTemporaryAndPrivateCopiesNeverReplaceAFile)
{
    ASSERT_TRUE(Files::writeAtomically(path(QStringLiteral("kd.ini")), "[A]\r\n"));
    put(QStringLiteral("source.doc"), "content");
    ASSERT_TRUE(OrdinaryUser::setMode(path(QStringLiteral("source.doc")), 0644));

    ASSERT_TRUE(Files::copyToNew(path(QStringLiteral("source.doc")), path(QStringLiteral("copy.doc"))));
    EXPECT_EQ(OrdinaryUser::modeOf(path(QStringLiteral("copy.doc"))), 0600u);
    put(QStringLiteral("kept.doc"), "kept");
    EXPECT_FALSE(Files::copyToNew(path(QStringLiteral("source.doc")), path(QStringLiteral("kept.doc"))));
    EXPECT_FALSE(Files::copyToNew(path(QStringLiteral("missing.doc")), path(QStringLiteral("new.doc"))));
    QFile kept(path(QStringLiteral("kept.doc")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept"));

    ASSERT_TRUE(Files::copyAtomically(path(QStringLiteral("source.doc")), path(QStringLiteral("kept.doc"))));
    EXPECT_EQ(OrdinaryUser::modeOf(path(QStringLiteral("kept.doc"))), 0600u);
    EXPECT_EQ(names(), (QStringList{"copy.doc", "kd.ini", "kept.doc", "source.doc"}));

    ASSERT_TRUE(Files::makePrivateFolder(path(QStringLiteral("a/b"))));
    EXPECT_EQ(OrdinaryUser::modeOf(path(QStringLiteral("a"))), 0700u);
    EXPECT_EQ(OrdinaryUser::modeOf(path(QStringLiteral("a/b"))), 0700u);
}

// A file another program left is taken only as an ordinary file of its own folder, and then as a
// new file of ours with what was judged; anything else is left as it stands and nothing of it read.
TEST_F(FilesTest, AFileLeftByAnotherProgramIsTakenOnlyAsAnOrdinaryFileMadeInItsFolder)
{
    QTemporaryDir outside;
    const QString bait = outside.path() + QStringLiteral("/bait");
    {
        QFile f(bait);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("outside");
    }
    const QString left = path(QStringLiteral("record.pdf"));
    const auto link = [&](const QString& to) {
        return [&left, to] {
            return ::symlink(QFile::encodeName(to).constData(), QFile::encodeName(left).constData()) == 0;
        };
    };
    const struct {
        const char* label;
        std::function<bool()> make;
        Files::Adoption outcome;
    } cases[] = {
        {"an ordinary file",
         [&] {
             put(QStringLiteral("record.pdf"), "made here");
             return true;
         },
         Files::Adoption::Taken},
        {"nothing", [] { return true; }, Files::Adoption::Missing},
        {"an empty file",
         [&] {
             put(QStringLiteral("record.pdf"), "");
             return true;
         },
         Files::Adoption::Missing},
        {"a link to a file outside", link(bait), Files::Adoption::NotOrdinary},
        {"a link to a file beside it", link(path(QStringLiteral("beside"))), Files::Adoption::NotOrdinary},
        {"a second name of a file outside",
         [&] { return ::link(QFile::encodeName(bait).constData(), QFile::encodeName(left).constData()) == 0; },
         Files::Adoption::NotOrdinary},
        {"a pipe", [&] { return ::mkfifo(QFile::encodeName(left).constData(), 0600) == 0; },
         Files::Adoption::NotOrdinary},
        {"a folder", [&] { return QDir().mkdir(left); }, Files::Adoption::NotOrdinary},
    };
    put(QStringLiteral("beside"), "beside");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(c.make());
        struct stat before {};
        const bool existed = ::lstat(QFile::encodeName(left).constData(), &before) == 0;
        EXPECT_EQ(Files::adoptFile(left), c.outcome);
        struct stat after {};
        const bool exists = ::lstat(QFile::encodeName(left).constData(), &after) == 0;
        EXPECT_EQ(exists, existed);
        if (c.outcome == Files::Adoption::Taken) {
            // A new file of ours under the name, with the content that was there.
            EXPECT_NE(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode & 07777, 0600u);
            EXPECT_EQ(contentOf(QStringLiteral("record.pdf")), QByteArray("made here"));
        } else if (existed) {
            // Left as it stands.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
        }
        QFile::remove(left);
        QDir().rmdir(left);
    }
    EXPECT_EQ(names(), QStringList{QStringLiteral("beside")});
    QFile bitten(bait);
    ASSERT_TRUE(bitten.open(QIODevice::ReadOnly));
    EXPECT_EQ(bitten.readAll(), QByteArray("outside"));
}

TEST_F(FilesTest, NoFileIsWrittenThroughALinkThatLeadsOutOfItsFolder)
{
    QTemporaryDir outside;
    const QString victim = outside.path() + QStringLiteral("/victim");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    put(QStringLiteral("source.doc"), "content");
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("sub"))));
    const struct {
        const char* name;
        QString target;
    } links[] = {
        {"to a file outside", victim},
        {"dangling, outside", outside.path() + QStringLiteral("/new")},
        {"relative, up and out", QStringLiteral("../") + QFileInfo(outside.path()).fileName() + QStringLiteral("/victim")},
        {"into a folder that does not exist", QStringLiteral("/nonexistent-folder/x")},
    };
    for (const auto& l : links) {
        SCOPED_TRACE(l.name);
        const QString link = path(QStringLiteral("kdnotice.ini"));
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(l.target, link));
        ASSERT_TRUE(Files::leadsOutOfFolder(link));
        QString error;
        EXPECT_FALSE(Files::writeAtomically(link, "[General]\r\n", &error));
        EXPECT_EQ(error, Files::outOfFolderText(link));
        EXPECT_TRUE(error.contains(QStringLiteral("链接")));
        error.clear();
        EXPECT_FALSE(Files::copyAtomically(path(QStringLiteral("source.doc")), link, &error));
        EXPECT_FALSE(error.isEmpty());
        {
            Files::Commit pair(dir.path());
            EXPECT_FALSE(pair.stageBytes(link, "new", &error));
        }
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("mine"));
        EXPECT_FALSE(QFileInfo::exists(outside.path() + QStringLiteral("/new")));
    }
    // A link that stays in its folder is no danger: it is written through as before.
    put(QStringLiteral("sub/real.ini"), "old");
    const QString inside = path(QStringLiteral("inside.ini"));
    ASSERT_TRUE(QFile::link(QStringLiteral("sub/real.ini"), inside));
    EXPECT_FALSE(Files::leadsOutOfFolder(inside));
    ASSERT_TRUE(Files::writeAtomically(inside, "new"));
    QFile real(path(QStringLiteral("sub/real.ini")));
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    EXPECT_EQ(real.readAll(), QByteArray("new"));
    EXPECT_TRUE(QFileInfo(inside).isSymLink());
    // Nothing but the program's own files is left in the folder: no temporary, no journal.
    EXPECT_EQ(names(), (QStringList{"inside.ini", "kdnotice.ini", "source.doc"}));
}

TEST_F(FilesTest, ACommitPlacesEveryFileOrNoneAndLeavesNoTemporary)
{
    put(QStringLiteral("a"), "old a");
    put(QStringLiteral("b"), "old b");
    auto read = [&](const char* name) {
        QFile f(path(QLatin1String(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    };
    {
        // Given up before the decision: nothing changes.
        Files::Commit pair(dir.path());
        ASSERT_TRUE(pair.stageBytes(path(QStringLiteral("a")), "new a"));
        ASSERT_TRUE(pair.stageBytes(path(QStringLiteral("b")), "new b"));
    }
    EXPECT_EQ(read("a"), QByteArray("old a"));
    EXPECT_EQ(read("b"), QByteArray("old b"));
    {
        // A target that cannot be replaced is found before anything is placed.
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("c"))));
        Files::Commit pair(dir.path());
        ASSERT_TRUE(pair.stageBytes(path(QStringLiteral("a")), "new a"));
        ASSERT_TRUE(pair.stageBytes(path(QStringLiteral("c")), "new c"));
        QString error;
        EXPECT_FALSE(pair.commit(&error));
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(read("a"), QByteArray("old a"));
    {
        Files::Commit pair(dir.path());
        ASSERT_TRUE(pair.stageBytes(path(QStringLiteral("a")), "new a"));
        ASSERT_TRUE(pair.stageCopy(path(QStringLiteral("a")), path(QStringLiteral("n"))));
        ASSERT_TRUE(pair.commit());
    }
    EXPECT_EQ(read("a"), QByteArray("new a"));
    EXPECT_EQ(read("n"), QByteArray("old a"));
    EXPECT_EQ(OrdinaryUser::modeOf(path(QStringLiteral("a"))), 0600u);
    EXPECT_EQ(names(), (QStringList{"a", "b", "n"}));
}

// The next start of the program: it cleans the folder, settling what a copy left there.
void nextStart(const QString& folder)
{
    ASSERT_TRUE(asIfThisCopyDied(folder));
    Files::removeStaleTemporaries(folder);
}

// A set of three (two files replaced, one new) whose renames fail at chosen steps. The renames
// are counted: 1 the journal, 2-4 the files, then, after a failure, the journal turned to undoing
// and the files put back.
TEST_F(FilesTest, ACommitWhoseRenameFailsLeavesTheOldSetTheNewOneOrAJournalForTheNextStart)
{
    enum Expect { Old, New, Either };
    auto state = [&]() -> Expect {
        QFile a(path(QStringLiteral("a"))), b(path(QStringLiteral("b")));
        if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
            return Either;  // neither, reported below
        const QByteArray pair = a.readAll() + '|' + b.readAll();
        const bool c = QFileInfo::exists(path(QStringLiteral("c")));
        if (pair == "old a|old b" && !c)
            return Old;
        if (pair == "new a|new b" && c)
            return New;
        ADD_FAILURE() << "a mixed set: " << pair.toStdString() << (c ? " with c" : " without c");
        return Either;
    };
    auto journals = [&] { return QDir(dir.path()).entryList({QStringLiteral("lk-commit*")}, QDir::Files).size(); };
    const struct {
        const char* name;
        QList<int> failing;
        int everyFrom;
        bool placed;
        Expect now;
        Expect afterNextStart;
    } cases[] = {
        {"the journal", {1}, 0, false, Old, Old},
        {"the first file", {2}, 0, false, Old, Old},
        {"the second file: the first is put back", {3}, 0, false, Old, Old},
        {"the new file: both are put back", {4}, 0, false, Old, Old},
        {"the first file, for good", {}, 2, false, Old, Old},
        {"a file, and turning back", {3, 4}, 0, false, Either, New},
        {"a file, and putting one back", {3, 5}, 0, false, Either, Old},
        {"none", {}, 0, true, New, New},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"a", "b", "c"})
            QFile::remove(path(QLatin1String(name)));
        put(QStringLiteral("a"), "old a");
        put(QStringLiteral("b"), "old b");
        {
            Files::Commit set(dir.path());
            ASSERT_TRUE(set.stageBytes(path(QStringLiteral("a")), "new a"));
            ASSERT_TRUE(set.stageBytes(path(QStringLiteral("b")), "new b"));
            ASSERT_TRUE(set.stageBytes(path(QStringLiteral("c")), "new c"));
            QString error;
            RenameFault fault(c.failing, c.everyFrom);
            EXPECT_EQ(set.commit(&error), c.placed);
            EXPECT_EQ(set.pending(), c.now == Either);
            EXPECT_EQ(error.isEmpty(), c.placed);
        }
        if (c.now != Either) {
            EXPECT_EQ(state(), c.now);
        }
        EXPECT_EQ(journals(), c.now == Either ? 1 : 0);
        if (c.everyFrom == 0) {
            // Still failing at the next start: the journal waits for the one after, and keeps
            // what that one needs.
            RenameFault stillFailing({}, 1);
            nextStart(dir.path());
            EXPECT_EQ(journals(), c.now == Either ? 1 : 0);
        }
        nextStart(dir.path());
        EXPECT_EQ(state(), c.afterNextStart);
        EXPECT_EQ(journals(), 0);
        QStringList expected{"a", "b"};
        if (c.afterNextStart == New)
            expected << "c";
        EXPECT_EQ(names(), expected);
    }
}

// A set made to be placed now or not at all: interrupted where the set above is finished by the
// next start, it is undone instead. Its journal says so from the start, so it is not turned to
// undoing: the renames are 1 the journal, 2-3 the files, then the files put back.
TEST_F(FilesTest, ASetUndoneIfInterruptedIsNeverFinishedByTheNextStart)
{
    const struct {
        const char* name;
        QList<int> failing;
        int everyFrom;
    } cases[] = {
        {"the second file, and putting the first back", {3, 4}, 0},
        {"the second file and every rename after it", {}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(QStringLiteral("a"), "old a");
        put(QStringLiteral("b"), "old b");
        {
            Files::Commit set(dir.path());
            set.undoIfInterrupted();
            ASSERT_TRUE(set.stageBytes(path(QStringLiteral("a")), "new a"));
            ASSERT_TRUE(set.stageBytes(path(QStringLiteral("b")), "new b"));
            RenameFault fault(c.failing, c.everyFrom);
            EXPECT_FALSE(set.commit());
            EXPECT_TRUE(set.pending());
            ASSERT_EQ(fault.targets().mid(1), (QStringList{"a", "b", "a"}));
        }
        // Until it is settled no file of it is replaced, also not by a plain rename.
        put(QStringLiteral("c"), "other b");
        EXPECT_FALSE(Files::replace(path(QStringLiteral("c")), path(QStringLiteral("b"))));
        ASSERT_TRUE(QFile::remove(path(QStringLiteral("c"))));
        nextStart(dir.path());
        EXPECT_EQ(names(), (QStringList{"a", "b"}));
        for (const char* name : {"a", "b"}) {
            QFile f(path(QLatin1String(name)));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), "old " + QByteArray(name));
        }
    }
}

// Folders of the data root that are links out of it are refused like a linked file, for every
// writer; a link that stays in the data root, and any link outside it, are followed as before.
TEST_F(FilesTest, NoFileIsWrittenInAFolderOfTheDataRootLinkedOutOfIt)
{
    QTemporaryDir outside;
    useDataRoot(dir.path());
    ASSERT_EQ(Paths::dataRoot(), dir.path());
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("user/Real"))));
    ASSERT_TRUE(QFile::link(outside.path(), path(QStringLiteral("system"))));
    ASSERT_TRUE(QFile::link(outside.path(), path(QStringLiteral("user/Backup"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("Real"), path(QStringLiteral("user/Template"))));
    put(QStringLiteral("source"), "content");
    for (const char* name : {"system/QX200.swz", "user/Backup/file.0408281030", "user/Backup/sub/x"}) {
        SCOPED_TRACE(name);
        const QString file = path(QLatin1String(name));
        const QString link = path(QString::fromLatin1(name).section(u'/', 0, name[0] == 's' ? 0 : 1));
        EXPECT_TRUE(Files::leadsOutOfFolder(file));
        EXPECT_EQ(Files::outOfFolderText(file), Files::outOfFolderText(link));
        QString error;
        EXPECT_FALSE(Files::writeAtomically(file, "x", &error));
        EXPECT_EQ(error, Files::outOfFolderText(link));
        EXPECT_FALSE(Files::copyAtomically(path(QStringLiteral("source")), file));
        EXPECT_FALSE(Files::copyToNew(path(QStringLiteral("source")), file));
        Files::Commit set(dir.path());
        EXPECT_FALSE(set.stageBytes(file, "x"));
    }
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_FALSE(Files::leadsOutOfFolder(path(QStringLiteral("user/Template/a.fmt"))));
    EXPECT_TRUE(Files::writeAtomically(path(QStringLiteral("user/Template/a.fmt")), "x"));
    // Outside the data root the clerk's own links are followed.
    EXPECT_FALSE(Files::leadsOutOfFolder(outside.path() + QStringLiteral("/file.g2")));
}

// The last failed write names what could not be written, and why, in the program's words: the
// file that refused itself, the folder of a new file, the refused link; a copy onto a full disk
// names the copy, not its source (the log says the same).
TEST_F(FilesTest, AFailedWriteIsToldByTheFileWrittenAndItsCause)
{
    QTemporaryDir outside;
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("locked"))));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("disk"))));
    put(QStringLiteral("kd.ini"), "[a]\r\n");
    put(QStringLiteral("source"), QByteArray(64 * 1024, 'x'));
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/x"), path(QStringLiteral("kdnotice.ini"))));
    SmallDisk disk(path(QStringLiteral("disk")), 1);
    const QString outcome = QStringLiteral("未保存");
    const struct {
        const char* what;
        std::function<bool()> write;
        QString text;
        bool needsDisk;
    } cases[] = {
        {"a read-only file", [&] { return Files::writeAtomically(path(QStringLiteral("kd.ini")), "x"); },
         QStringLiteral("没有写入“%1”的权限，未保存。").arg(path(QStringLiteral("kd.ini"))), false},
        {"a read-only folder",
         [&] { return Files::copyToNew(path(QStringLiteral("source")), path(QStringLiteral("locked/copy"))); },
         QStringLiteral("没有写入“%1”的权限，未保存。").arg(path(QStringLiteral("locked"))), false},
        {"a link out of its folder", [&] { return Files::writeAtomically(path(QStringLiteral("kdnotice.ini")), "x"); },
         QStringLiteral("“%1”是指向其所在文件夹之外的链接，程序不经由它写入文件，未保存。")
             .arg(path(QStringLiteral("kdnotice.ini"))),
         false},
        {"a full disk",
         [&] { return Files::copyAtomically(path(QStringLiteral("source")), path(QStringLiteral("disk/copy"))); },
         QStringLiteral("存放“%1”的磁盘已满，未保存。").arg(path(QStringLiteral("disk"))), true},
    };
    static QStringList logged;
    logged.clear();
    const QtMessageHandler before =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { logged << text; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsDisk && (!disk.mounted() || !disk.fill()))
            continue;  // no right to mount here
        logged.clear();
        bool written = true;
        {
            OrdinaryUser user(dir.path());
            ASSERT_TRUE(OrdinaryUser::setMode(path(QStringLiteral("kd.ini")), 0400));
            ASSERT_TRUE(OrdinaryUser::setMode(path(QStringLiteral("locked")), 0500));
            written = c.write();
            OrdinaryUser::setMode(path(QStringLiteral("locked")), 0700);
        }
        EXPECT_FALSE(written);
        const QString text = Files::lastFailureText(outcome);
        EXPECT_TRUE(text.startsWith(c.text)) << text.toStdString();
        EXPECT_FALSE(Files::lastFailure().reading);
        for (const QString& line : std::as_const(logged))
            EXPECT_FALSE(line.contains(path(QStringLiteral("source")))) << line.toStdString();
    }
    qInstallMessageHandler(before);
    // A source that cannot be read is told as such.
    EXPECT_FALSE(Files::copyToNew(path(QStringLiteral("missing")), path(QStringLiteral("copy"))));
    EXPECT_TRUE(Files::lastFailure().reading);
    EXPECT_EQ(Files::lastFailure().path, path(QStringLiteral("missing")));
}

// A folder outside the ones the start-up cleans gets rid of the temporaries of killed copies when
// the program next stages a file there; nothing else there is touched.
TEST_F(FilesTest, StagingInAFolderRemovesOnlyTheTemporariesOfCopiesThatAreGone)
{
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QStringList gone{"file.g2.part-999999999-" + kHex, "file.g2.part-999999999-" + kHex + "-journal"};
    const QStringList kept{"file.g1",
                           "file.g1.part-1-" + kHex,  // a running copy's
                           "file.g1.part-" + self + '-' + kHex,
                           "file.aub.part-" + kHex,  // the earlier naming names no owner
                           "kd.ini.AbCdEf",
                           "notes.part-999999999"};
    for (const QString& name : gone + kept)
        put(name);
    QTemporaryDir journals;
    Files::Commit set(journals.path());
    ASSERT_TRUE(set.stageBytes(path(QStringLiteral("file.g3")), "new"));
    ASSERT_TRUE(set.commit());
    QStringList expected = kept + QStringList{"file.g3"};
    expected.sort();
    EXPECT_EQ(names(), expected);
}

// A set left half placed keeps what it needs until it is settled: a dead copy's files are not
// taken for leftovers while its renames still fail, and a set this copy left is settled before
// its next set, which would otherwise be overtaken by it at the next start.
TEST_F(FilesTest, AHalfPlacedSetKeepsItsFilesAndIsSettledBeforeTheNextOne)
{
    // A dead copy placed a (its temporary is gone) but not b.
    const QString dead = QStringLiteral(".part-999999999-");
    put(QStringLiteral("a"), "new a");
    put(QStringLiteral("a") + dead + kHex, "old a");
    put(QStringLiteral("b"), "old b");
    put(QStringLiteral("b") + dead + kHex, "new b");
    const QString hex2 = QStringLiteral("fedcba9876543210fedcba9876543210");
    put(QStringLiteral("b") + dead + hex2, "old b");
    auto line = [&](const QString& name) { return QUrl::toPercentEncoding(name.isEmpty() ? name : path(name), "/"); };
    put(QStringLiteral("lk-commit.999999999-") + kHex + QStringLiteral(".journal"),
        "lk-commit 2\nplace\n" + line(QStringLiteral("a") + dead + hex2) + '\n' + line(QStringLiteral("a")) + '\n' +
            line(QStringLiteral("a") + dead + kHex) + '\n' + line(QStringLiteral("b") + dead + kHex) + '\n' +
            line(QStringLiteral("b")) + '\n' + line(QStringLiteral("b") + dead + hex2) + '\n');
    const QStringList before = names();
    {
        RenameFault stillFailing({}, 1);
        Files::removeStaleTemporaries(dir.path());
    }
    EXPECT_EQ(names(), before);
    Files::removeStaleTemporaries(dir.path());
    EXPECT_EQ(names(), (QStringList{"a", "b"}));
    QFile b(path(QStringLiteral("b")));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), QByteArray("new b"));

    // This copy's own set, left half placed, then a later set of the same files.
    {
        Files::Commit set(dir.path());
        ASSERT_TRUE(set.stageBytes(path(QStringLiteral("a")), "second a"));
        ASSERT_TRUE(set.stageBytes(path(QStringLiteral("b")), "second b"));
        RenameFault fault({3, 4});
        EXPECT_FALSE(set.commit());
        EXPECT_TRUE(set.pending());
    }
    {
        Files::Commit set(dir.path());
        ASSERT_TRUE(set.stageBytes(path(QStringLiteral("a")), "third a"));
        ASSERT_TRUE(set.stageBytes(path(QStringLiteral("b")), "third b"));
        EXPECT_TRUE(set.commit());
    }
    nextStart(dir.path());
    EXPECT_EQ(names(), (QStringList{"a", "b"}));
    for (const char* name : {"a", "b"}) {
        QFile f(path(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "third " + QByteArray(name));
    }
}

// What a set left pending by a start keeps from the sweep is kept only while the set is pending:
// once a later sweep of this start settles it, or a new start forgets it, a second name that the
// settling could not remove, or a file whose journal is gone, is a leftover like any other.
TEST_F(FilesTest, FilesKeptForAPendingSetAreLeftoversOnceItIsSettledOrForgotten)
{
    const struct {
        const char* name;
        bool newStart;  // else settled by a later sweep of this start
    } cases[] = {
        {"settled later, its second names left by the settling", false},
        {"a new start, the set's journal gone", true},
    };
    const QString dead = QStringLiteral(".part-999999999-");
    const QString hex2 = QStringLiteral("fedcba9876543210fedcba9876543210");
    const QString journal = QStringLiteral("lk-commit.999999999-") + kHex + QStringLiteral(".journal");
    auto line = [&](const QString& name) { return QUrl::toPercentEncoding(path(name), "/"); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : names())
            ASSERT_TRUE(QFile::remove(path(name)));
        // A dead copy placed a (its staged file is gone) but not b; each has the second name of
        // its old content.
        put(QStringLiteral("a"), "new a");
        put(QStringLiteral("a") + dead + kHex, "old a");
        put(QStringLiteral("b"), "old b");
        put(QStringLiteral("b") + dead + kHex, "new b");
        put(QStringLiteral("b") + dead + hex2, "old b");
        put(journal, "lk-commit 2\nplace\n" + line(QStringLiteral("a") + dead + hex2) + '\n' +
                         line(QStringLiteral("a")) + '\n' + line(QStringLiteral("a") + dead + kHex) + '\n' +
                         line(QStringLiteral("b") + dead + kHex) + '\n' + line(QStringLiteral("b")) + '\n' +
                         line(QStringLiteral("b") + dead + hex2) + '\n');
        const QStringList before = names();
        {
            RenameFault failing({}, 1);
            Files::removeStaleTemporaries(dir.path());
        }
        ASSERT_EQ(Files::pendingSets().size(), 1);
        ASSERT_EQ(names(), before);
        if (c.newStart) {
            Files::forgetPendingSetsForTests();
            ASSERT_TRUE(QFile::remove(path(journal)));  // by hand: its files are plain leftovers now
        } else {
            // The settling cannot remove the second names; the journal goes.
            Files::setRemoveForTests([](const char* name) {
                if (!QByteArray(name).endsWith(".journal")) {
                    errno = EIO;
                    return -1;
                }
                return ::unlink(name);
            });
        }
        Files::removeStaleTemporaries(dir.path());
        Files::setRemoveForTests(nullptr);
        EXPECT_TRUE(Files::pendingSets().isEmpty());
        EXPECT_EQ(names(), (QStringList{"a", "b"}));
        EXPECT_EQ(contentOf(QStringLiteral("b")), c.newStart ? QByteArray("old b") : QByteArray("new b"));
    }
}

// A staged file that is gone when the set is settled (removed by a start that took it for a
// leftover) is taken for placed only when its target is that very file: otherwise the set is
// undone, and every target holds its old content again.
TEST_F(FilesTest, AStagedFileLostBeforeItsSetIsSettledTurnsTheSetToUndoing)
{
    put(QStringLiteral("a"), "old a");
    put(QStringLiteral("b"), "old b");
    {
        Files::Commit set(dir.path());
        ASSERT_TRUE(set.stageBytes(path(QStringLiteral("a")), "new a"));
        ASSERT_TRUE(set.stageBytes(path(QStringLiteral("b")), "new b"));
        RenameFault fault({}, 3);  // the journal and a go through; b and the undo of a fail
        EXPECT_FALSE(set.commit());
        ASSERT_TRUE(set.pending());
    }
    for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("b.part-*")}, QDir::Files))
        if (contentOf(name) == "new b") {
            ASSERT_TRUE(QFile::remove(path(name)));  // b's staged copy is lost
        }
    nextStart(dir.path());
    EXPECT_EQ(names(), (QStringList{"a", "b"}));
    EXPECT_EQ(contentOf(QStringLiteral("a")), QByteArray("old a"));
    EXPECT_EQ(contentOf(QStringLiteral("b")), QByteArray("old b"));
}

}  // namespace

// A journal of an earlier form names every file in full. Found in a data root that was copied or
// moved from another place, it is followed into the data root it lies in now: the original's
// files are never touched. A file it names outside both, or a deciding database outside the
// journal's own folder, is left alone and the set stays pending, told as such.
TEST_F(FilesTest, AJournalOfAnEarlierFormFromAnotherDataRootActsOnlyInTheDataRootItLiesIn)
{
    const QString original = path(QStringLiteral("original"));
    const QString root = path(QStringLiteral("root"));
    const QString outside = path(QStringLiteral("outside"));
    useDataRoot(root);
    const QString temp = QStringLiteral(".part-999999999-") + kHex;
    const QString self = QStringLiteral("lk-commit.999999999-") + kHex + QStringLiteral(".journal");
    auto line = [](const QString& name) { return QUrl::toPercentEncoding(name, "/"); };
    const struct {
        const char* what;
        QString database;  // of the original
        QString elsewhere;  // a file named outside both data roots
        bool settled;
        QString told;
    } cases[] = {
        {"files of the user folder and the shared store", {}, {}, true, {}},
        {"a file outside both data roots", {}, outside + QStringLiteral("/Default/kd.ini"), false,
         QStringLiteral("数据文件夹之外")},
        {"a deciding database in another user's folder", original + QStringLiteral("/Other/file.dat"), {}, false,
         QStringLiteral("不在这组文件所在的文件夹中")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Files::forgetPendingSetsForTests();
        for (const QString& folder : {original, root, outside})
            QDir(folder).removeRecursively();
        for (const QString& folder : {original, outside}) {
            for (const char* sub : {"/Default", "/system", "/Other"})
                ASSERT_TRUE(QDir().mkpath(folder + QLatin1String(sub)));
            put(QDir(dir.path()).relativeFilePath(folder + QStringLiteral("/Default/kd.ini")), "old ini");
            put(QDir(dir.path()).relativeFilePath(folder + QStringLiteral("/Default/kd.ini") + temp), "new ini");
            put(QDir(dir.path()).relativeFilePath(folder + QStringLiteral("/system/QX200.swz")), "old store");
            put(QDir(dir.path()).relativeFilePath(folder + QStringLiteral("/system/QX200.swz") + temp), "new store");
            put(QDir(dir.path()).relativeFilePath(folder + QStringLiteral("/Other/file.dat")), "records");
        }
        // Written by the original, naming its files in full.
        QByteArray journal = "lk-commit 3\nplace\n" + line(c.database) + '\n' + (c.database.isEmpty() ? "" : "mark") + '\n';
        const QString ini = c.elsewhere.isEmpty() ? original + QStringLiteral("/Default/kd.ini") : c.elsewhere;
        for (const QString& target : {ini, original + QStringLiteral("/system/QX200.swz")})
            journal += line(target + temp) + '\n' + line(target) + "\n\n1:2:3:4\n";
        put(QDir(dir.path()).relativeFilePath(original + QStringLiteral("/Default/") + self), journal);
        // The whole data root copied as it stands.
        ASSERT_TRUE(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), original, root}) == 0);
        ASSERT_EQ(Paths::dataRoot(), root);
        const auto contentAt = [](const QString& file) {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("none");
        };
        const QByteArray before = contentAt(original + QStringLiteral("/system/QX200.swz")) +
                                  contentAt(outside + QStringLiteral("/Default/kd.ini"));

        EXPECT_EQ(Files::completeInterruptedCommits(root + QStringLiteral("/Default")), c.settled ? 1 : 0);
        EXPECT_EQ(contentAt(root + QStringLiteral("/Default/kd.ini")), c.settled ? "new ini" : "old ini");
        EXPECT_EQ(contentAt(root + QStringLiteral("/system/QX200.swz")), c.settled ? "new store" : "old store");
        EXPECT_EQ(contentAt(original + QStringLiteral("/system/QX200.swz")) +
                      contentAt(outside + QStringLiteral("/Default/kd.ini")),
                  before);
        EXPECT_TRUE(QFileInfo::exists(original + QStringLiteral("/Default/") + self));
        EXPECT_EQ(contentAt(original + QStringLiteral("/Other/file.dat")), "records");
        const QList<Files::PendingSet> sets = Files::pendingSets();
        ASSERT_EQ(sets.size(), c.settled ? 0 : 1);
        if (!c.settled) {
            EXPECT_TRUE(sets[0].cause.contains(c.told)) << sets[0].cause.toStdString();
            EXPECT_FALSE(sets[0].advice.isEmpty());
        }
    }
    Files::forgetPendingSetsForTests();
}

// A set with files in a folder outside the data root that is gone (a removable disk taken out)
// after its renames failed halfway: neither this copy's next commit nor a start takes the missing
// files for placed or given back; the set stays untouched, its journal kept, until the folder is
// back, and is then finished as its journal says, leaving no temporary there. Only a set that
// holds none of the data root's files is one that merely waits for the folder. An empty folder in
// the disk's place (its mount point) holds none of the set's files there and is out of reach too.
TEST_F(FilesTest, ASetWithAFolderOutOfReachWaitsForItUntouchedAndIsFinishedWhenItIsBack)
{
    const QString root = path(QStringLiteral("root"));
    const QString user = root + QStringLiteral("/user");
    const QString disk = path(QStringLiteral("disk"));
    const QString away = path(QStringLiteral("away"));
    useDataRoot(root);
    ASSERT_EQ(Paths::dataRoot(), root);
    const auto listing = [](const QString& folder) {
        QStringList lines;
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            QFile file(f.absoluteFilePath());
            lines << f.fileName() + u' ' + QString::fromUtf8(file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
        }
        lines.sort();
        return lines;
    };
    const struct {
        const char* what;
        QString second;  // the second file of the pair; the first is disk/a
        bool waits;
        bool emptyInItsPlace;  // with the disk out, an empty folder stands where it was
    } cases[] = {
        {"both on the disk", disk + QStringLiteral("/b"), true, false},
        {"one in the data root", user + QStringLiteral("/b"), false, false},
        {"both on the disk, its mount point left empty", disk + QStringLiteral("/b"), true, true},
        {"one in the data root, its mount point left empty", user + QStringLiteral("/b"), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Files::forgetPendingSetsForTests();
        for (const QString& folder : {root, disk, away})
            QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(user));
        ASSERT_TRUE(QDir().mkpath(disk));
        {
            Files::Commit set(user);
            ASSERT_TRUE(set.stageBytes(disk + QStringLiteral("/a"), "new a"));
            ASSERT_TRUE(set.stageBytes(c.second, "new b"));
            RenameFault fault({}, 3);  // the journal and a go through; b and turning back fail
            EXPECT_FALSE(set.commit());
            ASSERT_TRUE(set.pending());
        }
        ASSERT_TRUE(QDir().rename(disk, away));
        if (c.emptyInItsPlace) {
            ASSERT_TRUE(QDir().mkdir(disk));
        }
        const QStringList onTheDisk = listing(away);
        // This copy goes on with other files; a start does too. Nothing is made or removed.
        {
            Files::Commit other(user);
            ASSERT_TRUE(other.stageBytes(root + QStringLiteral("/other"), "other"));
            EXPECT_TRUE(other.commit());
        }
        EXPECT_EQ(QDir(user).entryList({QStringLiteral("lk-commit*")}, QDir::Files).size(), 1);
        ASSERT_TRUE(asIfThisCopyDied(user));
        const QStringList inTheUserFolder = listing(user);
        Files::removeStaleTemporaries(user);
        EXPECT_EQ(QFileInfo::exists(disk), c.emptyInItsPlace);
        EXPECT_EQ(QDir(disk).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                  QStringList());
        EXPECT_EQ(listing(away), onTheDisk);
        EXPECT_EQ(listing(user), inTheUserFolder);
        const QList<Files::PendingSet> sets = Files::pendingSets();
        ASSERT_EQ(sets.size(), 1);
        EXPECT_EQ(sets[0].waitsFor, c.waits ? disk : QString());
        EXPECT_TRUE(sets[0].cause.contains(disk)) << sets[0].cause.toStdString();
        EXPECT_FALSE(sets[0].advice.isEmpty());

        // The disk is back: the next start finishes the pair.
        if (c.emptyInItsPlace) {
            ASSERT_TRUE(QDir().rmdir(disk));
        }
        ASSERT_TRUE(QDir().rename(away, disk));
        Files::forgetPendingSetsForTests();
        Files::removeStaleTemporaries(user);
        EXPECT_TRUE(Files::pendingSets().isEmpty());
        EXPECT_EQ(QDir(user).entryList({QStringLiteral("lk-commit*"), QStringLiteral("*.part-*")}, QDir::Files),
                  QStringList());
        EXPECT_EQ(listing(disk), (c.waits ? QStringList{"a new a", "b new b"} : QStringList{"a new a"}));
        if (!c.waits) {
            EXPECT_EQ(listing(user), QStringList{"b new b"});
        }
    }
    Files::forgetPendingSetsForTests();
}

// The one set whose folder outside the data root rightly holds none of its files: undone but for
// its journal, its files there all new. That folder is its undone state, not a disk taken out:
// the next start removes the journal instead of waiting for files that will never be back.
TEST_F(FilesTest, ASetUndoneButForItsJournalIsSettledThoughItsFolderOutsideHoldsNoneOfItsFiles)
{
    const QString root = path(QStringLiteral("root"));
    const QString user = root + QStringLiteral("/user");
    const QString disk = path(QStringLiteral("disk"));
    useDataRoot(root);
    ASSERT_TRUE(QDir().mkpath(user));
    ASSERT_TRUE(QDir().mkpath(disk));
    Files::forgetPendingSetsForTests();
    {
        Files::Commit set(user);
        ASSERT_TRUE(set.stageBytes(disk + QStringLiteral("/a"), "new a"));
        ASSERT_TRUE(set.stageBytes(disk + QStringLiteral("/b"), "new b"));
        // 1 the journal, 2 a, 3 b fails: the set turns back (a, a new file, goes again) and only
        // the removal of its journal fails.
        RenameFault fault({3});
        Files::setRemoveForTests([](const char* name) {
            if (QByteArray(name).endsWith(".journal")) {
                errno = EIO;
                return -1;
            }
            return ::unlink(name);
        });
        EXPECT_FALSE(set.commit());
        Files::setRemoveForTests(nullptr);
        ASSERT_TRUE(set.pending());
    }
    ASSERT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    ASSERT_EQ(QDir(user).entryList({QStringLiteral("lk-commit*")}, QDir::Files).size(), 1);
    ASSERT_TRUE(asIfThisCopyDied(user));
    Files::removeStaleTemporaries(user);
    EXPECT_TRUE(Files::pendingSets().isEmpty());
    EXPECT_EQ(QDir(user).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    Files::forgetPendingSetsForTests();
}
