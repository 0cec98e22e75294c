// A full disk told apart from other failures, whichever layer reports it, and its message.
#include "platform/DiskSpace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

TEST(DiskSpace, AFullDiskIsKnownByEveryLayersWayOfSayingIt)
{
    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
    const QString noQuota = QString::fromLocal8Bit(std::strerror(EDQUOT));
    const struct {
        Db::Error error;
        bool full;
    } cases[] = {
        {{13, QStringLiteral("database or disk is full Unable to fetch row")}, true},
        {{13 | (1 << 8), QString()}, true},  // an extended code of the same kind
        {{-1, QStringLiteral("/d/Default/file.dat.part-1-ab：") + noSpace}, true},
        {{-1, QStringLiteral("无法写入目标文件：/d/x（") + noQuota + QStringLiteral("）")}, true},
        {{5, QStringLiteral("database is locked")}, false},
        {{10, QStringLiteral("disk I/O error")}, false},
        {{-1, QStringLiteral("/d/x：") + QString::fromLocal8Bit(std::strerror(EACCES))}, false},
        {{3204, QStringLiteral("目标文件已存在：/d/x")}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DiskSpace::isFull(c.error), c.full) << c.error.number << ' ' << c.error.description.toStdString();
    EXPECT_TRUE(DiskSpace::isFullErrno(ENOSPC));
    EXPECT_FALSE(DiskSpace::isFullErrno(EIO));
    EXPECT_EQ(DiskSpace::fullText(QStringLiteral("/d/Default/Backup/"), QStringLiteral("备份未完成，未做任何更改")),
              QStringLiteral("存放“/d/Default/Backup”的磁盘已满，备份未完成，未做任何更改。\r请腾出磁盘空间后再试。"));
}
