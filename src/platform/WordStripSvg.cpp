#include "platform/WordStrip.h"
#include "platform/WordXml.h"

#include <zlib.h>

#include <cstring>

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

// The first thing in CSS text that loads from outside: an @import, or a url(), image() or
// image-set() naming anything but a fragment of the picture or "data:"; "" when nothing does.
QString outsideCssReference(const QString& css)
{
    const QString plain = plainCss(css);
    if (plain.contains(QLatin1String("@import")))
        return QStringLiteral("@import");
    for (const char* function : {"url(", "image(", "image-set(", "src("}) {
        const QLatin1String name(function);
        for (qsizetype at = plain.indexOf(name); at >= 0; at = plain.indexOf(name, at + name.size())) {
            qsizetype i = at + name.size();
            while (i < plain.size() && (plain[i].isSpace() || plain[i] == u'"' || plain[i] == u'\''))
                ++i;
            const QString target = plain.mid(i);
            if (!target.startsWith(u'#') && !isDataUrl(target.toUtf8().constData()))
                return plain.mid(at, plain.indexOf(u')', at) < 0 ? -1 : plain.indexOf(u')', at) - at + 1);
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

bool cleanSvgBytes(QByteArray& data, const QString& partName, QStringList* removed, QString* error, int depth);
bool isGzip(const QByteArray& data);
bool gunzip(const QByteArray& in, QByteArray* out);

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
        if (!isSvg(picture) && !holdsSvg(picture) && !(i == 0 && meta.contains("svg")))
            continue;
        if (depth >= kMaxNesting)
            return true;
        // A compressed picture is read inflated; one that does not inflate is not kept.
        if (isGzip(picture)) {
            QByteArray content;
            if (!gunzip(picture, &content))
                return true;
            picture = content;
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

bool isGzip(const QByteArray& data)
{
    return data.startsWith("\x1F\x8B");
}

// Runs a zlib stream over all of in; false when it fails or its output would pass limit.
template <typename Step>
bool runStream(z_stream& stream, const QByteArray& in, QByteArray* out, qint64 limit, Step step)
{
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    stream.avail_in = static_cast<uInt>(in.size());
    char buffer[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        rc = step(stream);
        out->append(buffer, static_cast<qsizetype>(sizeof buffer - stream.avail_out));
        if (out->size() > limit)
            return false;
        if (rc == Z_BUF_ERROR && stream.avail_in == 0)
            return false;
    }
    return rc == Z_STREAM_END;
}

// A gzip stream's content (an .svgz picture), within the size a part may have.
bool gunzip(const QByteArray& in, QByteArray* out)
{
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return false;
    const bool ok = runStream(stream, in, out, defaultLimits().maxEntryBytes,
                              [](z_stream& s) { return inflate(&s, Z_NO_FLUSH); });
    inflateEnd(&stream);
    return ok;
}

bool gzip(const QByteArray& in, QByteArray* out)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    const bool ok = runStream(stream, in, out, defaultLimits().maxEntryBytes,
                              [](z_stream& s) { return deflate(&s, Z_FINISH); });
    deflateEnd(&stream);
    return ok;
}

}  // namespace

bool isSvg(const QByteArray& data)
{
    QByteArray content;
    return xmlRootName(data) == QLatin1String("svg") ||
           (isGzip(data) && gunzip(data, &content) && xmlRootName(content) == QLatin1String("svg"));
}

bool cleanSvg(QByteArray& data, const QString& partName, QStringList* removed, QString* error)
{
    QByteArray content;
    if (!isGzip(data) || !gunzip(data, &content))
        return cleanSvgBytes(data, partName, removed, error, 0);
    // A compressed picture is written back compressed when it changed.
    const QByteArray before = content;
    if (!cleanSvgBytes(content, partName, removed, error, 0))
        return false;
    if (content == before)
        return true;
    QByteArray packed;
    if (!gzip(content, &packed)) {
        *error = kUnstrippable;
        return false;
    }
    data = packed;
    return true;
}

bool holdsSvg(const QByteArray& data)
{
    QByteArray content;
    const QByteArray& xml = isGzip(data) && gunzip(data, &content) ? content : data;
    return xmlRootName(xml) != QLatin1String("svg") && looksLikeXml(xml) && holdsSvgElement(xml);
}

}  // namespace WordProcessor::Strip
