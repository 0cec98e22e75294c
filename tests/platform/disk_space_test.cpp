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

// Every cause has its own words, names the place (or the refused link) and never passes on the
// system's English.
TEST(DiskSpace, AFailureIsToldByItsPlaceAndCauseInTheProgramsWords)
{
    auto system = [](int code) {
        return QStringLiteral("/d/Default/kd.ini.part-1-ab：") + QString::fromLocal8Bit(std::strerror(code));
    };
    const QString outcome = QStringLiteral("设置未保存");
    const struct {
        const char* what;
        QString error;
        DiskSpace::Cause cause;
        QString text;
    } cases[] = {
        {"full disk", system(ENOSPC), DiskSpace::Cause::Full,
         QStringLiteral("存放“/d/Default”的磁盘已满，设置未保存。\r请腾出磁盘空间后再试。")},
        {"no permission", system(EACCES), DiskSpace::Cause::Denied,
         QStringLiteral("没有写入“/d/Default”的权限，设置未保存。\r请检查该文件夹及其中文件的权限后再试。")},
        {"not permitted", system(EPERM), DiskSpace::Cause::Denied,
         QStringLiteral("没有写入“/d/Default”的权限，设置未保存。\r请检查该文件夹及其中文件的权限后再试。")},
        {"read-only disk", system(EROFS), DiskSpace::Cause::ReadOnly,
         QStringLiteral("“/d/Default”在只读的磁盘上，设置未保存。\r请换一个可以写入的位置后再试。")},
        {"refused link", DiskSpace::linkOutText(QStringLiteral("/d/Default/kd.ini")), DiskSpace::Cause::LinkOut,
         QStringLiteral("“/d/Default/kd.ini”是指向其所在文件夹之外的链接，程序不经由它写入文件，设置未保存。\r"
                        "请删除该链接后再试。")},
        {"anything else", system(EIO), DiskSpace::Cause::Other,
         QStringLiteral("无法写入“/d/Default”，设置未保存。\r请检查该位置是否存在、能否写入后再试。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DiskSpace::causeOf(c.error), c.cause);
        EXPECT_EQ(DiskSpace::failureText(QStringLiteral("/d/Default/"), c.error, outcome), c.text);
    }
    EXPECT_EQ(DiskSpace::causeOfErrno(EDQUOT), DiskSpace::Cause::Full);
    EXPECT_EQ(DiskSpace::causeOfErrno(EROFS), DiskSpace::Cause::ReadOnly);
    EXPECT_EQ(DiskSpace::causeOfErrno(ENOENT), DiskSpace::Cause::Other);
}
