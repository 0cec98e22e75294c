#pragma once
// Row writes of the register windows: a record row into its record table, the replacement of
// one stored row (by its rowid, in one transaction), and the copy of a record into its label
// table (emptied first, in the same transaction). Table and column names come from the code,
// never from input; every value is bound.
#include "platform/Database.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace RecordStore {

struct Field {
    QString column;
    QVariant value;
};
using Row = QList<Field>;

// Inserts row into table; rowid receives the new row's id.
bool insertRow(const QSqlDatabase& db, const QString& table, const Row& row, qint64* rowid = nullptr,
               Db::Error* error = nullptr);
// Replaces the row with id oldRowid by row: the old one out and the new one in, or nothing
// changed. newRowid receives the new row's id.
bool replaceRow(const QSqlDatabase& db, const QString& table, qint64 oldRowid, const Row& row,
                qint64* newRowid = nullptr, Db::Error* error = nullptr);

// The replacement of a row that was read earlier: inside the transaction the row oldRowid must
// still hold keys (each stored value compared trimmed), or nothing is changed.
enum class Replaced { Done, RowChanged, Failed };
Replaced replaceKeyedRow(const QSqlDatabase& db, const QString& table, qint64 oldRowid, const Row& keys,
                         const Row& row, qint64* newRowid = nullptr, Db::Error* error = nullptr);
// Empties labelTable and puts row in, in one transaction.
bool copyToLabelTable(const QSqlDatabase& db, const QString& labelTable, const Row& row, Db::Error* error = nullptr);

// The value of column in row, or an invalid QVariant.
QVariant valueOf(const Row& row, const QString& column);

}  // namespace RecordStore
