#pragma once
// Column names that print templates store, checked against the real columns of a label table
// before they reach SQL. A stored name matches a column without regard to case and with or
// without one pair of enclosing square brackets ("[local-preview]" names local-preview); the
// statement then uses the column's real name, quoted as an identifier. Any other name is refused.
#include "platform/Database.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace LabelColumns {

// The entries of a comma list of stored names, trimmed, empty entries skipped.
QStringList entries(const QString& list);

// The real column that a stored name stands for, or none.
std::optional<QString> realColumn(const QStringList& tableColumns, const QString& storedName);

// Resolves every stored name; false with the first name that matches no column in *bad.
bool resolve(const QStringList& tableColumns, const QStringList& storedNames, QStringList* realNames,
             QString* bad = nullptr);

// The first row of table, reduced to the given real columns (each quoted); an empty recordset
// when the table has no row. None when the query fails.
std::optional<Db::Recordset> firstRow(const QSqlDatabase& db, const QString& table, const QStringList& realNames,
                                      Db::Error* error = nullptr);

// The record a print fills in, read from a label table.
struct LabelRecord {
    enum class Outcome {
        Read,        // columns and row hold the record
        BadColumn,   // a stored name is no column of the table (badColumnText)
        Unreadable,  // the table could not be read: error says why
    };
    Outcome outcome = Outcome::Unreadable;
    QStringList columns;  // the real columns of the stored names, in their order
    Db::Recordset row;    // the table's first row of those columns; no row when the table is empty
    Db::Error error;      // for modGeneral::TellDatabaseFailure / DatabaseActionFailureText
};
// Reads the first row of table, reduced to storedNames; every name of checked must be a column
// too, though it is not read. A missing table has no columns. A schema or a row that could not
// be read (another program's lock, a failing disk) is Unreadable with its cause, never taken for
// a stored name that matches no column.
LabelRecord readRecord(const QSqlDatabase& db, const QString& table, const QStringList& storedNames,
                       const QStringList& checked = {});

// The columns of table that a template may name, in their order: all but the class positions,
// which the program keeps and never prints. False when the schema could not be read, error then
// saying why (for modGeneral::TellDatabaseFailure); a missing table has none.
bool choosableColumns(const QSqlDatabase& db, const QString& table, QStringList* columns, Db::Error* error);
// What a chooser that could not read them says after the cause.
inline const QString kColumnsNotListed = QStringLiteral("可选字段未列出");

// What a print shows for a value read from a column of a label table. A value of several rows
// prints its rows as the register window lists them, on one line joined by "、", so it stays
// within its field (a list of lines would run over the fields laid out below): the files linked
// in the Attachments column by their names; an outgoing record's main and copy recipients and
// their counts (comma lists that the transfer sheet pairs by position) and its annex topics,
// numbers and pages (three rows, each stored as one comma column); a drawing's issue rows (unit,
// copies, sheets, date, receiver, drawing numbers, each stored as one "#"-joined column). Rows
// print trimmed and keep their places, so an empty row before a filled one prints as nothing
// between two "、"; empty rows at the end are no rows. Any other value: a date at midnight as the
// date alone, and a "," starts a new line.
QString printedText(const QString& table, const QString& realColumn, const QVariant& value);

// The message for a stored name that is no column of the label table, and its title.
QString badColumnText();
QString badColumnTitle();

}  // namespace LabelColumns
