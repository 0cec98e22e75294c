#pragma once
// The keyword language of the query and batch-print windows, without a window: one line of
// comma-separated parts, each a keyword that must occur somewhere in the record (letter case
// ignored) or a date after "%" that limits the records to a day, a month, a year or a range of
// days.
//
// Keywords never reach SQL text: table and column names come from the fixed source table
// below, and the year, the date bounds and every keyword are bound parameters.
#include "platform/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

namespace KeywordQuery {

enum class Kind { Incoming, Outgoing, Drawing };

// The fixed names of a kind.
struct Source {
    QString table;         // infile, outfile, drawing
    QString dateColumn;    // inceptdate, issuedate, indate
    QString numberColumn;  // inceptno, issueno, RequisitionNo
    QString labelTable;    // labelofinfile, labelofoutfile, labelofdrawing
    QString window;        // frmInfile, frmOutfile, frmDrawing
};
const Source& SourceOf(Kind kind);

// The two windows speak twins of the language.
enum class Dialect {
    Query,       // the query window
    BatchPrint,  // the batch-print window: any part holding "%" counts as a date part, two dates
                 // end the day after the later one, and a keyword scan stops at the type indexes
};

struct KeywordPart {
    bool IsDatePart = false;
    QString PartText;
};

// "%" followed by a date gives {true, the date text}; another "%" part comes back unchanged;
// any other part lower-cased.
KeywordPart ParseKeywordPart(const QString& part);
// The day a date text names: year-month or year-month-day with "-" or "/" between them
// (a time of day after a blank is allowed and dropped); a year and month alone mean the
// month's first day.
std::optional<QDate> ParseDateText(const QString& text);
// The first day a date part's text names: a date as above, or a four-digit year alone.
std::optional<QDate> ParseDatePartText(const QString& text);
// Trims the line and turns the full-width signs "—", "，", "％" into "-", ",", "%".
QString NormaliseLine(const QString& line);

// The zero date: the first date of a range while no date was given.
QDate ZeroDate();

// The most keywords one line may hold: each keyword is a column of the result, and SQLite's
// result rows are limited to 2,000 columns.
constexpr int MaxKeywords = 1000;

struct ParsedLine {
    bool refused = false;  // three or more "%", or more than MaxKeywords keywords: nothing is queried
    QString refusalText;   // why, as the window shows it (title "错误")
    QStringList keywords;  // as typed (only the whole line trimmed)
    bool rangeInForce = false;
    QDate rangeStart;      // both bounds at 00:00 and included
    QDate rangeEnd;
};
ParsedLine ParseLine(const QString& line, Dialect dialect);

// The SELECT of a run: the wanted columns (all when none are named) of the kind's table,
// narrowed by year and range; with keywords, by the rows that hold every keyword in one of the
// searched columns, and for each keyword i the first searched value holding it as lk_match<i>.
// columns are the table's columns in order (Db::columnNames).
struct Select {
    QString sql;
    QVariantList params;
};
Select BuildSelect(Kind kind, const QStringList& columns, const ParsedLine& parsed, bool currentYearOnly,
                   const QString& currentYear, Dialect dialect, const QStringList& wanted = {});

// Positions of the columns a keyword is looked for in.
QVector<int> SearchedColumns(const QStringList& columns, Dialect dialect);

// A value as it is matched and shown: NULL is empty, everything else its stored text.
QString ValueText(const QVariant& value);

struct Found {
    int row = 0;        // position in the recordset
    QString matchText;  // for each keyword the first value holding it, as "(value)", joined by "-"
};
struct Run {
    bool refused = false;  // three or more "%", or too many keywords
    bool failed = false;   // the database refused the query
    Db::Error error;
    Db::Recordset rows;    // the rows read (the wanted columns), in the order the database returns them
    QVector<Found> found;
};
// The messages of a run: three or more "%" and too many keywords (title "错误"), and nothing
// found (title "查询").
QString RefusalText();
QString TooManyKeywordsText();
QString NotFoundText();

// One run on a connection (by default the program's one).
Run Execute(Kind kind, const QString& line, Dialect dialect, bool currentYearOnly, const QString& currentYear,
            const QStringList& wanted = {});
Run Execute(const QSqlDatabase& db, Kind kind, const QString& line, Dialect dialect, bool currentYearOnly,
            const QString& currentYear, const QStringList& wanted = {});
// The same run with its rows handed to part as they are read: firstRows rows, then parts of
// partRows rows and more, up to largestPartRows (see Db::queryInParts). Each part is a Run of
// its own rows; the Run returned says whether the whole run was refused or failed and holds the
// last part.
Run ExecuteInParts(const QSqlDatabase& db, Kind kind, const QString& line, Dialect dialect, bool currentYearOnly,
                   const QString& currentYear, const QStringList& wanted, int firstRows, int partRows,
                   int largestPartRows, const std::function<void(const Run&)>& part);

}  // namespace KeywordQuery
