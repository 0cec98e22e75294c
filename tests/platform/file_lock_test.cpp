// The lock that programs take in turn on a lock file beside a file they share.
#include "platform/FileLock.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

TEST(FileLockTest, IsHeldByOneHolderAtATimeAndOnlyByItsOwnDescriptor)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/store.lock");
    FileLock first;
    ASSERT_TRUE(first.take(path, 0));
    EXPECT_TRUE(first.held());
    EXPECT_TRUE(QFile::permissions(path) ==
                (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser));

    // Another holder in the same process waits as another program does, and gives up after its wait.
    FileLock second;
    EXPECT_FALSE(second.take(path, 20));
    EXPECT_TRUE(second.busy());
    EXPECT_FALSE(second.held());

    // Opening and closing the lock file elsewhere (as a read of it would) leaves the lock held.
    const int other = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    ASSERT_GE(other, 0);
    ::close(other);
    EXPECT_FALSE(second.take(path, 0));

    first.release();
    EXPECT_TRUE(second.take(path, 0));
    EXPECT_FALSE(second.busy());
}

TEST(FileLockTest, ALockFileThatCannotBeMadeIsToldByItsCause)
{
    QTemporaryDir dir;
    FileLock lock;
    int code = 0;
    EXPECT_FALSE(lock.take(dir.path() + QStringLiteral("/missing/store.lock"), 0, &code));
    EXPECT_FALSE(lock.busy());
    EXPECT_EQ(code, ENOENT);
}

}  // namespace
