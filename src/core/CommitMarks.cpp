#include "core/CommitMarks.h"

#include "core/modGeneral.h"
#include "platform/Database.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <QFileInfo>
#include <QVariant>

namespace CommitMarks {
namespace {

const QString kTable = QStringLiteral("lk_commit_mark");
const QString kConnection = QStringLiteral("lk-commit-marks");

// Runs use on a connection of its own to the database at path (any user's, settled at another
// user's start): a header masked at its last exit is unmasked for the look and masked again.
// The connection may write: a transaction that a killed copy left in the file's own journal is
// rolled back when it is read.
template <typename Use>
Files::MarkState withDatabase(const QString& path, Use use)
{
    if (!QFileInfo(path).isFile())
        return Files::MarkState::Unknown;
    const bool masked = modGeneral::IsMaskedDatabaseFile(path);
    if (masked && !modGeneral::UnmaskDatabaseHeader(path))
        return Files::MarkState::Unknown;
    Files::MarkState state = Files::MarkState::Unknown;
    if (Db::open(kConnection, path, false))
        state = use(Db::connection(kConnection));
    Db::close(kConnection);
    if (masked)
        modGeneral::MaskDatabaseHeader(path);
    return state;
}

Files::MarkState lookUp(const QString& path, const QString& mark)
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
    });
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
