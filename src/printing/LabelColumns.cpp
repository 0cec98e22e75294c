/*
 * Maps the column names stored in print templates onto the real columns of a label table, and
 * reads and formats the values a print fills in. readRecord reads the table's column list, checks
 * every name of checked, then resolves the stored names, and only then issues a single quoted
 * SELECT for the first row. Unresolvable names give BadColumn, while schema or query failures keep
 * the default Unreadable outcome with the error filled in. printedText then turns each value into
 * its printed text: multi-row columns are joined on one line, and plain values get date and comma
 * handling.
 */
#include "printing/LabelColumns.h"

#include "registers/common/LinkedFiles.h"
#include "registers/common/RegisterInfo.h"
#include "registers/common/DrawingIssueRows.h"
#include "registers/common/IssueLists.h"

#include <QRegularExpression>

#include <initializer_list>

namespace LabelColumns {

QStringList entries(const QString& list)
{
    QStringList result;
    // For example, "a, ,b," yields "a" and "b".
    for (const QString& e : list.split(u','))
        if (!e.trimmed().isEmpty())
            result << e.trimmed();
    return result;
}

std::optional<QString> realColumn(const QStringList& tableColumns, const QString& storedName)
{
    QString name = storedName.trimmed();
    // The size check keeps a lone bracket from being stripped; "[]" strips to nothing and is
    // refused just below.
    if (name.size() >= 2 && name.startsWith(u'[') && name.endsWith(u']'))
        name = name.mid(1, name.size() - 2);
    if (name.isEmpty())
        return std::nullopt;
    for (const QString& c : tableColumns)
        if (c.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return std::nullopt;
}

bool resolve(const QStringList& tableColumns, const QStringList& storedNames, QStringList* realNames, QString* bad)
{
    // Results collect in stored order, duplicates kept, and reach realNames only when every name
    // resolves.
    QStringList out;
    for (const QString& n : storedNames) {
        const std::optional<QString> real = realColumn(tableColumns, n);
        if (!real) {
            if (bad)
                *bad = n;
            return false;
        }
        out << *real;
    }
    if (realNames)
        *realNames = out;
    return true;
}

std::optional<Db::Recordset> firstRow(const QSqlDatabase& db, const QString& table, const QStringList& realNames,
                                      Db::Error* error)
{
    // With no names there is nothing to select, so an empty recordset is returned without any
    // query.
    if (realNames.isEmpty())
        return Db::Recordset();
    QStringList quoted;
    for (const QString& n : realNames)
        quoted << Db::quote(n);
    // Every identifier passes through Db::quote, and the statement has no bound parameters. LIMIT
    // 1 reads only the first row.
    return Db::query(db,
                     QStringLiteral("SELECT ") + quoted.join(u',') + QStringLiteral(" FROM ") + Db::quote(table) +
                         QStringLiteral(" LIMIT 1"),
                     {}, error);
}

LabelRecord readRecord(const QSqlDatabase& db, const QString& table, const QStringList& storedNames,
                       const QStringList& checked)
{
    LabelRecord record;
    const QStringList tableColumns = Db::columnNames(db, table, &record.error);
    // A schema that could not be read returns with outcome still Unreadable and the error set.
    if (record.error.isSet())
        return record;
    // The checked names are only validated (no output list). Because of short-circuiting, the
    // stored names are resolved only after every checked name is found.
    if (!resolve(tableColumns, checked, nullptr) || !resolve(tableColumns, storedNames, &record.columns)) {
        record.outcome = LabelRecord::Outcome::BadColumn;
        return record;
    }
    std::optional<Db::Recordset> row = firstRow(db, table, record.columns, &record.error);
    // A failed row query leaves the outcome Unreadable, with the error filled in by firstRow.
    if (!row)
        return record;
    record.row = std::move(*row);
    record.outcome = LabelRecord::Outcome::Read;
    return record;
}

bool choosableColumns(const QSqlDatabase& db, const QString& table, QStringList* columns, Db::Error* error)
{
    // The list is cleared first, so it is empty on failure.
    columns->clear();
    const QStringList all = Db::columnNames(db, table, error);
    if (error->isSet())
        return false;
    for (const QString& c : all) {
        const QString lower = c.toLower();
        // The two class-position columns are dropped whatever their case, as are empty names.
        if (!c.isEmpty() && lower != QLatin1String("firsttypeindex") && lower != QLatin1String("secondtypeindex"))
            *columns << c;
    }
    return true;
}

namespace {

bool isOneOf(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The rows of a multi-row value as they print, or none when the column holds a single value.
std::optional<QStringList> printedRows(const QString& table, const QString& column, const QString& stored)
{
    // Attachments is split into its linked files whatever the table.
    if (isOneOf(column, {"Attachments"})) {
        QStringList names;
        for (const modGeneral::LinkItem& item : modGeneral::ListedLinks(stored))
            names << item.name;
        return names;
    }
    const auto isTable = [&table](const modGeneral::RegisterInfo& info) {
        // The register's label table is compared without regard to case.
        return table.compare(info.labelTable, Qt::CaseInsensitive) == 0;
    };
    if (isTable(modGeneral::OutgoingRegister()) && isOneOf(column, {"AnnexTopic", "AnnexNo", "AnnexPages"}))
        return IssueLists::AnnexRowsOf(stored);
    if (isTable(modGeneral::OutgoingRegister()) && isOneOf(column, {"inceptunit", "share", "Copyto", "copyshare"}))
        return IssueLists::UnitItems(stored);
    if (isTable(modGeneral::DrawingRegister()) &&
        isOneOf(column, {"inceptunit", "inceptcopy", "inceptpages", "inceptdate", "inceptman", "inceptbrief"}))
        return stored.isEmpty() ? QStringList() : stored.split(DrawingIssueRows::Separator);
    return std::nullopt;
}

}  // namespace

QString printedText(const QString& table, const QString& realColumn, const QVariant& value)
{
    // A null value prints as empty text.
    const QString stored = value.isNull() ? QString() : value.toString();
    if (const std::optional<QStringList> rows = printedRows(table, realColumn, stored)) {
        QStringList printed;
        for (const QString& row : *rows)
            printed << row.trimmed();
        // Trailing empty rows are dropped, but inner ones keep their places: rows "A", " ", "B",
        // "", "" print as "A、、B".
        while (!printed.isEmpty() && printed.last().isEmpty())
            printed.removeLast();
        return printed.join(u'、');
    }
    // The pattern is compiled once; only a yyyy-MM-dd value at exactly 00:00:00 loses its time,
    // and any other time keeps the whole text.
    static const QRegularExpression midnight(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}) 00:00:00$"));
    const QRegularExpressionMatch m = midnight.match(stored);
    QString text = m.hasMatch() ? m.captured(1) : stored;
    return text.replace(u',', u'\n');
}

QString badColumnText()
{
    return QStringLiteral("在读取打印配置文件的数据字段时出现未预期错误，无法将     \r\n"
                          "当前记录内容打印到模板。建议重新定义打印模板。");
}

QString badColumnTitle()
{
    return QStringLiteral("出错了");
}

}  // namespace LabelColumns
