#include "platform/WordStrip.h"
#include "platform/WordXml.h"

#include <zlib.h>

#include <cstring>
#include <functional>

namespace WordProcessor::Strip {
namespace {

using namespace WordProcessor::Xml;

// A "data:" picture may hold an SVG picture that holds another; deeper than this is refused.
constexpr int kMaxNesting = 4;

const QString kOutsideStyle =
    QStringLiteral("模板文件中的图片“%1”的样式要从文件之外载入内容（%2），无法去除，为安全起见拒绝处理。");

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if ((u | 0x20) >= 'a' && (u | 0x20) <= 'f')
        return (u | 0x20) - 'a' + 10;
    return -1;
}

// CSS as its reader sees it: comments out, escapes resolved ("\75 rl(" is "url("), lower case.
QString plainCss(const QString& css)
{
    QString out;
    out.reserve(css.size());
    for (qsizetype i = 0; i < css.size(); ++i) {
        if (css[i] == u'/' && i + 1 < css.size() && css[i + 1] == u'*') {
            const qsizetype end = css.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? css.size() : end + 1;
        } else if (css[i] == u'\\' && i + 1 < css.size()) {
            qsizetype j = i + 1;
            uint code = 0;
            while (j < css.size() && j < i + 7 && hexDigit(css[j]) >= 0)
                code = code * 16 + static_cast<uint>(hexDigit(css[j++]));
            if (j > i + 1) {
                const char32_t character = code > 0 && code <= 0x10FFFF ? code : 0xFFFD;
                out.append(QString::fromUcs4(&character, 1));
                if (j < css.size() && css[j].isSpace())
                    ++j;
                i = j - 1;
            } else {
                out.append(css[j]);
                i = j;
            }
        } else {
            out.append(css[i]);
        }
    }
    return out.toLower();
}

// Whether lower-case text starts with "data:" as a link is read: blanks and control characters
// within it do not count (see isDataUrl).
bool startsWithDataScheme(QStringView text)
{
    static constexpr char kScheme[] = "data:";
    qsizetype matched = 0;
    for (const QChar c : text) {
        if (c.unicode() <= 0x20)
            continue;
        if (c != QLatin1Char(kScheme[matched]))
            return false;
        if (++matched == qsizetype(sizeof kScheme) - 1)
            return true;
    }
    return false;
}

// The first thing in CSS text that loads from outside: an @import, or a url(), image() or
// image-set() naming anything but a fragment of the picture or "data:"; "" when nothing does.
// Each function's target is looked at where it stands, never copied, so the scan stays linear
// however many functions the text holds.
QString outsideCssReference(const QString& css)
{
    const QString plain = plainCss(css);
    if (plain.contains(QLatin1String("@import")))
        return QStringLiteral("@import");
    const QStringView view(plain);
    for (const char* function : {"url(", "image(", "image-set(", "src("}) {
        const QLatin1String name(function);
        for (qsizetype at = view.indexOf(name); at >= 0; at = view.indexOf(name, at + name.size())) {
            qsizetype i = at + name.size();
            while (i < view.size() && (view[i].isSpace() || view[i] == u'"' || view[i] == u'\''))
                ++i;
            const QStringView target = view.mid(i);
            if (!target.startsWith(u'#') && !startsWithDataScheme(target)) {
                const qsizetype close = view.indexOf(u')', at);
                return view.mid(at, close < 0 ? -1 : close - at + 1).toString();
            }
        }
    }
    return {};
}

// Attributes that name what an element shows or where it leads.
bool isLinkAttribute(pugi::xml_attribute a)
{
    const char* local = localName(a.name());
    return std::strcmp(local, "href") == 0 || std::strcmp(local, "src") == 0 || std::strcmp(a.name(), "xml:base") == 0;
}

// Elements that are nothing but what their link names: without it they go whole.
bool showsOnlyItsLink(pugi::xml_node n)
{
    for (const char* name : {"image", "use", "feImage", "tref", "script", "iframe", "img", "embed", "object", "link",
                             "audio", "video", "source", "track"})
        if (localIs(n, name))
            return true;
    return false;
}

// A report names a link, cut short when it carries a whole picture.
QString shownLink(const char* value)
{
    const QString link = QString::fromUtf8(value).trimmed();
    return link.size() > 120 ? link.left(120) + u'…' : link;
}

// Whether XML text holds an svg element under any prefix ("<svg" or "<p:svg" ended by a blank,
// ">" or "/"), wherever it stands.
bool holdsSvgElement(const QByteArray& xml)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const auto isNameChar = [&isBlank](char c) { return !isBlank(c) && !std::strchr("<>/:=\"'", c); };
    for (qsizetype at = xml.indexOf("svg"); at >= 0; at = xml.indexOf("svg", at + 3)) {
        const char after = at + 3 < xml.size() ? xml[at + 3] : '>';
        if (after != '>' && after != '/' && !isBlank(after))
            continue;
        qsizetype i = at - 1;
        if (i >= 0 && xml[i] == ':') {
            for (--i; i >= 0 && isNameChar(xml[i]);)
                --i;
        }
        if (i >= 0 && xml[i] == '<')
            return true;
    }
    return false;
}

