// The parsed copy kept of a file read lately: an unchanged file is decoded once however often it
// is looked up, the program's own writes are read back without reading the file, and every
// change from outside (rewritten in place at once, replaced, removed) is seen by the next read.
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

class ProfileCacheTest : public ::testing::Test
{
protected:
    QString path() const { return dir.path() + QStringLiteral("/kd.ini"); }

    // Written in place, as an editor that keeps the file's inode writes it.
    void rewriteInPlace(const QByteArray& bytes)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Written beside and renamed over it, as another program that replaces files whole does.
    void replaceWhole(const QByteArray& bytes)
    {
        QSaveFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        ASSERT_TRUE(f.commit());
    }
    QString value(const char* key) const
    {
        return IniDocument::load(path()).value(QStringLiteral("A"), QLatin1String(key)).value_or(QStringLiteral("<none>"));
    }
    Profile::FileReads reads() const { return Profile::fileReads(path()); }

    QTemporaryDir dir;
};

TEST_F(ProfileCacheTest, AnUnchangedFileIsDecodedOnceForManyLookups)
{
    rewriteInPlace("[A]\r\nk=1\r\n");
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(value("k"), QStringLiteral("1"));
    EXPECT_EQ(reads().decoded, 1);
}

TEST_F(ProfileCacheTest, ChangesFromOutsideAreSeenAtOnce)
{
    rewriteInPlace("[A]\r\nk=1\r\n");
    ASSERT_EQ(value("k"), QStringLiteral("1"));
    // Same size, same inode, within the same tick of the clock: only the bytes differ.
    for (const char* v : {"2", "3", "4"}) {
        rewriteInPlace(QByteArray("[A]\r\nk=") + v + "\r\n");
        EXPECT_EQ(value("k"), QLatin1String(v));
    }
    replaceWhole("[A]\r\nk=5\r\n");
    EXPECT_EQ(value("k"), QStringLiteral("5"));
    rewriteInPlace("[A]\r\nk=6\r\nm=7\r\n");
    EXPECT_EQ(value("m"), QStringLiteral("7"));
    ASSERT_TRUE(QFile::remove(path()));
    bool readable = false;
    EXPECT_TRUE(IniDocument::load(path(), &readable).lines.isEmpty());
    EXPECT_TRUE(readable);
    EXPECT_EQ(value("k"), QStringLiteral("<none>"));
}

TEST_F(ProfileCacheTest, OwnWritesAreReadBackWithoutDecodingTheFileAgain)
{
    ASSERT_TRUE(Profile::write(path(), QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("值1")));
    ASSERT_TRUE(Profile::write(path(), QStringLiteral("A"), QStringLiteral("m"), QStringLiteral(" 2 ")));
    ASSERT_TRUE(Profile::removeKey(path(), QStringLiteral("A"), QStringLiteral("k")));
    EXPECT_EQ(value("k"), QStringLiteral("<none>"));
    EXPECT_EQ(value("m"), QStringLiteral(" 2 "));
    EXPECT_EQ(reads().decoded, 0);
    // What is kept is what the file gives when read afresh, also for lines set by hand that
    // the file splits.
    IniDocument doc = IniDocument::load(path());
    doc.lines << QStringLiteral("[B]") << QStringLiteral("x=1\ny=2");
    ASSERT_TRUE(doc.save(path()));
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(IniDocument::load(path()).lines, IniDocument::fromBytes(f.readAll()).lines);
    EXPECT_EQ(IniDocument::load(path()).value(QStringLiteral("B"), QStringLiteral("y")), QStringLiteral("2"));
}

TEST_F(ProfileCacheTest, WithinAReadScopeTheFileIsReadOnce)
{
    rewriteInPlace("[A]\r\nk=1\r\n");
    const Profile::FileReads before = reads();
    {
        const Profile::ReadScope scope;
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(value("k"), QStringLiteral("1"));
    }
    EXPECT_LE(reads().opened - before.opened, 1);
    EXPECT_EQ(reads().decoded - before.decoded, 1);
    // A replacement within the scope is still seen: it changes the file's inode.
    {
        const Profile::ReadScope scope;
        ASSERT_EQ(value("k"), QStringLiteral("1"));
        replaceWhole("[A]\r\nk=2\r\n");
        EXPECT_EQ(value("k"), QStringLiteral("2"));
    }
}

}  // namespace
