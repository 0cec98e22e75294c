// A file another program left is taken only within bounds: one above the caller's ceiling, or
// one whose size is mostly not on the disk (a truncate to gigabytes of nothing), is refused
// before a byte of it is read, and its name stands as it was.
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <limits>

#include <sys/stat.h>
#include <unistd.h>

TEST(FilesAdoptBounds, AFileAboveTheCeilingOrMostlyNotOnTheDiskIsRefusedUnread)
{
    constexpr qint64 kMiB = 1 << 20;
    constexpr qint64 kNoCeiling = std::numeric_limits<qint64>::max();
    const struct {
        const char* label;
        qint64 written;  // bytes written at the start
        qint64 size;     // the size it is then truncated to
        qint64 ceiling;
        Files::Adoption outcome;
    } cases[] = {
        {"a file of the ceiling's size", 4096, 4096, 4096, Files::Adoption::Taken},
        {"a byte above the ceiling", 4097, 4097, 4096, Files::Adoption::TooLarge},
        {"a sparse file far above the ceiling", 9, 1LL << 40, 256 * kMiB, Files::Adoption::TooLarge},
        {"a sparse file under the ceiling", kMiB, 64 * kMiB, 256 * kMiB, Files::Adoption::TooLarge},
        {"a file of a few mebibytes on the disk", 3 * kMiB, 3 * kMiB, kNoCeiling, Files::Adoption::Taken},
        {"a small file with a hole", 9, 512 * 1024, kNoCeiling, Files::Adoption::Taken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        const QString left = dir.path() + QStringLiteral("/record.pdf");
        const QByteArray head = QByteArray("%PDF-1.4\n").leftJustified(c.written, 'x', true);
        {
            QFile f(left);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(head) == head.size() && f.resize(c.size));
        }
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(left).constData(), &before), 0);
        QString error;
        EXPECT_EQ(Files::adoptFile(left, &error, c.ceiling), c.outcome);
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(left).constData(), &after), 0);
        EXPECT_EQ(after.st_size, c.size);
        if (c.outcome == Files::Adoption::Taken) {
            EXPECT_NE(after.st_ino, before.st_ino);
            QFile taken(left);
            ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
            EXPECT_EQ(taken.read(head.size()), head);
        } else {
            // Left as it stands, and nothing written beside it.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_blocks, before.st_blocks);
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1);
        }
    }
}
