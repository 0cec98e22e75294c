/*
 * Turns a keyword line typed in a register's query box into a parameterised SQLite SELECT and runs
 * it. ParseLine normalises the line, splits it on commas into keywords and %-marked date parts,
 * and derives a date range from the dates. BuildSelect chooses the columns read, adds one lk_first
 * column per keyword, and joins the year, range and lk_contains conditions into a balanced AND
 * tree. ExecuteInParts installs the text functions, reads the table's column names, then gives
 * each part of the rows to the callback, together with each row's matched values joined as
 * "(a)-(b)". The dialect decides which parts count as dates, whether the range end gains a day,
 * and where the searched columns stop.
 */
#include "query/KeywordQuery.h"

#include "core/modGeneral.h"

#include <QRegularExpression>
#include <QVarLengthArray>

#include <limits>

namespace KeywordQuery {
namespace {

bool isTypeIndexColumn(const QString& name)
{
    return name.compare(QLatin1String("firsttypeindex"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("secondtypeindex"), Qt::CaseInsensitive) == 0;
}

// A range's bounds as the texts they are compared with. Rows carry their date as
// "yyyy-MM-dd HH:mm:ss", or as "yyyy-MM-dd" alone when they came from an old table; the first day's
// bound is the bare date, which sorts before both forms of that day, so a day stored either way
// is inside. The last bound stays at that day's midnight, which both forms of the day reach too.
QString lowerBoundText(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

QString upperBoundText(const QDate& day)
{
    return Db::dateText(day.startOfDay());
}

// The conditions joined by AND as a balanced tree: SQLite refuses expressions nested more than a
// thousand deep, which a flat chain of as many keywords would be.
QString allOf(const QStringList& conditions, qsizetype from, qsizetype count)
{
    // Only reached with count of at least 1, because BuildSelect calls it only for a non-empty
    // list. Five conditions split into 2 and 3, then into 1+1 and 1+2, so the nesting grows with
    // log2 of the count, not with the count.
    if (count == 1)
        return conditions[from];
    const qsizetype half = count / 2;
    return u'(' + allOf(conditions, from, half) + QStringLiteral(" AND ") + allOf(conditions, from + half, count - half) +
           u')';
}

}  // namespace

const Source& SourceOf(Kind kind)
{
    static const Source incoming{QStringLiteral("infile"), QStringLiteral("inceptdate"), QStringLiteral("inceptno"),
                                 QStringLiteral("labelofinfile"), QStringLiteral("frmInfile")};
    static const Source outgoing{QStringLiteral("outfile"), QStringLiteral("issuedate"), QStringLiteral("issueno"),
                                 QStringLiteral("labelofoutfile"), QStringLiteral("frmOutfile")};
    static const Source drawing{QStringLiteral("drawing"), QStringLiteral("indate"), QStringLiteral("RequisitionNo"),
                                QStringLiteral("labelofdrawing"), QStringLiteral("frmDrawing")};
    // Each kind maps to one fixed Source built on first use. A value outside the three enumerators
    // falls through to drawing.
    switch (kind) {
    case Kind::Incoming:
        return incoming;
    case Kind::Outgoing:
        return outgoing;
    case Kind::Drawing:
        break;
    }
    return drawing;
}

namespace {

// A year alone ("2004"): four digits, blanks around allowed.
std::optional<int> yearAlone(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(R"(^\s*(\d{4})\s*$)"));
    const QRegularExpressionMatch m = form.match(text);
    // Four digits are required, but a value below 100 is refused, so "0099" fails while "0100"
    // passes.
    if (!m.hasMatch() || m.captured(1).toInt() < 100)
        return std::nullopt;
    return m.captured(1).toInt();
}

}  // namespace

std::optional<QDate> ParseDateText(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*(\d{1,4})([-/])(\d{1,2})(?:\2(\d{1,2}))?(?:\s+\d{1,2}:\d{1,2}(?::\d{1,2})?)?\s*$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int year = m.captured(1).toInt();
    // Two-digit years as the desktop read them: 00-29 this century, 30-99 the last.
    if (m.captured(1).size() <= 2)
        year += year < 30 ? 2000 : 1900;
    // A month without a day, such as "2004-3", stands for its first day.
    const int day = m.captured(4).isEmpty() ? 1 : m.captured(4).toInt();
    const QDate date(year, m.captured(3).toInt(), day);
    // An impossible month or day, such as 13 or 31 February, makes QDate invalid. The year check
    // refuses four-digit forms below 100.
    if (!date.isValid() || year < 100)
        return std::nullopt;
    return date;
}

std::optional<QDate> ParseDatePartText(const QString& text)
{
    // Tried first because ParseDateText needs a separator and would refuse a bare "2004". That
    // year becomes 1 January.
    if (const std::optional<int> year = yearAlone(text))
        return QDate(*year, 1, 1);
    return ParseDateText(text);
}

KeywordPart ParseKeywordPart(const QString& part)
{
    // A %-part that is not a date keeps its % and its case and is not a date part. Every other
    // part is searched in lower case.
    if (part.startsWith(u'%')) {
        const QString t = part.mid(1);
        if (ParseDatePartText(t))
            return {true, t};
        return {false, part};
    }
    return {false, part.toLower()};
}

QString NormaliseLine(const QString& line)
{
    QString s = line.trimmed();
    // Full-width dash, comma and percent become their ASCII forms, so a line typed in a Chinese
    // input mode splits and parses the same way.
    s.replace(QStringLiteral("—"), QStringLiteral("-"));
    s.replace(QStringLiteral("，"), QStringLiteral(","));
    s.replace(QStringLiteral("％"), QStringLiteral("%"));
    return s;
}

QDate ZeroDate()
{
    return QDate(1899, 12, 30);
}

ParsedLine ParseLine(const QString& line, Dialect dialect)
{
    ParsedLine parsed;
    const QString s = NormaliseLine(line);
    // Every % counts, even inside a keyword, so three of them refuse the line before any
    // splitting.
    if (s.count(u'%') >= 3) {
        parsed.refused = true;
        parsed.refusalText = RefusalText();
        return parsed;
    }
    const QStringList parts = s.isEmpty() ? QStringList() : s.split(u',');
    int dateParts = 0;
    QDate first = ZeroDate();
    QDate second = ZeroDate();
    QString firstText;
    for (const QString& part : parts) {
        // In BatchPrint, "abc%2004" counts as a date part. In the other dialect only parts that
        // begin with % do.
        const bool datePart = dialect == Dialect::BatchPrint ? part.contains(u'%') : part.startsWith(u'%');
        if (!datePart) {
            parsed.keywords << part;
            continue;
        }
        ++dateParts;
        const KeywordPart k = ParseKeywordPart(part);
        if (!k.IsDatePart)
            continue;  // neither a date nor a keyword
        const QDate day = *ParseDatePartText(k.PartText);
        if (first == ZeroDate()) {
            first = day;
            firstText = k.PartText;
        } else {
            second = day;
        }
    }
    // min and max make the typed order irrelevant. "%2004-3-5,%2004-3-1" gives March 1 to March 5,
    // and in BatchPrint the end becomes March 6.
    if (dateParts == 2) {
        parsed.rangeInForce = true;
        parsed.rangeStart = std::min(first, second);
        parsed.rangeEnd = std::max(first, second);
        if (dialect == Dialect::BatchPrint)
            parsed.rangeEnd = parsed.rangeEnd.addDays(1);
    } else if (dateParts == 1) {
        parsed.rangeInForce = true;
        parsed.rangeStart = first;
        if (yearAlone(firstText))
            parsed.rangeEnd = first.addYears(1);
        else
            parsed.rangeEnd = firstText.count(u'-') < 2 ? first.addMonths(1) : first.addDays(1);
    }
    if (parsed.keywords.size() == 1 && parsed.keywords.first().isEmpty())
        parsed.keywords.clear();
    // The range is still filled in, but a refused line is never queried.
    if (parsed.keywords.size() > MaxKeywords) {
        parsed.refused = true;
        parsed.refusalText = TooManyKeywordsText();
    }
    return parsed;
}

QVector<int> SearchedColumns(const QStringList& columns, Dialect dialect)
{
    QVector<int> searched;
    for (int i = 0; i < columns.size(); ++i) {
        // In BatchPrint the first type-index column ends the search, so the columns after it are
        // not searched either. Otherwise only the type-index columns themselves are skipped.
        if (isTypeIndexColumn(columns[i])) {
            if (dialect == Dialect::BatchPrint)
                break;
            continue;
        }
        searched << i;
    }
    return searched;
}

Select BuildSelect(Kind kind, const QStringList& columns, const ParsedLine& parsed, bool currentYearOnly,
                   const QString& currentYear, Dialect dialect, const QStringList& wanted)
{
    const Source& source = SourceOf(kind);
    Select select;
    QStringList read;
    // Names are matched case-insensitively and read in the order of wanted, quoted as the table
    // spells them. If none match, every column is read.
    for (const QString& w : wanted)
        for (const QString& c : columns)
            if (c.compare(w, Qt::CaseInsensitive) == 0)
                read << Db::quote(c);
    if (read.isEmpty())
        read << QStringLiteral("*");
    QStringList searched;
    for (int i : SearchedColumns(columns, dialect))
        searched << Db::quote(columns[i]);
    // With no searched column, the functions get NULL in place of the values.
    const QString values = searched.isEmpty() ? QStringLiteral("NULL") : searched.join(QStringLiteral(", "));
    // The select list's keywords come first: parameters bind in the order they stand.
    for (int i = 0; i < parsed.keywords.size(); ++i) {
        // These come last in the select list, so take finds them as the last n columns.
        read << QStringLiteral("lk_first(?, ") + values + QStringLiteral(") AS lk_match") + QString::number(i);
        // The bound text is the keyword lowercased by ParseKeywordPart, the same text lk_contains
        // gets below.
        select.params << ParseKeywordPart(parsed.keywords[i]).PartText;
    }
    QStringList conditions;
    if (currentYearOnly) {
        conditions << QStringLiteral("localyear = ?");
        select.params << currentYear;
    }
    if (parsed.rangeInForce) {
        // BETWEEN is inclusive at both bounds, compared as text.
        conditions << Db::quote(source.dateColumn) + QStringLiteral(" BETWEEN ? AND ?");
        select.params << lowerBoundText(parsed.rangeStart) << upperBoundText(parsed.rangeEnd);
    }
    // Every keyword must be found somewhere in the searched columns, since the conditions are
    // joined by AND.
    for (const QString& keyword : parsed.keywords) {
        conditions << QStringLiteral("lk_contains(?, ") + values + u')';
        select.params << ParseKeywordPart(keyword).PartText;
    }
    select.sql = QStringLiteral("SELECT ") + read.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + Db::quote(source.table);
    if (!conditions.isEmpty())
        select.sql += QStringLiteral(" WHERE ") + allOf(conditions, 0, conditions.size());
    return select;
}

QString ValueText(const QVariant& value)
{
    // A NULL match gives an empty text, which shows as "()".
    return value.isNull() ? QString() : value.toString();
}

QString RefusalText()
{
    return QStringLiteral("非法关键字：最多仅可指定两个日期型关键字！  ");
}

QString TooManyKeywordsText()
{
    return QStringLiteral("关键字过多：一次查询最多可指定 %1 个关键字，请减少关键字后再查询。").arg(MaxKeywords);
}

QString NotFoundText()
{
    return QStringLiteral("未找到匹配记录。\r确定已选择正确的查询范围并输入关键字。      \r\n"
                          "如果包含日期关键字，请确定已在日期前使用了转义字符 % 。  ");
}

Run Execute(Kind kind, const QString& line, Dialect dialect, bool currentYearOnly, const QString& currentYear,
            const QStringList& wanted)
{
    // Runs on the shared connection from modGeneral::DbConnection.
    return Execute(modGeneral::DbConnection(), kind, line, dialect, currentYearOnly, currentYear, wanted);
}

Run Execute(const QSqlDatabase& db, Kind kind, const QString& line, Dialect dialect, bool currentYearOnly,
            const QString& currentYear, const QStringList& wanted)
{
    // One part holding every row.
    constexpr int all = std::numeric_limits<int>::max();
    // The callback does nothing. The run returned holds the single part as its rows.
    return ExecuteInParts(db, kind, line, dialect, currentYearOnly, currentYear, wanted, all, all, all,
                          [](const Run&) {});
}

Run ExecuteInParts(const QSqlDatabase& db, Kind kind, const QString& line, Dialect dialect, bool currentYearOnly,
                   const QString& currentYear, const QStringList& wanted, int firstRows, int partRows,
                   int largestPartRows, const std::function<void(const Run&)>& part)
{
    Run run;
    const ParsedLine parsed = ParseLine(line, dialect);
    if (parsed.refused) {
        // A refused line leaves failed false and the rows empty. The caller shows the refusal
        // text.
        run.refused = true;
        return run;
    }
    // The lk_ functions must exist before the select that uses them is run.
    if (!Db::installTextFunctions(db, &run.error)) {
        run.failed = true;
        return run;
    }
    // Columns that could not be read end the run: neither taken for a table without them, nor
    // followed by the query, which would wait for another program's lock a second time.
    const QStringList columns = Db::columnNames(db, SourceOf(kind).table, &run.error);
    if (run.error.isSet()) {
        run.failed = true;
        return run;
    }
    const Select select = BuildSelect(kind, columns, parsed, currentYearOnly, currentYear, dialect, wanted);
    const int n = static_cast<int>(parsed.keywords.size());
    // What was found in a part: for each keyword its matching value, from the last columns.
    const auto take = [&](Db::Recordset rows) {
        run.rows = std::move(rows);
        run.found.clear();
        run.found.reserve(run.rows.recordCount());
        // With 6 columns read and 2 keywords, the matches sit at indexes 4 and 5.
        const int first = static_cast<int>(run.rows.columns().size()) - n;
        QVarLengthArray<QString, 4> values(n);
        for (int r = 0; r < run.rows.recordCount(); ++r) {
            const QVector<QVariant>& row = run.rows.row(r);
            // The values first (shared, not copied), so the text is made in one allocation.
            qsizetype size = 3 * n - 1;
            for (int i = 0; i < n; ++i) {
                values[i] = ValueText(row[first + i]);
                size += values[i].size();
            }
            QString text;
            if (n > 0)
                text.reserve(size);
            for (int i = 0; i < n; ++i) {
                if (i > 0)
                    text += u'-';
                text += u'(';
                text += values[i];
                text += u')';
            }
            run.found.append({r, std::move(text)});
        }
        // Each part replaces rows and found, so the row numbers in found index only the current
        // part. After the last call, run holds only the last part.
        part(run);
    };
    const bool ok =
        Db::queryInParts(db, select.sql, select.params, firstRows, partRows, largestPartRows, take, &run.error);
    // Parts already given to the callback stay delivered when a later one fails.
    run.failed = !ok;
    return run;
}

}  // namespace KeywordQuery
