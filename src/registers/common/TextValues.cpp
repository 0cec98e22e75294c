/*
 * Parses settings and field texts into numbers, 16-bit integers, truth values and comma lists.
 * Each function returns none or a fallback instead of failing.
 */
#include "registers/common/TextValues.h"

#include <QRegularExpression>

#include <cmath>

namespace modGeneral::TextValues {

std::optional<double> numericValue(const QString& text)
{
    // The whole trimmed text must be a decimal number with an optional exponent, so texts such as
    // "0x10", "1,5" or "inf" give none.
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // A text such as "1e999" matches the pattern but overflows to infinity, so it is turned down
    // here.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int> toInt16(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // For example, 2.5 rounds to 2 and 3.5 to 4. -32768.4 rounds to -32768 and stays in range,
    // while 32767.5 rounds to 32768 and gives none.
    const double r = std::nearbyint(value);  // default rounding mode: half to even
    if (r > 32767 || r < -32768)
        return std::nullopt;
    return static_cast<int>(r);
}

double leadingValue(const QString& text)
{
    auto isBlank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    int i = 0;
    const int n = static_cast<int>(text.size());
    while (i < n && isBlank(text[i]))
        ++i;
    double sign = 1;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        sign = text[i] == u'-' ? -1 : 1;
        ++i;
    }
    double value = 0;
    double scale = 0;  // 0 while in the whole part, then 0.1, 0.01 …
    for (; i < n; ++i) {
        const QChar c = text[i];
        // Blanks inside the number are skipped, so " 1 2.5x" yields 12.5. A second '.' fails the
        // digit test below and ends the number.
        if (isBlank(c))
            continue;
        if (c == u'.' && scale == 0) {
            scale = 0.1;
            continue;
        }
        if (c < u'0' || c > u'9')
            break;
        const int d = c.unicode() - u'0';
        if (scale == 0) {
            value = value * 10 + d;
        } else {
            value += d * scale;
            scale /= 10;
        }
    }
    return sign * value;
}

std::optional<bool> truthValue(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
        return false;
    // Any number text counts, so "0.0" is false and "-2" is true.
    if (const auto v = numericValue(t))
        return *v != 0;
    return std::nullopt;
}

QStringList splitList(const QString& text)
{
    // Without this check, splitting an empty text would give one empty element.
    if (text.isEmpty())
        return {};
    return text.split(u',');
}

}  // namespace modGeneral::TextValues
