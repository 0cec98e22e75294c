#pragma once
// The comma lists of an outgoing record as the window stores them and the transfer sheet and the
// print templates read them: the main and copy recipients with their counts (one column each),
// and the three annex rows, whose titles, numbers and pages are each stored as one column of
// three parts.
#include <QString>
#include <QStringList>

namespace IssueLists {

constexpr int kAnnexRows = 3;

// A unit or count list as stored: trimmed, every full-width comma "，" turned into ",".
QString StoredUnitList(const QString& text);
// The items of a unit or count list; a full-width comma separates items like ",".
QStringList UnitItems(const QString& text);

// The three annex rows of one kind as one column: each row trimmed, joined by "," (",," when
// all are empty). A half-width comma inside a row becomes "，", so the row stays whole when the
// column is split again.
QString StoredAnnexColumn(const QStringList& rows);
// Items of an annex column for the three rows: a fourth or further item (a comma inside a row
// stored by an older writer) stays in the third row, joined back with its commas, so nothing
// is left out.
QStringList ThreeRows(const QStringList& items);
// The three rows of a stored annex column by position (missing rows empty).
QStringList AnnexRowsOf(const QString& stored);

}  // namespace IssueLists
