/*
 * Turns a comma-separated field list into real column names of a label table, then builds a SELECT
 * from them. entries() splits and trims the list. resolve() matches each entry against the table's
 * real column names, ignoring case and enclosing brackets. selectStatement() quotes only the names
 * that resolve() returned, so the raw entry text never reaches the SQL.
 */
#include "printing/word/WordLabelColumns.h"

#include "platform/Database.h"
#include "printing/word/WordBookmarks.h"

namespace WordLabelColumns {

QStringList entries(const QString& fieldList)
{
    QStringList result;
    for (const QString& e : fieldList.split(u','))
        if (!e.trimmed().isEmpty())
            result << e.trimmed();
    return result;
}

bool resolve(const QSqlDatabase& db, const QString& table, const QStringList& entries, QStringList* columns,
             QString* badEntry)
{
    columns->clear();
    // A table that does not exist gives no columns, so the first entry fails. An empty entry list
    // resolves to true with no columns.
    const QStringList real = Db::tableExists(db, table) ? Db::columnNames(db, table) : QStringList();
    for (const QString& entry : entries) {
        const QString wanted = WordBookmarks::unbracketed(entry);
        QString match;
        // The first case-insensitive match wins; "[Title]" becomes "Title", which matches a column
        // named "title".
        for (const QString& c : real)
            if (c.compare(wanted, Qt::CaseInsensitive) == 0) {
                match = c;
                break;
            }
        if (match.isEmpty()) {
            if (badEntry)
                *badEntry = entry;
            // On failure the output is emptied, so a caller never gets a partial list.
            columns->clear();
            return false;
        }
        columns->append(match);
    }
    return true;
}

QString selectStatement(const QString& table, const QStringList& columns)
{
    QStringList quoted;
    for (const QString& c : columns)
        quoted << Db::quote(c);
    // For columns {a, b} and table t, this gives "select " + quoted a + ", " + quoted b + " from "
    // + quoted t.
    return QStringLiteral("select ") + quoted.join(QStringLiteral(", ")) + QStringLiteral(" from ") + Db::quote(table);
}

}  // namespace WordLabelColumns
