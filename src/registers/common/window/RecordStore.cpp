/*
 * Writes record rows through the Db helpers. One private insert builds the INSERT with quoted
 * column names and one bound placeholder per field in Row order, then optionally reads the new
 * rowid. replaceKeyedRow runs the key check, the DELETE and the insert in one Db::Transaction and
 * commits only when all succeed; replaceRow is that call with no keys. copyToLabelTable empties
 * the label table and inserts in one transaction the same way.
 */
#include "registers/common/window/RecordStore.h"

#include <QStringList>

namespace RecordStore {
namespace {

// A row of name and number gives INSERT INTO t (name,number) VALUES (?,?), with names passed
// through Db::quote and values bound in order.
bool insert(const QSqlDatabase& db, const QString& table, const Row& row, qint64* rowid, Db::Error* error)
{
    QStringList columns;
    QStringList marks;
    QVariantList values;
    for (const Field& f : row) {
        columns << Db::quote(f.column);
        marks << QStringLiteral("?");
        values << f.value;
    }
    const QString sql = QStringLiteral("INSERT INTO ") + Db::quote(table) + QStringLiteral(" (") + columns.join(u',') +
                        QStringLiteral(") VALUES (") + marks.join(u',') + u')';
    if (!Db::exec(db, sql, values, nullptr, error))
        return false;
    if (rowid)
        *rowid = Db::scalar(db, QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
    return true;
}

void failTransaction(Db::Error* error)
{
    // Fills a generic error only when none is set, so the failing call's own error is kept.
    if (error && !error->isSet()) {
        error->number = -1;
        error->description = QStringLiteral("无法开始数据库事务");
    }
}

}  // namespace

bool insertRow(const QSqlDatabase& db, const QString& table, const Row& row, qint64* rowid, Db::Error* error)
{
    return insert(db, table, row, rowid, error);
}

bool replaceRow(const QSqlDatabase& db, const QString& table, qint64 oldRowid, const Row& row, qint64* newRowid,
                Db::Error* error)
{
    // With no keys the check is skipped, so the outcome is Done or Failed, never RowChanged.
    return replaceKeyedRow(db, table, oldRowid, {}, row, newRowid, error) == Replaced::Done;
}

Replaced replaceKeyedRow(const QSqlDatabase& db, const QString& table, qint64 oldRowid, const Row& keys,
                         const Row& row, qint64* newRowid, Db::Error* error)
{
    Db::Transaction t(db);
    if (!t.ok()) {
        failTransaction(error);
        return Replaced::Failed;
    }
    if (!keys.isEmpty()) {
        QStringList columns;
        for (const Field& k : keys)
            columns << Db::quote(k.column);
        // All key columns are read in one SELECT and compared in the order of keys.
        const auto stored = Db::query(db, QStringLiteral("SELECT ") + columns.join(u',') + QStringLiteral(" FROM ") +
                                              Db::quote(table) + QStringLiteral(" WHERE rowid = ?"),
                                      {oldRowid}, error);
        if (!stored)
            return Replaced::Failed;
        // The row is gone: nothing is deleted and the caller learns the row changed.
        if (stored->isEmpty())
            return Replaced::RowChanged;
        // Compared as trimmed strings: " A " matches "A", but case still counts.
        for (int c = 0; c < keys.size(); ++c)
            if (stored->value(0, c).toString().trimmed() != keys[c].value.toString().trimmed())
                return Replaced::RowChanged;
    }
    // Deleting first keeps the old and new rows from ever both being committed; the new row's id
    // comes back through newRowid.
    if (!Db::exec(db, QStringLiteral("DELETE FROM ") + Db::quote(table) + QStringLiteral(" WHERE rowid = ?"),
                  {oldRowid}, nullptr, error))
        return Replaced::Failed;
    if (!insert(db, table, row, newRowid, error))
        return Replaced::Failed;
    if (!t.commit(error)) {
        failTransaction(error);
        return Replaced::Failed;
    }
    return Replaced::Done;
}

bool copyToLabelTable(const QSqlDatabase& db, const QString& labelTable, const Row& row, Db::Error* error)
{
    Db::Transaction t(db);
    if (!t.ok()) {
        failTransaction(error);
        return false;
    }
    // Every row goes, so after commit the label table holds just this one record.
    if (!Db::exec(db, QStringLiteral("DELETE FROM ") + Db::quote(labelTable), {}, nullptr, error))
        return false;
    if (!insert(db, labelTable, row, nullptr, error))
        return false;
    if (!t.commit(error)) {
        failTransaction(error);
        return false;
    }
    return true;
}

QVariant valueOf(const Row& row, const QString& column)
{
    // Case-insensitive, first match wins when a column appears twice; a missing column gives an
    // invalid QVariant, whose toString() is empty.
    for (const Field& f : row)
        if (f.column.compare(column, Qt::CaseInsensitive) == 0)
            return f.value;
    return {};
}

}  // namespace RecordStore
