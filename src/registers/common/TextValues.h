#pragma once
// Conversions of settings and field texts as the register code reads them.
#include <QString>
#include <QStringList>

#include <optional>

namespace modGeneral::TextValues {

// The value of a text that is a number as a whole (blanks around it allowed), else none.
std::optional<double> numericValue(const QString& text);
// The nearest 16-bit integer, a half going to the even neighbour; none when out of range.
std::optional<int> toInt16(double value);
// The number at the start of a text: optional sign, digits (blanks between them skipped),
// optional fraction; 0 when the text does not start with a number.
double leadingValue(const QString& text);
// A truth value: "True" or "False" in any case, or a number (non-zero is true); else none.
std::optional<bool> truthValue(const QString& text);
// A comma list split at every comma, elements untrimmed; the empty text gives no element.
QStringList splitList(const QString& text);

}  // namespace modGeneral::TextValues