bool isGzip(const QByteArray& data)
{
    return data.startsWith("\x1F\x8B");
}

const QString kUnreadableGzip =
    QStringLiteral("模板文件中的部件“%1”看似压缩的图片，却无法解压，无法确认其中没有外部链接，为安全起见拒绝处理。");

// What a gzip stream holds as a lenient reader reads it, the way the office suite reads a
// compressed picture: member after member, no trailer checked, as far as the data inflates.
struct Gunzipped {
    QByteArray data;
    bool unreadable = false;  // damaged before anything came out of it (its header, say)
    bool overBudget = false;
    bool whole = false;  // every member ended as gzip ends one, and nothing follows the last
};

// Reads in; enough, when given, is asked after each piece that came out and stops the reading
// by saying so. Every byte that comes out counts against the budget.
Gunzipped gunzip(const QByteArray& in, const std::function<bool(const QByteArray&)>& enough = {})
{
    Gunzipped out;
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        out.unreadable = true;
        return out;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    stream.avail_in = static_cast<uInt>(in.size());
    bool damaged = false;
    char buffer[16384];
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        const int rc = inflate(&stream, Z_NO_FLUSH);
        const qsizetype got = static_cast<qsizetype>(sizeof buffer - stream.avail_out);
        if (got > 0) {
            if (!UnpackBudget::take(got)) {
                out.overBudget = true;
                break;
            }
            out.data.append(buffer, got);
            if (enough && enough(out.data))
                break;
        }
        if (rc == Z_OK)
            continue;
        if (rc == Z_STREAM_END) {
            // gzip writes a stream as members one after the other.
            if (stream.avail_in >= 2 && stream.next_in[0] == 0x1F && stream.next_in[1] == 0x8B &&
                inflateReset(&stream) == Z_OK)
                continue;
            out.whole = stream.avail_in == 0;
            break;
        }
        // The data ended early (a member cut short or without its trailer: Z_BUF_ERROR), or is
        // damaged or ends in a wrong trailer (Z_DATA_ERROR): what came out so far is what the
        // lenient reader gets.
        damaged = rc != Z_BUF_ERROR;
        break;
    }
    inflateEnd(&stream);
    out.unreadable = damaged && out.data.isEmpty();
    return out;
}

bool cleanSvgBytes(QByteArray& data, const QString& partName, QStringList* removed, QString* error, int depth);


// Whether a "data:" link holds an SVG picture that, held to the same rule, would lose something
// or be refused. The office suite tells a picture by its content, so the type the link names does
// not decide: the payload is read as the link says and the other way (as base64 or as it stands),
// compressed or not, and each reading that is an SVG picture is held to the rule. One the link
// calls SVG is held to it even when it cannot be read.
bool dataLeadsOut(const char* value, const QString& partName, int depth)
{
    const QByteArray link = QByteArray(value).trimmed();
    const qsizetype comma = link.indexOf(',');
    const QByteArray meta = link.left(comma < 0 ? 0 : comma).toLower();
    const QByteArray payload = QByteArray::fromPercentEncoding(link.mid(comma + 1));
    const bool base64 = meta.contains(";base64");
    const QByteArray readings[] = {base64 ? QByteArray::fromBase64(payload) : payload,
                                   base64 ? payload : QByteArray::fromBase64(payload)};
    for (int i = 0; i < 2; ++i) {
        QByteArray picture = readings[i];
        if (!UnpackBudget::take(picture.size()))
            return true;
        if (!isSvg(picture) && !holdsSvg(picture) && !(i == 0 && meta.contains("svg")))
            continue;
        if (depth >= kMaxNesting)
            return true;
        // A compressed picture is read inflated; one that does not inflate to its end, as gzip
        // ends, is not kept: the link stays as it is, so no reader may find more in it.
        if (isGzip(picture)) {
            const Gunzipped content = gunzip(picture);
            if (!content.whole || content.overBudget)
                return true;
            picture = content.data;
        }
        const QByteArray before = picture;
        QStringList inner;
        QString innerError;
        if (!cleanSvgBytes(picture, partName, &inner, &innerError, depth + 1) || !inner.isEmpty() || picture != before)
            return true;
    }
    return false;
}

