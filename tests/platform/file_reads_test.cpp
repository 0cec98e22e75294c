// Reads of the file layer: a read that fails or breaks off is never taken as the file's content,
// and the failure names the file and the cause in the program's words.
#include "platform/Files.h"
#include "platform/Profile.h"
#include "support/FailingReads.h"
#include "support/OrdinaryUser.h"
#include "support/RenameFault.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

namespace {

class FileReadsTest : public ::testing::Test
{
protected:
    QString put(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.path() + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(FileReadsTest, AReadThatFailsOrBreaksOffGivesNothingAndSaysWhy)
{
    const QByteArray content = "[Default]\r\nModify=1\r\nLogin=2\r\n";
    const QString path = put(QStringLiteral("kd.ini"), content);
    const QString other = put(QStringLiteral("other.ini"), content);
    struct Case {
        const char* what;
        qint64 firstBytes;
    };
    for (const Case& c : {Case{"fails at once", 0}, Case{"breaks off midway", 7}}) {
        SCOPED_TRACE(c.what);
        FailingReads bad({QStringLiteral("/kd.ini")}, c.firstBytes);
        QByteArray bytes = "left over";
        QString error;
        EXPECT_FALSE(Files::readWhole(path, &bytes, &error));
        EXPECT_TRUE(bytes.isEmpty());
        const Files::Failure failure = Files::lastFailure();
        EXPECT_EQ(failure.path, path);
        EXPECT_EQ(failure.code, EIO);
        EXPECT_TRUE(failure.reading);
        EXPECT_TRUE(error.contains(QStringLiteral("读取")) && error.contains(QStringLiteral("磁盘出错")));
        EXPECT_TRUE(Files::failureText(failure, QStringLiteral("设置未保存，原配置文件保持不变"))
                        .contains(QStringLiteral("设置未保存，原配置文件保持不变")));
        EXPECT_EQ(bad.failedFiles(), QStringList{path});
        // Another file reads whole meanwhile, and so does the head before the break.
        ASSERT_TRUE(Files::readWhole(other, &bytes));
        EXPECT_EQ(bytes, content);
        if (c.firstBytes > 0) {
            ASSERT_TRUE(Files::readHead(path, c.firstBytes, &bytes));
            EXPECT_EQ(bytes, content.left(c.firstBytes));
        }
    }
    QByteArray bytes;
    ASSERT_TRUE(Files::readWhole(path, &bytes));
    EXPECT_EQ(bytes, content);
}

TEST_F(FileReadsTest, AMissingFileIsAFailureOfItsOwn)
{
    QByteArray bytes;
    EXPECT_FALSE(Files::readWhole(dir.path() + QStringLiteral("/none.ini"), &bytes));
    EXPECT_EQ(Files::lastFailure().code, ENOENT);
}

// A settings file that failed to read (or broke off) would otherwise be written back from the
// empty or cut document: one section in place of the clerk's whole settings.
TEST_F(FileReadsTest, ASettingsFileThatCouldNotBeReadIsNeverWrittenFromWhatWasRead)
{
    const QByteArray content = "[FileType]\r\nInceptType=A,B,C\r\n[AutoFillItem]\r\nList^Count=1\r\n";
    for (const qint64 firstBytes : {qint64(0), qint64(12)}) {
        SCOPED_TRACE(firstBytes);
        const QString path = put(QStringLiteral("kd.ini"), content);
        IniDocument held;
        {
            FailingReads bad({QStringLiteral("/kd.ini")}, firstBytes);
            bool readable = true;
            held = IniDocument::load(path, &readable);
            EXPECT_FALSE(readable);
            EXPECT_TRUE(held.unread());
            EXPECT_TRUE(held.lines.isEmpty());
            held.setValue(QStringLiteral("Options"), QStringLiteral("Digits"), QStringLiteral("4"));
            EXPECT_FALSE(held.save(path));
            EXPECT_TRUE(Files::lastFailure().reading);
            EXPECT_EQ(Files::lastFailure().code, EIO);
            // Neither a value written alone nor a document made afresh replaces the unread file.
            EXPECT_FALSE(
                Profile::write(path, QStringLiteral("Options"), QStringLiteral("Digits"), QStringLiteral("4")));
            IniDocument fresh;
            fresh.setValue(QStringLiteral("Options"), QStringLiteral("Digits"), QStringLiteral("4"));
            EXPECT_FALSE(fresh.save(path));
            const QString told = Profile::readFailureText(path, QStringLiteral("设置未保存，原配置文件保持不变"));
            EXPECT_TRUE(told.startsWith(QStringLiteral("读取“")) &&
                        told.contains(QStringLiteral("”时磁盘出错，设置未保存，原配置文件保持不变。")))
                << told.toStdString();
        }
        QByteArray bytes;
        ASSERT_TRUE(Files::readWhole(path, &bytes));
        EXPECT_EQ(bytes, content);
        // The document that stands for the unread file is never written, even once the file reads.
        EXPECT_FALSE(held.save(path));
        EXPECT_TRUE(
            IniDocument::load(path).value(QStringLiteral("FileType"), QStringLiteral("InceptType")).has_value());
        EXPECT_TRUE(Profile::readFailureText(path, QStringLiteral("设置未保存")).isEmpty());
        EXPECT_TRUE(Profile::write(path, QStringLiteral("Options"), QStringLiteral("Digits"), QStringLiteral("4")));
        ASSERT_TRUE(Files::readWhole(path, &bytes));
        EXPECT_TRUE(bytes.startsWith(content));
    }
}

// A journal of a set a dead copy left half placed decides what the settling keeps and removes:
// one that cannot be read is no stranger's file to remove, and its files are no leftovers.
TEST_F(FileReadsTest, AJournalThatCannotBeReadIsKeptWithTheFilesItNames)
{
    const QString a = put(QStringLiteral("a"), "old a");
    const QString b = put(QStringLiteral("b"), "old b");
    ASSERT_TRUE(leaveHalfPlacedPair(dir.path(), a, "new a", b, "new b"));
    const QDir folder(dir.path());
    const QStringList journals = folder.entryList({QStringLiteral("lk-commit.*")}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(journals.size(), 1);
    const QStringList before = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    {
        FailingReads bad({u'/' + journals.first()});
        Files::removeStaleTemporaries(dir.path());
        EXPECT_EQ(bad.failedFiles(), QStringList{dir.path() + u'/' + journals.first()});
    }
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden, QDir::Name), before);
    const QList<Files::PendingSet> pending = Files::pendingSets();
    ASSERT_EQ(pending.size(), 1);
    EXPECT_TRUE(pending.first().cause.startsWith(QStringLiteral("读取“"))) << pending.first().cause.toStdString();

    // The next start reads it and settles the set whole.
    Files::forgetPendingSetsForTests();
    Files::removeStaleTemporaries(dir.path());
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QByteArray first, second;
    ASSERT_TRUE(Files::readWhole(a, &first) && Files::readWhole(b, &second));
    EXPECT_EQ(first.left(4), second.left(4)) << first.toStdString() << " " << second.toStdString();
    Files::forgetPendingSetsForTests();
}

// A set a dead copy left half placed, whose placed file cannot be read now (the settling reads it to
// tell whether it holds what was staged) and whose renames still fail: the start is refused naming
// the read that failed, never a write that nobody tried.
TEST_F(FileReadsTest, APlacedFileThatCannotBeReadIsToldByTheReadWhenTheSetStaysPending)
{
    const QString a = put(QStringLiteral("a"), "old a");
    const QString b = put(QStringLiteral("b"), "old b");
    ASSERT_TRUE(leaveHalfPlacedPair(dir.path(), a, "new a", b, "new b"));
    {
        RenameFault stillFailing({}, 1);
        OrdinaryUser user(dir.path());
        ASSERT_TRUE(OrdinaryUser::setMode(a, 0));
        Files::removeStaleTemporaries(dir.path());
        ASSERT_TRUE(OrdinaryUser::setMode(a, 0600));
    }
    const QList<Files::PendingSet> pending = Files::pendingSets();
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending.first().cause.toStdString(), QStringLiteral("没有读取“%1”的权限").arg(a).toStdString());
    Files::forgetPendingSetsForTests();
}

}  // namespace
