#pragma once
// The faces and the grey the printed sheets of the registers share.
#include "platform/report/Layout.h"

#include <QColor>

namespace SheetLook {

inline const Report::FontSpec kCaption{QStringLiteral("宋体"), 10.5};
inline const Report::FontSpec kValue{QStringLiteral("黑体"), 10.5};
inline const QColor kDarkGrey(64, 64, 64);

}  // namespace SheetLook
