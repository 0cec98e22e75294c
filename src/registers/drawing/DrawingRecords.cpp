#include "registers/drawing/DrawingRecords.h"

#include "core/modGeneral.h"
#include "registers/common/RecordNumber.h"

namespace DrawingRecords {

QString NextRequisitionNo(Db::Error* error)
{
    using namespace modGeneral;
    const QString prefix = ReadIni(QStringLiteral("Drawing"), QStringLiteral("DrawingRequisitionNoStyle"));
    // The serial part: what follows the prefix, digits only (no sign, no blank). Such a number
    // is the prefix's stem (the prefix without its trailing digits) followed by digits only, so
    // its own stem, the number without its trailing digits, is the prefix's: the index on
    // (stem, length, number) holds the numbers that may carry a serial together, whatever else
    // is stored (numbers with a suffix, another prefix's). Serials of one length compare as their
    // text does, so the largest serial is the largest of the last numbers of each stored length,
    // a step per length. Within a length, a number of the prefix's stem lies between prefix + "0"
    // and prefix + ":" (the character after "9"), compared as the column compares (ASCII letter
    // case aside), exactly when digits alone follow the prefix. A file without the index
    // proposes the same number, only more slowly. The stem's expression is the index's own.
    const int width = static_cast<int>(prefix.size());
    const QString stem = QStringLiteral("rtrim(requisitionno, '0123456789') COLLATE NOCASE");
    const QString ofStem = stem + QStringLiteral(" = rtrim(?, '0123456789')");
    const QVariant largest = Db::scalar(
        DbConnection(),
        QStringLiteral("WITH RECURSIVE lengths(n) AS ("
                       " SELECT (SELECT MIN(length(requisitionno)) FROM drawing WHERE %1 AND length(requisitionno) > ?)"
                       " UNION ALL"
                       " SELECT (SELECT MIN(length(requisitionno)) FROM drawing WHERE %1 AND length(requisitionno) > n)"
                       " FROM lengths WHERE n IS NOT NULL) "
                       "SELECT MAX((SELECT CAST(substr(requisitionno, ? + 1) AS INTEGER) FROM drawing"
                       " WHERE %1 AND length(requisitionno) = n AND requisitionno >= ? AND requisitionno < ?"
                       " ORDER BY requisitionno DESC LIMIT 1)) "
                       "FROM lengths WHERE n IS NOT NULL")
            .arg(ofStem),
        {prefix, width, prefix, width, prefix, prefix + u'0', prefix + u':'}, error);
    if (error && error->isSet())
        return {};
    const QString serial = QString::number(largest.toLongLong() + 1);
    return prefix + PadSerial(serial).value_or(serial);
}

std::optional<Db::Recordset> FindDrawing(const QString& name, const QString& drawingNo, const QString& requisitionNo,
                                         Db::Error* error)
{
    const QString select = QStringLiteral("SELECT rowid AS lk_rowid, * FROM drawing WHERE ");
    auto rs = Db::query(modGeneral::DbConnection(),
                        select + QStringLiteral("requisitionno = ? AND drawingname = ? AND drawingno = ? ORDER BY rowid LIMIT 1"),
                        {requisitionNo, name, drawingNo}, error);
    if (!rs || !rs->isEmpty())
        return rs;
    return Db::query(modGeneral::DbConnection(),
                     select + QStringLiteral("trim(requisitionno) = ? COLLATE NOCASE AND trim(drawingname) = ? COLLATE NOCASE "
                                             "AND trim(drawingno) = ? COLLATE NOCASE ORDER BY rowid LIMIT 1"),
                     {requisitionNo.trimmed(), name.trimmed(), drawingNo.trimmed()}, error);
}

}  // namespace DrawingRecords
