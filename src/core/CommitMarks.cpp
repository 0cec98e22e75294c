#include "core/CommitMarks.h"

#include "core/modGeneral.h"
#include "platform/Database.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>

#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace CommitMarks {
namespace {

const QString kTable = QStringLiteral("lk_commit_mark");
const QString kConnection = QStringLiteral("lk-commit-marks");

// Whether another program holds the database at path so that it cannot be read now: a lock of
// SQLite's locking protocol that keeps readers out (an exclusive or a pending lock), asked of the
// system without waiting and without taking one. Not asked of the file this copy has open itself:
// closing a descriptor of a file gives up every lock this process holds on it.
bool heldByAnotherProgram(const QString& path)
{
    if (modGeneral::DbConnectionOpen() &&
        QFileInfo(modGeneral::DbConnection().databaseName()).canonicalFilePath() == QFileInfo(path).canonicalFilePath())
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // SQLite's lock bytes: the pending byte at 1 GiB, then the reserved byte and the shared range.
    constexpr off_t kPendingByte = 0x40000000;
    constexpr off_t kSharedFirst = kPendingByte + 2;
    constexpr off_t kSharedSize = 510;
    bool held = false;
    for (const auto& [start, length] : {std::pair{kPendingByte, off_t(1)}, std::pair{kSharedFirst, kSharedSize}}) {
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = start;
        lock.l_len = length;
        if (::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type == F_WRLCK)
            held = true;
    }
    ::close(fd);
    return held;
}

// Why the mark in the database at path cannot be looked up now, and what to do: the file is
// missing, held by another program, or damaged.
Files::Failure unknownBecause(const QString& path, const QString& told, const QString& advice)
{
    Files::Failure why;
    why.path = path;
    why.reading = true;
    why.told = told.arg(QDir::toNativeSeparators(path));
    why.advice = advice;
    return why;
}

// Runs use on a connection of its own to the database at path (any user's, settled at another
// user's start): a header masked at its last exit is unmasked for the look and masked again.
// The connection may write: a transaction that a killed copy left in the file's own journal is
// rolled back when it is read.
// The answer is Unknown, with why (when given) saying why, when the file is missing, held by
// another program, or cannot be opened as a database.
template <typename Use>
Files::MarkState withDatabase(const QString& path, Use use, Files::Failure* why = nullptr)
{
    const auto unknown = [&](const QString& told, const QString& advice) {
        if (why)
            *why = unknownBecause(path, told, advice);
        return Files::MarkState::Unknown;
    };
    if (!QFileInfo(path).isFile())
        return unknown(QStringLiteral("找不到数据库“%1”，无法判断上次的保存是否完成"),
                       QStringLiteral("请把该用户的数据库文件放回原处后重新启动程序！"));
    if (heldByAnotherProgram(path))
        return unknown(QStringLiteral("数据库“%1”正被其他程序独占使用，无法判断上次的保存是否完成"),
                       QStringLiteral("请关闭正在使用它的程序后重新启动程序！"));
    const bool masked = modGeneral::IsMaskedDatabaseFile(path);
    if (masked && !modGeneral::UnmaskDatabaseHeader(path))
        return Files::MarkState::Unknown;
    Files::MarkState state = Files::MarkState::Unknown;
    if (Db::open(kConnection, path, false))
        state = use(Db::connection(kConnection));
    Db::close(kConnection);
    if (masked)
        modGeneral::MaskDatabaseHeader(path);
    // A file there, held by no other program, that cannot be read as a database is damaged.
    if (state == Files::MarkState::Unknown)
        return unknown(QStringLiteral("数据库“%1”已损坏，无法判断上次的保存是否完成"),
                       QStringLiteral("请用该用户最近的数据库备份替换它后重新启动程序！"));
    return state;
}

Files::MarkState lookUp(const QString& path, const QString& mark, Files::Failure* why)
{
    return withDatabase(path, [&](const QSqlDatabase& db) {
        Db::Error error;
        const QVariant tables = Db::scalar(
            db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {kTable}, &error);
        if (!tables.isValid())
            return Files::MarkState::Unknown;
        if (tables.toInt() == 0)
            return Files::MarkState::NotCommitted;
        const QVariant found = Db::scalar(
            db, QStringLiteral("SELECT count(*) FROM ") + Db::quote(kTable) + QStringLiteral(" WHERE id = ?"), {mark}, &error);
        if (!found.isValid())
            return Files::MarkState::Unknown;
        return found.toInt() > 0 ? Files::MarkState::Committed : Files::MarkState::NotCommitted;
    }, why);
}

void forget(const QString& path, const QString& mark)
{
    withDatabase(path, [&](const QSqlDatabase& db) {
        remove(db, mark);
        return Files::MarkState::Unknown;
    });
}

// The files module settles sets decided by records through these, at any start.
[[maybe_unused]] const bool g_known = (Files::setMarkStore({&lookUp, &forget}), true);

}  // namespace

bool write(const QSqlDatabase& db, const QString& mark)
{
    return Db::exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS ") + Db::quote(kTable) +
                            QStringLiteral(" (id TEXT PRIMARY KEY)")) &&
           Db::exec(db, QStringLiteral("INSERT INTO ") + Db::quote(kTable) + QStringLiteral(" (id) VALUES (?)"), {mark});
}

void remove(const QSqlDatabase& db, const QString& mark)
{
    if (Db::tableExists(db, kTable))
        Db::exec(db, QStringLiteral("DELETE FROM ") + Db::quote(kTable) + QStringLiteral(" WHERE id = ?"), {mark});
}

}  // namespace CommitMarks
