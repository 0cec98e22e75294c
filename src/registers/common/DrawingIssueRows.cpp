/*
 * Converts a record's issue rows to and from the six stored "#"-joined columns, and checks a row
 * before it is stored. Join gathers each field of every row into its own list and joins each list.
 * Split cuts each column apart and rebuilds the rows by position.
 */
#include "registers/common/DrawingIssueRows.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace DrawingIssueRows {

StoredColumns Join(const QList<IssueRow>& rows)
{
    QStringList unit, copies, pages, date, receiver, numbers;
    for (const IssueRow& r : rows) {
        unit << r.unit;
        copies << r.copies;
        pages << r.pages;
        date << r.date;
        receiver << r.receiver;
        numbers << r.numbers;
    }
    return {unit.join(Separator), copies.join(Separator), pages.join(Separator),
            date.join(Separator), receiver.join(Separator), numbers.join(Separator)};
}

QList<IssueRow> Split(const StoredColumns& columns, bool* uneven)
{
    // An empty column gives no pieces rather than one empty piece, so a record whose columns are
    // all empty gives no rows instead of one blank row.
    const auto pieces = [](const QString& text) { return text.isEmpty() ? QStringList() : text.split(Separator); };
    // The columns are placed in IssueRow's member order (receiver before date), not StoredColumns'
    // order, because the rows below are built from them by position.
    const std::array<QStringList, 6> cols{pieces(columns.unit),     pieces(columns.copies), pieces(columns.pages),
                                          pieces(columns.receiver), pieces(columns.date),   pieces(columns.numbers)};
    // For example, unit "A#B" and copies "2" give count 2; the second row gets copies "" and
    // uneven becomes true.
    qsizetype count = 0;
    for (const QStringList& c : cols)
        count = std::max(count, c.size());
    // Empty columns are left out of this comparison, so a record that never filled a column is not
    // reported as uneven.
    if (uneven) {
        *uneven = false;
        for (const QStringList& c : cols)
            if (!c.isEmpty() && c.size() != count)
                *uneven = true;
    }
    QList<IssueRow> rows;
    rows.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const auto at = [i](const QStringList& c) { return i < c.size() ? c[i] : QString(); };
        rows << IssueRow{at(cols[0]), at(cols[1]), at(cols[2]), at(cols[3]), at(cols[4]), at(cols[5])};
    }
    return rows;
}

bool HoldsSeparator(const IssueRow& row)
{
    for (const QString* v : {&row.unit, &row.copies, &row.pages, &row.receiver, &row.date, &row.numbers})
        if (v->contains(Separator))
            return true;
    return false;
}

}  // namespace DrawingIssueRows
