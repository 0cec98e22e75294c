#include "registers/common/window/RecordStore.h"

#include <QStringList>

namespace RecordStore {
namespace {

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
    Db::Transaction t(db);
    if (!t.ok()) {
        failTransaction(error);
        return false;
    }
    if (!Db::exec(db, QStringLiteral("DELETE FROM ") + Db::quote(table) + QStringLiteral(" WHERE rowid = ?"),
                  {oldRowid}, nullptr, error))
        return false;
    if (!insert(db, table, row, newRowid, error))
        return false;
    if (!t.commit()) {
        failTransaction(error);
        return false;
    }
    return true;
}

bool copyToLabelTable(const QSqlDatabase& db, const QString& labelTable, const Row& row, Db::Error* error)
{
    Db::Transaction t(db);
    if (!t.ok()) {
        failTransaction(error);
        return false;
    }
    if (!Db::exec(db, QStringLiteral("DELETE FROM ") + Db::quote(labelTable), {}, nullptr, error))
        return false;
    if (!insert(db, labelTable, row, nullptr, error))
        return false;
    if (!t.commit()) {
        failTransaction(error);
        return false;
    }
    return true;
}

QVariant valueOf(const Row& row, const QString& column)
{
    for (const Field& f : row)
        if (f.column.compare(column, Qt::CaseInsensitive) == 0)
            return f.value;
    return {};
}

}  // namespace RecordStore
