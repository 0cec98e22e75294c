// Files written in steps: leftover temporaries of the program's own naming are told apart by
// their owner, private copies never replace a file, private folders.
#include "platform/Files.h"
#include "support/OrdinaryUser.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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
        QStringList n = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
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

}  // namespace
