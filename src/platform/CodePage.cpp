#include "platform/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace CodePage {
namespace {

// One conversion descriptor per direction and thread, reset before each use: opening one
// costs more than converting a settings file.
class Converter
{
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (ok())
            iconv_close(m_cd);
    }
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole input. An invalid input sequence is replaced by replacement and the
    // conversion goes on one input unit (skip bytes) later, so damaged files still read.
    QByteArray convert(const QByteArray& in, const QByteArray& replacement, size_t skip)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        QByteArray out(in.size() * 2 + 16, Qt::Uninitialized);
        char* inPtr = const_cast<char*>(in.constData());
        size_t inLeft = static_cast<size_t>(in.size());
        qsizetype used = 0;
        auto room = [&](qsizetype needed) {
            if (out.size() - used < needed)
                out.resize(qMax(out.size() * 2, used + needed));
        };
        while (inLeft > 0) {
            char* outPtr = out.data() + used;
            size_t outLeft = static_cast<size_t>(out.size() - used);
            const size_t rc = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
            used = outPtr - out.data();
            if (rc != static_cast<size_t>(-1))
                break;
            if (errno == E2BIG) {
                room(out.size());
                continue;
            }
            // EILSEQ, or EINVAL for a sequence cut off at the end.
            room(replacement.size());
            memcpy(out.data() + used, replacement.constData(), static_cast<size_t>(replacement.size()));
            used += replacement.size();
            const size_t n = qMin(skip, inLeft);
            inPtr += n;
            inLeft -= n;
        }
        for (;;) {
            room(16);
            char* outPtr = out.data() + used;
            size_t outLeft = static_cast<size_t>(out.size() - used);
            const size_t rc = iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft);
            used = outPtr - out.data();
            if (rc != static_cast<size_t>(-1) || errno != E2BIG)
                break;
        }
        out.truncate(used);
        return out;
    }

private:
    iconv_t m_cd;
};

Converter& decoder()
{
    thread_local Converter c("UTF-16LE", "GB18030");
    return c;
}

Converter& encoder()
{
    thread_local Converter c("GB18030", "UTF-16LE");
    return c;
}

// The two-byte characters of the code page, taken once from the converter. A settings file is
// almost all ASCII and two-byte characters; looking those up costs a fraction of converting
// them through iconv, which every read of a setting would otherwise do for the whole file.
constexpr int kTrailCount = 0x100 - 0x40;
using TwoByteTable = std::vector<char16_t>;  // (lead - 0x81) * kTrailCount + (trail - 0x40); 0: none

// Converts two bytes into exactly two bytes; false when the converter writes anything else.
bool convertPair(iconv_t cd, const char (&in)[2], char (&out)[2])
{
    char from[2] = {in[0], in[1]};
    char to[8];
    char* inPtr = from;
    char* outPtr = to;
    size_t inLeft = 2;
    size_t outLeft = sizeof to;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 || outPtr - to != 2)
        return false;
    out[0] = to[0];
    out[1] = to[1];
    return true;
}

TwoByteTable makeTwoByteTable()
{
    TwoByteTable table(static_cast<size_t>(0xFE - 0x81 + 1) * kTrailCount, 0);
    iconv_t cd = iconv_open("UTF-16LE", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return table;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFF; ++trail) {
            const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            char out[2];
            if (!convertPair(cd, in, out))
                continue;
            table[static_cast<size_t>((lead - 0x81) * kTrailCount + (trail - 0x40))] =
                static_cast<char16_t>(quint8(out[0]) | (quint8(out[1]) << 8));
        }
    iconv_close(cd);
    return table;
}

// Decodes ASCII and two-byte characters; false at the first byte that needs the converter
// (a four-byte character, an invalid sequence).
const TwoByteTable& twoByteTable()
{
    static const TwoByteTable table = makeTwoByteTable();
    return table;
}

bool decodeCommon(const QByteArray& bytes, QString* text)
{
    const TwoByteTable& table = twoByteTable();
    text->resize(bytes.size());
    char16_t* out = reinterpret_cast<char16_t*>(text->data());
    const auto* in = reinterpret_cast<const quint8*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype n = 0;
    for (qsizetype i = 0; i < size;) {
        const quint8 b = in[i];
        if (b < 0x80) {
            out[n++] = b;
            ++i;
            continue;
        }
        if (b < 0x81 || b > 0xFE || i + 1 >= size || in[i + 1] < 0x40)
            return false;
        const char16_t u = table[static_cast<size_t>((b - 0x81) * kTrailCount + (in[i + 1] - 0x40))];
        if (u == 0)
            return false;
        out[n++] = u;
        i += 2;
    }
    text->truncate(n);
    return true;
}

// The two bytes the converter writes for each character of the table above (0: none), taken
// once from the converter itself, so that a file made of them is encoded without it.
std::vector<quint16> makeEncodeTable()
{
    std::vector<quint16> table(0x10000, 0);
    iconv_t cd = iconv_open("GB18030", "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return table;
    const TwoByteTable& decoded = twoByteTable();
    for (const char16_t u : decoded) {
        if (u == 0 || table[u] != 0)
            continue;
        const char in[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
        char out[2];
        if (!convertPair(cd, in, out))
            continue;
        table[u] = static_cast<quint16>((quint8(out[0]) << 8) | quint8(out[1]));
    }
    iconv_close(cd);
    return table;
}

// Encodes ASCII and two-byte characters; false at the first character that needs the
// converter.
bool encodeCommon(const QString& text, QByteArray* bytes)
{
    static const std::vector<quint16> table = makeEncodeTable();
    // Plain pointers held in locals: writes through out (a char pointer) would otherwise make
    // the compiler read the text's and the table's addresses again for every character.
    const quint16* const pairs = table.data();
    const char16_t* const in = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    bytes->resize(size * 2);
    char* const out = bytes->data();
    qsizetype n = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = in[i];
        if (u < 0x80) {
            out[n++] = static_cast<char>(u);
            continue;
        }
        const quint16 pair = pairs[u];
        if (pair == 0)
            return false;
        out[n++] = static_cast<char>(pair >> 8);
        out[n++] = static_cast<char>(pair & 0xFF);
    }
    bytes->truncate(n);
    return true;
}

QByteArray utf16le(const QString& text)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        bytes[2 * i] = static_cast<char>(u & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(u >> 8);
    }
    return bytes;
}

}  // namespace

QString toUnicode(const QByteArray& bytes)
{
    QString common;
    if (bytes.isEmpty() || decodeCommon(bytes, &common))
        return common;
    if (!decoder().ok())
        return {};
    static const QByteArray replacement("\xFD\xFF", 2);  // U+FFFD
    const QByteArray units = decoder().convert(bytes, replacement, 1);
    QString text(units.size() / 2, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = static_cast<char16_t>(quint8(units[2 * i]) | (quint8(units[2 * i + 1]) << 8));
    return text;
}

QByteArray fromUnicode(const QString& text)
{
    if (text.isEmpty() || !encoder().ok())
        return {};
    // Large texts (a whole settings file) are almost all ASCII and two-byte characters.
    constexpr qsizetype kTableWorthwhile = 4096;
    if (QByteArray common; text.size() >= kTableWorthwhile && encodeCommon(text, &common))
        return common;
    // Unpaired surrogates cannot be encoded; they become '?'.
    return encoder().convert(utf16le(text), QByteArray("?"), 2);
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
