#include "registers/drawing/DrawingRecords.h"

#include "core/modGeneral.h"
#include "registers/common/RecordNumber.h"

namespace DrawingRecords {

QString NextRequisitionNo(Db::Error* error)
{
    using namespace modGeneral;
    const QString prefix = ReadIni(QStringLiteral("Drawing"), QStringLiteral("DrawingRequisitionNoStyle"));
    // The serial part: what follows the prefix, digits only (no sign, no blank). Serials of one
    // length compare as their text does, so the largest serial is the largest of the last numbers
    // of each stored length, which the index on (length, number) finds with a step per length
    // instead of a pass over every row. Within a length only the numbers between prefix + "0"
    // and prefix + ":" (the character after "9") are read: compared as the column compares
    // (ASCII letter case aside), they hold every number with digits after the prefix. The range
    // only narrows what is read; the conditions that decide are those a full pass applies, so a
    // file without the index proposes the same number, only more slowly.
    const int width = static_cast<int>(prefix.size());
    const QVariant largest = Db::scalar(
        DbConnection(),
        QStringLiteral("WITH RECURSIVE lengths(n) AS ("
                       " SELECT (SELECT MIN(length(requisitionno)) FROM drawing WHERE length(requisitionno) > ?)"
                       " UNION ALL"
                       " SELECT (SELECT MIN(length(requisitionno)) FROM drawing WHERE length(requisitionno) > n)"
                       " FROM lengths WHERE n IS NOT NULL) "
                       "SELECT MAX((SELECT CAST(substr(requisitionno, ? + 1) AS INTEGER) FROM drawing"
                       " WHERE length(requisitionno) = n AND requisitionno >= ? AND requisitionno < ?"
                       " AND substr(requisitionno, 1, ?) = ? COLLATE NOCASE"
                       " AND substr(requisitionno, ? + 1) NOT GLOB '*[^0-9]*'"
                       " ORDER BY requisitionno DESC LIMIT 1)) "
                       "FROM lengths WHERE n IS NOT NULL"),
        {width, width, prefix + u'0', prefix + u':', width, prefix, width}, error);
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
