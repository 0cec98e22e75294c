#include "core/CommitMarks.h"

#include "core/modGeneral.h"
#include "platform/Database.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>

namespace CommitMarks {
namespace {

const QString kTable = QStringLiteral("lk_commit_mark");
const QString kConnection = QStringLiteral("lk-commit-marks");

// Why the mark in the database at path cannot be looked up now, and what to do: the file is
// missing, held by another program, its journal cannot be rolled back, it is damaged or cannot
// be read (modGeneral::DatabaseFailureOf, with the advice of a refused start).
Files::Failure unknownBecause(const QString& path, const Db::Error& error)
{
    const modGeneral::DatabaseFailure failure = modGeneral::DatabaseFailureOf(path, error, true);
    Files::Failure why;
    why.path = path;
    why.reading = true;
    why.told = failure.cause + QStringLiteral("，无法判断上次的保存是否完成");
    why.advice = failure.advice;
    return why;
}

// Runs use on a connection of its own to the database at path (any user's, settled at another
// user's start): a header masked at its last exit is unmasked for the look and masked again.
// The connection may write: a transaction that a killed copy left in the file's own journal is
// rolled back when it is read. use fills the error of a statement that fails.
// The answer is Unknown, with why (when given) saying why, when the file is missing, held by
// another program (past the lock wait), or cannot be opened as a database.
template <typename Use>
Files::MarkState withDatabase(const QString& path, Use use, Files::Failure* why = nullptr)
{
    Db::Error error;
    const auto unknown = [&] {
        if (why)
            *why = unknownBecause(path, error);
        return Files::MarkState::Unknown;
    };
    if (!QFileInfo(path).isFile())
        return unknown();
    bool unmasked = false;
    if (!modGeneral::UnmaskToOpen(path, &error, &unmasked))
        return unknown();
    Files::MarkState state = Files::MarkState::Unknown;
    if (Db::open(kConnection, path, false, &error))
        state = use(Db::connection(kConnection), &error);
    Db::close(kConnection);
    if (unmasked)
        modGeneral::MaskDatabaseHeader(path);
    return state == Files::MarkState::Unknown ? unknown() : state;
}

Files::MarkState lookUp(const QString& path, const QString& mark, Files::Failure* why)
{
    return withDatabase(path, [&](const QSqlDatabase& db, Db::Error* error) {
        const QVariant tables = Db::scalar(
            db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {kTable}, error);
        if (!tables.isValid())
            return Files::MarkState::Unknown;
        if (tables.toInt() == 0)
            return Files::MarkState::NotCommitted;
        const QVariant found = Db::scalar(
            db, QStringLiteral("SELECT count(*) FROM ") + Db::quote(kTable) + QStringLiteral(" WHERE id = ?"), {mark}, error);
        if (!found.isValid())
            return Files::MarkState::Unknown;
        return found.toInt() > 0 ? Files::MarkState::Committed : Files::MarkState::NotCommitted;
    }, why);
}

void forget(const QString& path, const QString& mark)
{
    withDatabase(path, [&](const QSqlDatabase& db, Db::Error*) {
        remove(db, mark);
        return Files::MarkState::Unknown;
    });
}

// The file layer settles sets decided by records through these, at any start.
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