bool cleanSvgBytes(QByteArray& data, const QString& partName, QStringList* removed, QString* error, int depth)
{
    Part part{partName, data};
    if (!clearDocumentType(part, removed, error))
        return false;
    XmlPart xml;
    if (!xml.load(part.data)) {
        *error = xml.stripError();
        return false;
    }
    bool changed = false;
    QString refusal;
    const bool gone = removeAll(xml.doc, [&](pugi::xml_node n) {
        if (!refusal.isEmpty())
            return false;
        if (n.type() == pugi::node_pi && std::strcmp(n.name(), "xml-stylesheet") == 0) {
            removed->append(removedReference(partName, QStringLiteral("<?xml-stylesheet %1?>").arg(QString::fromUtf8(n.value()))));
            return true;
        }
        if ((n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) && localIs(n.parent(), "style")) {
            if (const QString outside = outsideCssReference(QString::fromUtf8(n.value())); !outside.isEmpty())
                refusal = kOutsideStyle.arg(partName, outside);
            return false;
        }
        if (n.type() != pugi::node_element)
            return false;
        // A piece of a web page inside the picture: the office suite draws none of it.
        if (localIs(n, "foreignObject")) {
            removed->append(removedReference(partName, QString::fromUtf8(n.name())));
            return true;
        }
        for (pugi::xml_attribute a = n.first_attribute(); a;) {
            const pugi::xml_attribute next = a.next_attribute();
            if (isLinkAttribute(a)) {
                const QString link = QString::fromUtf8(a.value()).trimmed();
                if (!link.startsWith(u'#') && !(isDataUrl(a.value()) && !dataLeadsOut(a.value(), partName, depth))) {
                    removed->append(removedReference(partName, shownLink(a.value())));
                    if (showsOnlyItsLink(n))
                        return true;
                    n.remove_attribute(a);
                    changed = true;
                }
            } else if (const QString outside = outsideCssReference(QString::fromUtf8(a.value())); !outside.isEmpty()) {
                refusal = kOutsideStyle.arg(partName, outside);
                return false;
            }
            a = next;
        }
        return false;
    });
    if (!refusal.isEmpty()) {
        *error = refusal;
        return false;
    }
    if (changed || gone)
        data = xml.save();
    else
        data = part.data;
    return true;
}

// A compressed part read only as far as its head decides: decides is asked with the first
// element's name and the head each time the head has doubled (from 4 KiB on) and names the first
// element, so the reading stays linear in what it inflates.
struct HeadRead {
    Gunzipped content;
    bool decided = false;  // the reading stopped where decides said so
    QString root;          // the first element's name the head gave
};

HeadRead gunzipHead(const QByteArray& data, const std::function<bool(const QString& root, const QByteArray& head)>& decides)
{
    HeadRead read;
    qsizetype nextLook = 4096;
    read.content = gunzip(data, [&](const QByteArray& head) {
        if (head.size() < nextLook)
            return false;
        nextLook = head.size() * 2;
        bool needMore = false;
        read.root = xmlHeadRootName(head, &needMore);
        read.decided = !needMore && decides(read.root, head);
        return read.decided;
    });
    return read;
}

bool gzip(const QByteArray& in, QByteArray* out)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    out->resize(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(in.size()))));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = reinterpret_cast<Bytef*>(out->data());
    stream.avail_out = static_cast<uInt>(out->size());
    const bool ok = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    out->truncate(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return ok;
}

}  // namespace

bool isSvg(const QByteArray& data)
{
    if (xmlRootName(data) == QLatin1String("svg"))
        return true;
    if (!isGzip(data))
        return false;
    const HeadRead read = gunzipHead(data, [](const QString&, const QByteArray&) { return true; });
    // A part that starts like gzip and yields nothing may yield a picture to a reader laxer
    // than zlib: it is held to the rule of SVG pictures, which refuses it.
    if (read.content.unreadable)
        return true;
    return (read.decided ? read.root : xmlRootName(read.content.data)) == QLatin1String("svg");
}

bool cleanSvg(QByteArray& data, const QString& partName, QStringList* removed, QString* error)
{
    if (!isGzip(data))
        return cleanSvgBytes(data, partName, removed, error, 0);
    const Gunzipped content = gunzip(data);
    if (content.overBudget) {
        *error = kOverBudget;
        return false;
    }
    if (content.unreadable) {
        *error = kUnreadableGzip.arg(partName);
        return false;
    }
    QByteArray picture = content.data;
    if (!cleanSvgBytes(picture, partName, removed, error, 0))
        return false;
    // The picture is written back as it was read and checked, freshly compressed, whether it
    // changed or not: a damaged trailer, data after the end or a second member can then show no
    // reader anything that was not checked here.
    QByteArray packed;
    if (!gzip(picture, &packed)) {
        *error = kUnstrippable;
        return false;
    }
    data = packed;
    return true;
}

bool holdsSvg(const QByteArray& data)
{
    if (!isGzip(data))
        return xmlRootName(data) != QLatin1String("svg") && looksLikeXml(data) && holdsSvgElement(data);
    // What a lenient reader gets, read no further than it takes to see that it is an SVG picture
    // itself or no XML at all; a part that cannot be read, or is over the budget, is held to the
    // rule of SVG pictures, which refuses it.
    const HeadRead read = gunzipHead(data, [](const QString& root, const QByteArray& head) {
        return root == QLatin1String("svg") || !looksLikeXml(head);
    });
    if (read.content.unreadable || read.content.overBudget)
        return true;
    if (read.decided)
        return false;
    const QByteArray& xml = read.content.data;
    return xmlRootName(xml) != QLatin1String("svg") && looksLikeXml(xml) && holdsSvgElement(xml);
}

}  // namespace WordProcessor::Strip
