#pragma once
// The issue rows of a drawing record: the sets handed out to receiving units. A record stores
// them column-wise, one "#"-joined text per column (unit, copies, sheets, date, receiver,
// drawing numbers); "#" has no escape, so no value may hold it. The drawing window writes and
// reads them, the print templates read them.
#include <QList>
#include <QString>

namespace DrawingIssueRows {

inline constexpr QChar Separator = u'#';

// One row as the list shows it.
struct IssueRow {
    QString unit;      // 领图单位
    QString copies;    // 套数
    QString pages;     // 张/套
    QString receiver;  // 领图人
    QString date;      // 领图日期
    QString numbers;   // 图号
    bool operator==(const IssueRow&) const = default;
};

// The six stored columns (inceptunit, inceptcopy, inceptpages, inceptdate, inceptman,
// inceptbrief).
struct StoredColumns {
    QString unit, copies, pages, date, receiver, numbers;
};

// The rows joined column by column: n rows give n pieces and n - 1 separators; no row gives six
// empty texts.
StoredColumns Join(const QList<IssueRow>& rows);

// The rows of stored columns. The row count is that of the column with the most pieces (an
// empty column holds none), so no stored value is lost; a column with fewer pieces gives empty
// values. uneven (when given) tells whether the non-empty columns held different counts.
QList<IssueRow> Split(const StoredColumns& columns, bool* uneven = nullptr);

// Whether a value of the row holds the separator.
bool HoldsSeparator(const IssueRow& row);

}  // namespace DrawingIssueRows
