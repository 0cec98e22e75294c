/*
 * Turns the rows a keyword run read into the cells of the query and batch-print lists, for each
 * kind of record. The *ColumnsRead functions name the record columns a run must read, the *Columns
 * functions give each list's captions and widths in twips, and the *ListRows functions look those
 * columns up by name once per run, then build one list row for each found record. Dates pass
 * through ListDate so the lists show yyyy-MM-dd, and a column the recordset lacks gives empty
 * cells rather than an error.
 */
#include "query/QueryRows.h"

namespace QueryRows {
namespace {

using KeywordQuery::Kind;

// Column positions by name, looked up once per run.
struct Columns {
    // Holds a reference to the run's recordset, so it must not outlive run.rows.
    const Db::Recordset& rs;
    int operator()(const char* name) const { return rs.columnIndex(QLatin1String(name)); }
};

// A negative position stands for a column the recordset lacks and gives an empty cell, so a row
// never reads outside its values.
QString cell(const QVector<QVariant>& row, int column)
{
    return column < 0 ? QString() : KeywordQuery::ValueText(row[column]);
}

// "left-right" in one allocation.
QString joined(const QString& left, const QString& right)
{
    QString text;
    text.reserve(left.size() + 1 + right.size());
    text += left;
    text += u'-';
    text += right;
    return text;
}

}  // namespace

// Stored dates that already begin with yyyy-MM-dd are cut to those ten characters without parsing.
// For example, a 19-character text with "-" at positions 4 and 7 and a blank at 10 gives its first
// ten characters.
QString ListDate(const QVariant& value)
{
    if (value.isNull())
        return {};
    const QString text = value.toString();
    // Stored dates start with yyyy-MM-dd: taken as they stand, without a full parse.
    auto digits = [&text](int from, int to) {
        for (int i = from; i < to; ++i)
            if (!text[i].isDigit())
                return false;
        return true;
    };
    // The check on position 10 keeps a text such as ten digit-and-dash characters followed by more
    // digits from being cut short; such a text goes on to the full parse.
    if (text.size() >= 10 && text[4] == u'-' && text[7] == u'-' && digits(0, 4) && digits(5, 7) && digits(8, 10) &&
        (text.size() == 10 || text[10] == u' ' || text[10] == u'T'))
        return text.left(10);
    // Any other shape goes to Db::parseDate; a valid result is written as yyyy-MM-dd, and an
    // invalid one leaves the stored text as it stands.
    const QDateTime d = Db::parseDate(text);
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : text;
}

// The caption order must match the cells QueryListRows builds: 8 for incoming and 9 for the other
// two kinds, each ending with the keyword match column.
QVector<ResultList::Column> QueryColumns(Kind kind, bool atLoad)
{
    const QString match = QStringLiteral("查询关键字在查询结果中首次出现位置");
    switch (kind) {
    case Kind::Incoming:
        return {{atLoad ? QStringLiteral("文件主题") : QStringLiteral("文件名称"), 3000},
                {QStringLiteral("收文编号"), 2000},
                {QStringLiteral("来文号(原编号)"), 2100},
                {QStringLiteral("收文日期"), 1200},
                {QStringLiteral("备注或提要"), 3000},
                {QStringLiteral("处理结果"), 2000},
                {QStringLiteral("存档分类"), 1300},
                {match, 3500}};
    case Kind::Outgoing:
        return {{QStringLiteral("文件名称"), 3000}, {QStringLiteral("发文编号"), 2000},
                {QStringLiteral("附件主题"), 2500}, {QStringLiteral("附件编号"), 2500},
                {QStringLiteral("发文日期"), 1200}, {QStringLiteral("备注或提要"), 3000},
                {QStringLiteral("处理结果"), 2000}, {QStringLiteral("存档分类"), 1300},
                {match, 3500}};
    // Drawing leaves the switch, so every path ends with a return.
    case Kind::Drawing:
        break;
    }
    return {{QStringLiteral("图纸名称"), 3000}, {QStringLiteral("图号"), 2000},
            {QStringLiteral("来图登记编号"), 1600}, {QStringLiteral("总套数"), 500},
            {QStringLiteral("来图日期"), 1200}, {QStringLiteral("图纸发放"), 3000},
            {QStringLiteral("作废回收"), 2000}, {QStringLiteral("工号-专业"), 1600},
            {match, 3500}};
}

// The three columns line up with PrintListRows' cells. atLoad changes only the incoming name
// caption.
QVector<ResultList::Column> PrintColumns(Kind kind, bool atLoad)
{
    switch (kind) {
    case Kind::Incoming:
        return {{QStringLiteral("收文编号"), 3000},
                {atLoad ? QStringLiteral("文件主题") : QStringLiteral("文件名称"), 4000},
                {QStringLiteral("收文日期"), 1200}};
    case Kind::Outgoing:
        return {{QStringLiteral("发文编号"), 2000}, {QStringLiteral("文件名称"), 4000}, {QStringLiteral("发文日期"), 1200}};
    case Kind::Drawing:
        break;
    }
    return {{QStringLiteral("图纸到达通知单编号"), 3000}, {QStringLiteral("图纸名称"), 4000}, {QStringLiteral("来图日期"), 1200}};
}

// These are the names QueryListRows looks up. Incoming reads no annex columns and outgoing no
// originalno, because each kind's rows use only their own.
QStringList QueryColumnsRead(Kind kind)
{
    switch (kind) {
    case Kind::Incoming:
        return {QStringLiteral("FileName"), QStringLiteral("inceptno"), QStringLiteral("originalno"), QStringLiteral("inceptdate"),
                QStringLiteral("brief"), QStringLiteral("dealresult"), QStringLiteral("filetype"), QStringLiteral("FileClass")};
    case Kind::Outgoing:
        return {QStringLiteral("FileName"), QStringLiteral("issueno"), QStringLiteral("annextopic"), QStringLiteral("annexno"),
                QStringLiteral("issuedate"), QStringLiteral("brief"), QStringLiteral("dealresult"), QStringLiteral("filetype"),
                QStringLiteral("FileClass")};
    case Kind::Drawing:
        break;
    }
    return {QStringLiteral("drawingname"), QStringLiteral("drawingno"), QStringLiteral("RequisitionNo"), QStringLiteral("InCopy"),
            QStringLiteral("indate"), QStringLiteral("inceptman"), QStringLiteral("cancellationinfo"),
            QStringLiteral("DrawingLocation"), QStringLiteral("Specialist")};
}

// Built from the kind's Source, so the number and date columns are the same names PrintListRows
// looks up.
QStringList PrintColumnsRead(Kind kind)
{
    const KeywordQuery::Source& source = KeywordQuery::SourceOf(kind);
    return {source.numberColumn, kind == Kind::Drawing ? QStringLiteral("drawingname") : QStringLiteral("FileName"),
            source.dateColumn};
}

// Each Found's row indexes run.rows, so the list keeps the order of run.found. The tooltip is the
// record's name.
QVector<ResultList::Row> QueryListRows(Kind kind, const KeywordQuery::Run& run)
{
    const Columns at{run.rows};
    QVector<ResultList::Row> rows;
    rows.reserve(run.found.size());
    if (kind == Kind::Drawing) {
        const int name = at("drawingname"), no = at("drawingno"), req = at("RequisitionNo"), copies = at("InCopy"),
                  date = at("indate"), men = at("inceptman"), cancel = at("cancellationinfo"),
                  location = at("DrawingLocation"), specialist = at("Specialist");
        for (const KeywordQuery::Found& f : run.found) {
            const QVector<QVariant>& r = run.rows.row(f.row);
            ResultList::Row row;
            row.tooltip = cell(r, name);
            // In the recipient cell "#" becomes two blanks. Location and specialist are joined as
            // "location-specialist", so two empty values show as "-".
            row.cells = {cell(r, name),
                         cell(r, no),
                         cell(r, req),
                         cell(r, copies),
                         date < 0 ? QString() : ListDate(r[date]),
                         cell(r, men).replace(u'#', QStringLiteral("  ")),
                         cell(r, cancel),
                         joined(cell(r, location), cell(r, specialist)),
                         f.matchText};
            rows.append(std::move(row));
        }
        return rows;
    }
    const bool incoming = kind == Kind::Incoming;
    // Columns the other kind lacks are looked up but never read: original only for incoming, topic
    // and annexNo only for outgoing.
    const int name = at("FileName"), no = at(incoming ? "inceptno" : "issueno"), original = at("originalno"),
              topic = at("annextopic"), annexNo = at("annexno"), date = at(incoming ? "inceptdate" : "issuedate"),
              brief = at("brief"), result = at("dealresult"), type = at("filetype"), cls = at("FileClass");
    for (const KeywordQuery::Found& f : run.found) {
        const QVector<QVariant>& r = run.rows.row(f.row);
        ResultList::Row row;
        row.tooltip = cell(r, name);
        row.cells.reserve(incoming ? 8 : 9);
        // The tooltip is reused as the first cell, so the name is converted once.
        row.cells << row.tooltip << cell(r, no);
        // Commas in outgoing annex texts are shown as blanks.
        if (incoming)
            row.cells << cell(r, original);
        else
            row.cells << cell(r, topic).replace(u',', u' ') << cell(r, annexNo).replace(u',', u' ');
        // The date goes to ListDate as a raw value, not through cell, so a missing date column
        // needs its own guard.
        row.cells << (date < 0 ? QString() : ListDate(r[date])) << cell(r, brief) << cell(r, result)
                  << joined(cell(r, type), cell(r, cls)) << f.matchText;
        rows.append(std::move(row));
    }
    return rows;
}

// Batch-print rows carry no tooltip and no match text. The number and date columns come from the
// kind's Source, and the three cells follow PrintColumns.
QVector<ResultList::Row> PrintListRows(Kind kind, const KeywordQuery::Run& run)
{
    const Columns at{run.rows};
    const KeywordQuery::Source& source = KeywordQuery::SourceOf(kind);
    const int no = run.rows.columnIndex(source.numberColumn);
    const int name = at(kind == Kind::Drawing ? "drawingname" : "FileName");
    const int date = run.rows.columnIndex(source.dateColumn);
    QVector<ResultList::Row> rows;
    rows.reserve(run.found.size());
    for (const KeywordQuery::Found& f : run.found) {
        const QVector<QVariant>& r = run.rows.row(f.row);
        ResultList::Row row;
        row.cells = {cell(r, no), cell(r, name), date < 0 ? QString() : ListDate(r[date])};
        rows.append(std::move(row));
    }
    return rows;
}

}  // namespace QueryRows
