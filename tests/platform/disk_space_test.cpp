// Why a write failed, read from the failure's own code, and the message that says so.
#include "platform/DiskSpace.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

// SQLite's codes (primary and extended) and the errno values, each told as the cause the clerk
// can act on; codes that say nothing about the disk are no such cause, whatever their text says.
TEST(DiskSpace, TheCauseIsReadFromTheFailuresCode)
{
    QTemporaryDir dir;  // on a disk that can be written
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + QStringLiteral("/file.dat");
    const struct {
        int code;
        const char* text;
        DiskSpace::Cause cause;
    } sqlite[] = {
        {13, "database or disk is full", DiskSpace::Cause::Full},
        {13 | (1 << 8), "", DiskSpace::Cause::Full},
        {8, "attempt to write a readonly database", DiskSpace::Cause::Denied},
        {8 | (6 << 8), "attempt to write a readonly database", DiskSpace::Cause::Denied},  // the folder
        {10, "disk I/O error", DiskSpace::Cause::DiskError},
        {10 | (3 << 8), "disk I/O error", DiskSpace::Cause::DiskError},  // a write
        {3, "access permission denied", DiskSpace::Cause::Denied},
        {10 | (12 << 8), "out of memory", DiskSpace::Cause::Other},
        {8 | (4 << 8), "the database file was moved", DiskSpace::Cause::Other},
        {5, "database is locked", DiskSpace::Cause::Other},
        {19, "UNIQUE constraint failed", DiskSpace::Cause::Other},
        {-1, "/d/No space left on device/x：Permission denied", DiskSpace::Cause::Other},
    };
    for (const auto& c : sqlite) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(DiskSpace::causeOf(Db::Error{c.code, QString::fromUtf8(c.text)}, file), c.cause);
    }
    EXPECT_EQ(DiskSpace::causeOf(Db::Error{-1, QStringLiteral("database or disk is full"), EROFS}, file),
              DiskSpace::Cause::ReadOnly);  // a file step's errno
    const struct {
        int code;
        DiskSpace::Cause cause;
    } system[] = {
        {ENOSPC, DiskSpace::Cause::Full},  {EDQUOT, DiskSpace::Cause::Full},    {EACCES, DiskSpace::Cause::Denied},
        {EPERM, DiskSpace::Cause::Denied}, {EROFS, DiskSpace::Cause::ReadOnly}, {EIO, DiskSpace::Cause::DiskError},
        {ENOENT, DiskSpace::Cause::Other},
    };
    for (const auto& c : system)
        EXPECT_EQ(DiskSpace::causeOfErrno(c.code), c.cause) << c.code;
}

// Every cause has its own words, names the place (or the refused link, whatever characters its
// name holds) and what the clerk can do.
TEST(DiskSpace, AFailureIsToldByItsPlaceAndCauseInTheProgramsWords)
{
    const QString place = QStringLiteral("/d/Default/");
    const QString outcome = QStringLiteral("设置未保存");
    const struct {
        const char* what;
        DiskSpace::Cause cause;
        QString link;
        QString text;
    } cases[] = {
        {"full disk",
         DiskSpace::Cause::Full,
         {},
         QStringLiteral("存放“/d/Default”的磁盘已满，设置未保存。\r请腾出磁盘空间后再试。")},
        {"no permission",
         DiskSpace::Cause::Denied,
         {},
         QStringLiteral("没有写入“/d/Default”的权限，设置未保存。\r请检查该文件夹及其中文件的权限后再试。")},
        {"read-only disk",
         DiskSpace::Cause::ReadOnly,
         {},
         QStringLiteral("“/d/Default”在只读的磁盘上，设置未保存。\r请换一个可以写入的位置后再试。")},
        {"disk error",
         DiskSpace::Cause::DiskError,
         {},
         QStringLiteral("读写“/d/Default”时磁盘出错，设置未保存。\r请检查该磁盘后再试。")},
        {"refused link", DiskSpace::Cause::LinkOut, QStringLiteral("/d/Default/“kd”.ini"),
         QStringLiteral("“/d/Default/“kd”.ini”是指向其所在文件夹之外的链接，程序不经由它写入文件，设置未保存。\r"
                        "请删除该链接后再试。")},
        {"anything else",
         DiskSpace::Cause::Other,
         {},
         QStringLiteral("无法写入“/d/Default”，设置未保存。\r请检查该位置是否存在、能否写入后再试。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DiskSpace::failureText(place, c.cause, outcome, c.link), c.text);
    }
    EXPECT_EQ(DiskSpace::causeText(place, DiskSpace::Cause::Denied, {}, true),
              QStringLiteral("没有读取“/d/Default”的权限"));
}
