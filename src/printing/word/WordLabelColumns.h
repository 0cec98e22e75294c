#pragma once
// The columns of a label table that a field list names. A field list is outside input: each entry
// is matched against the table's real column names without regard to case or enclosing square
// brackets, and only the real names, quoted, reach the statement.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace WordLabelColumns {

// The entries of a comma list, trimmed, empty entries skipped.
QStringList entries(const QString& fieldList);

// The real column name of each entry, in entry order. False (with the first entry that names no
// column in *badEntry) when an entry names no column of table or the table does not exist.
bool resolve(const QSqlDatabase& db, const QString& table, const QStringList& entries, QStringList* columns,
             QString* badEntry = nullptr);

// "select <quoted columns> from <quoted table>" for columns that resolve() gave.
QString selectStatement(const QString& table, const QStringList& columns);

}  // namespace WordLabelColumns
