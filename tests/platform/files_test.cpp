// Files written in steps: leftover temporaries of the program's own naming are told apart by
// their owner, private copies never replace a file, private folders.
#include "platform/Files.h"
#include "support/OrdinaryUser.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class FilesTest : public ::testing::Test
{
protected:
    void TearDown() override { Files::setSingleInstanceHeld(false); }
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
    QTemporaryDir dir;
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

}  // namespace
