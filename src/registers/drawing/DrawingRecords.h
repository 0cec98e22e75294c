#pragma once
// Stored drawings: the next requisition number and the lookup of a record by its three keys.
#include "platform/Database.h"

#include <QString>

#include <optional>

namespace DrawingRecords {

// The next requisition number: the [Drawing] DrawingRequisitionNoStyle prefix followed by the
// largest serial stored after that prefix plus one, zero-filled to [No-Rule] NoDigitsCount (a
// wider serial stays unpadded). Stored numbers whose rest after the prefix is not all digits do
// not count; the prefix is compared as stored numbers are (letter case aside), so the number
// proposed is never one already stored. Empty when the query fails (error is filled).
QString NextRequisitionNo(Db::Error* error = nullptr);

// The first stored row (in storage order) with these keys, with its "lk_rowid": the keys as
// given first, then compared trimmed (rows stored with blanks around their keys).
std::optional<Db::Recordset> FindDrawing(const QString& name, const QString& drawingNo, const QString& requisitionNo,
                                         Db::Error* error = nullptr);

}  // namespace DrawingRecords
