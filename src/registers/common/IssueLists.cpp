/*
 * Converts between the comma lists as typed and as stored. Unit and count lists are stored with
 * half-width commas. In the annex columns a comma inside a row is made full-width, so that
 * splitting the column on "," gives back exactly three rows.
 */
#include "registers/common/IssueLists.h"

#include "registers/common/TextValues.h"

namespace IssueLists {

namespace {
const QChar kFullWidthComma(0xFF0C);
}

QString StoredUnitList(const QString& text)
{
    QString t = text.trimmed();
    t.replace(kFullWidthComma, QLatin1Char(','));
    return t;
}

QStringList UnitItems(const QString& text)
{
    QString t = text;
    t.replace(kFullWidthComma, QLatin1Char(','));
    return modGeneral::TextValues::splitList(t);
}

QString StoredAnnexColumn(const QStringList& rows)
{
    QStringList parts;
    for (int k = 0; k < kAnnexRows; ++k) {
        QString part = rows.value(k).trimmed();
        part.replace(QLatin1Char(','), kFullWidthComma);
        parts << part;
    }
    return parts.join(QLatin1Char(','));
}

QStringList ThreeRows(const QStringList& items)
{
    if (items.size() <= kAnnexRows)
        return items;
    // The overflow is joined into the last row. For example, items a, b, c, d give the rows a, b,
    // "c,d".
    QStringList rows = items.mid(0, kAnnexRows - 1);
    rows << items.mid(kAnnexRows - 1).join(QLatin1Char(','));
    return rows;
}

QStringList AnnexRowsOf(const QString& stored)
{
    QStringList rows = ThreeRows(modGeneral::TextValues::splitList(stored));
    // The list is padded to three rows so callers can read rows 0 to 2 even when fewer were
    // stored.
    while (rows.size() < kAnnexRows)
        rows << QString();
    return rows;
}

}  // namespace IssueLists
