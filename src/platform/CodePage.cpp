#include "platform/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace CodePage {
namespace {

// Runs iconv over the whole input. Invalid input sequences are replaced (decode) by U+FFFD
// and the conversion goes on one byte later, so damaged files still read.
QByteArray convert(const char* to, const char* from, const QByteArray& in, const QByteArray& replacement)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    QByteArray out;
    out.reserve(in.size() * 2 + 16);
    char* inPtr = const_cast<char*>(in.constData());
    size_t inLeft = static_cast<size_t>(in.size());
    std::vector<char> buffer(4096);
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), static_cast<qsizetype>(buffer.size() - outLeft));
        if (rc == static_cast<size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL (truncated sequence at the end): skip one byte.
            out.append(replacement);
            ++inPtr;
            --inLeft;
        }
    }
    char* outPtr = buffer.data();
    size_t outLeft = buffer.size();
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer.data(), static_cast<qsizetype>(buffer.size() - outLeft));
    iconv_close(cd);
    return out;
}

}  // namespace

QString toUnicode(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    const QByteArray utf8 = convert("UTF-8", "GB18030", bytes, QByteArray("\xEF\xBF\xBD"));
    return QString::fromUtf8(utf8);
}

QByteArray fromUnicode(const QString& text)
{
    if (text.isEmpty())
        return {};
    // Unpaired surrogates cannot be encoded; they become '?'.
    return convert("GB18030", "UTF-8", text.toUtf8(), QByteArray("?"));
}

int byteLength(const QString& text)
{
    return static_cast<int>(fromUnicode(text).size());
}

QString cutToBytes(const QString& text, int maxBytes)
{
    if (maxBytes <= 0)
        return {};
    if (text.size() <= maxBytes / 4 || byteLength(text) <= maxBytes)
        return text;
    QString result;
    int used = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString ch = text.mid(i, len);
        const int n = byteLength(ch);
        if (used + n > maxBytes)
            break;
        result += ch;
        used += n;
        i += len;
    }
    return result;
}

}  // namespace CodePage
