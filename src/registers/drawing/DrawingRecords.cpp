#include "registers/drawing/DrawingRecords.h"

#include "core/modGeneral.h"
#include "registers/common/RecordNumber.h"

namespace DrawingRecords {

QString NextRequisitionNo(Db::Error* error)
{
    using namespace modGeneral;
    const QString prefix = ReadIni(QStringLiteral("Drawing"), QStringLiteral("DrawingRequisitionNoStyle"));
    // The serial part: what follows the prefix, digits only (no sign, no blank).
    const int width = static_cast<int>(prefix.size());
    const QVariant largest = Db::scalar(
        DbConnection(),
        QStringLiteral("SELECT MAX(CAST(substr(requisitionno, ? + 1) AS INTEGER)) FROM drawing "
                       "WHERE substr(requisitionno, 1, ?) = ? COLLATE NOCASE "
                       "AND length(requisitionno) > ? AND substr(requisitionno, ? + 1) NOT GLOB '*[^0-9]*'"),
        {width, width, prefix, width, width}, error);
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
