#include "platform/WordXml.h"

#include <QDir>
#include <QStringDecoder>
#include <QUrl>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <unordered_set>

namespace WordProcessor::Xml {
namespace {

// Real documents nest a few dozen levels (tables in tables included); anything far deeper is
// refused before any of our walks meets it.
constexpr int kMaxXmlDepth = 1000;

// The element nesting depth of a parsed document, walked without recursion.
int xmlDepth(const pugi::xml_node root)
{
    int depth = 1;
    int deepest = 0;
    pugi::xml_node node = root.first_child();
    while (node) {
        deepest = std::max(deepest, depth);
        if (node.first_child()) {
            node = node.first_child();
            ++depth;
            continue;
        }
        while (!node.next_sibling()) {
            node = node.parent();
            --depth;
            if (!node || node == root)
                return deepest;
        }
        node = node.next_sibling();
    }
    return deepest;
}

const QString kInternalSubset =
    QStringLiteral("模板文件的部件“%1”带有内部文档类型定义（DTD）：其中声明的实体和属性默认值会由文字处理程序套用，"
                   "可能带入外部链接或宏而无法检查，为安全起见拒绝处理。请在文字处理程序中重新保存该模板后再试。");
const QString kOtherEncoding =
    QStringLiteral("模板文件的部件“%1”使用了无法检查的字符编码，无法确认其中没有链接和宏，为安全起见拒绝处理。");

// An XML part unit by unit: 16-bit units when its first bytes say UTF-16, else bytes (UTF-8 keeps
// every character of the markup in one byte).
class XmlUnits
{
public:
    explicit XmlUnits(const QByteArray& data)
        : m_data(data)
    {
        const auto byte = [&data](qsizetype i) { return i < data.size() ? static_cast<uchar>(data[i]) : 0x100; };
        if ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == '<' && byte(1) == 0)) {
            m_width = 2;
            m_little = true;
        } else if ((byte(0) == 0xFE && byte(1) == 0xFF) || (byte(0) == 0 && byte(1) == '<')) {
            m_width = 2;
        }
    }
    int width() const { return m_width; }
    bool littleEndian() const { return m_little; }
    qsizetype size() const { return m_data.size() / m_width; }
    char16_t at(qsizetype i) const
    {
        if (i >= size())
            return 0;
        if (m_width == 1)
            return static_cast<uchar>(m_data[i]);
        const uchar a = static_cast<uchar>(m_data[2 * i]);
        const uchar b = static_cast<uchar>(m_data[2 * i + 1]);
        return static_cast<char16_t>(m_little ? (b << 8 | a) : (a << 8 | b));
    }
    bool startsWith(qsizetype i, const char* ascii) const
    {
        for (; *ascii; ++ascii, ++i)
            if (QChar(at(i)).toLower() != QLatin1Char(*ascii))
                return false;
        return true;
    }
    // The first position in [from, to) where ascii starts (to the end when to is -1); -1 when
    // nowhere.
    qsizetype find(qsizetype from, const char* ascii, qsizetype to = -1) const
    {
        for (qsizetype i = from; i < (to < 0 ? size() : to); ++i)
            if (startsWith(i, ascii))
                return i;
        return -1;
    }
    QString text(qsizetype from, qsizetype to) const
    {
        if (m_width == 1)
            return QString::fromUtf8(m_data.mid(from, to - from));
        QString out;
        for (qsizetype i = from; i < to; ++i)
            out.append(QChar(at(i)));
        return out;
    }

private:
    const QByteArray& m_data;
    int m_width = 1;
    bool m_little = false;
};

bool isBlank(char16_t c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// What the head of an XML part holds before its first element.
struct Prolog {
    // Repeated: a second document type declaration, which no well-formed part has.
    enum Kind { Plain, OutsideDtd, InternalSubset, OtherEncoding, Repeated } kind = Plain;
    qsizetype begin = 0;  // the document type declaration, in units
    qsizetype end = 0;
    QString systemId;  // the DTD it names: its last quoted literal
    qsizetype root = -1;  // where the first element starts, when the scan got that far
    bool declared = false;  // an XML declaration opens the part
    bool cut = false;  // the data ended before the scan could tell what follows the prolog
};

// The encoding named by an XML declaration spanning [from, to), lower case; empty when none.
QString declaredEncoding(const XmlUnits& units, qsizetype from, qsizetype to)
{
    // Looked for within the declaration only: a part of many declarations is still read once.
    const qsizetype at = units.find(from, "encoding", to);
    if (at < 0)
        return {};
    qsizetype i = at + 8;
    while (i < to && (isBlank(units.at(i)) || units.at(i) == '='))
        ++i;
    const char16_t quote = units.at(i);
    if (quote != '"' && quote != '\'')
        return {};
    const qsizetype start = ++i;
    while (i < to && units.at(i) != quote)
        ++i;
    return units.text(start, i).toLower();
}

// Encodings in which this reading sees the markup as the office suite does: UTF-16, and those
// that write every character of the markup as its ASCII byte. Any other (UTF-7, UTF-32, EBCDIC)
// could spell a declaration that only the suite would read.
bool isReadableEncoding(const QString& encoding)
{
    if (encoding.isEmpty())
        return true;
    for (const char* name : {"utf-8", "utf8", "us-ascii", "ascii", "latin1", "gbk", "gb2312", "gb18030", "big5"})
        if (encoding == QLatin1String(name))
            return true;
    for (const char* prefix : {"utf-16", "iso-8859-", "iso8859-", "windows-125", "cp125"})
        if (encoding.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

Prolog readProlog(const QByteArray& data)
{
    const XmlUnits units(data);
    Prolog prolog;
    qsizetype i = 0;
    if (units.at(0) == 0xFEFF)
        i = 1;
    else if (units.width() == 1 && data.startsWith("\xEF\xBB\xBF"))
        i = 3;
    // Every step moves i forward past what it read, so the scan is linear in the part.
    for (;;) {
        while (i < units.size() && isBlank(units.at(i)))
            ++i;
        if (i >= units.size()) {
            prolog.cut = true;
            return prolog;
        }
        if (units.at(i) != '<') {
            prolog.kind = Prolog::OtherEncoding;
            return prolog;
        }
        if (units.startsWith(i, "<?")) {
            const qsizetype end = units.find(i + 2, "?>");
            if (end < 0) {
                prolog.cut = true;
                return prolog;
            }
            prolog.declared = prolog.declared || (units.startsWith(i, "<?xml") && isBlank(units.at(i + 5)));
            if (units.startsWith(i, "<?xml") && isBlank(units.at(i + 5)) &&
                !isReadableEncoding(declaredEncoding(units, i + 5, end))) {
                prolog.kind = Prolog::OtherEncoding;
                return prolog;
            }
            i = end + 2;
        } else if (units.startsWith(i, "<!--")) {
            const qsizetype end = units.find(i + 4, "-->");
            if (end < 0) {
                prolog.cut = true;
                return prolog;
            }
            i = end + 3;
        } else if (units.startsWith(i, "<!doctype")) {
            if (prolog.kind != Prolog::Plain) {
                prolog.kind = Prolog::Repeated;
                return prolog;
            }
            prolog.begin = i;
            char16_t quote = 0;
            qsizetype literal = 0;
            for (i += 9; i < units.size(); ++i) {
                const char16_t c = units.at(i);
                if (quote) {
                    if (c == quote) {
                        quote = 0;
                        prolog.systemId = units.text(literal, i);
                    }
                } else if (c == '"' || c == '\'') {
                    quote = c;
                    literal = i + 1;
                } else if (c == '[') {
                    prolog.kind = Prolog::InternalSubset;
                    return prolog;
                } else if (c == '>') {
                    prolog.kind = Prolog::OutsideDtd;
                    prolog.end = i + 1;
                    break;
                }
            }
            if (prolog.kind != Prolog::OutsideDtd) {
                prolog.cut = true;
                return prolog;
            }
            i = prolog.end;
        } else {
            prolog.root = i;
            // In the first bytes of a part, what looks like an element may be a declaration cut
            // short.
            prolog.cut = i + 9 >= units.size();
            return prolog;
        }
    }
}

// Whether a unit may start an XML name.
bool isNameStart(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c > 0x7F;
}

// A link as the office suite compares its scheme: lower case, without blanks or control characters.
QString squeezedLink(const char* value)
{
    QString url;
    for (const QChar c : QString::fromUtf8(value))
        if (c.unicode() > 0x20)
            url.append(c.toLower());
    return url;
}


// Converts bytes of a named encoding to UTF-8; false when the encoding is unknown here or the
// bytes are not text of it.
bool convertToUtf8(const QByteArray& data, const QString& encoding, QByteArray* out)
{
    const iconv_t cd = iconv_open("UTF-8", encoding.toLatin1().constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    out->resize(data.size() * 4 + 16);
    char* in = const_cast<char*>(data.constData());
    size_t inLeft = static_cast<size_t>(data.size());
    char* to = out->data();
    size_t outLeft = static_cast<size_t>(out->size());
    const bool ok = iconv(cd, &in, &inLeft, &to, &outLeft) != static_cast<size_t>(-1) &&
                    iconv(cd, nullptr, nullptr, &to, &outLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    out->truncate(to - out->data());
    return ok;
}

// A part's text as UTF-8, read in the encoding it declares as the office suite reads it: UTF-16
// by its byte order mark or its first characters, else the encoding its XML declaration names
// (UTF-8 when it names none; see below for a UTF-16 label on 8-bit bytes). False when the bytes
// are no text of that encoding.
bool readAsUtf8(const QByteArray& data, QByteArray* out)
{
    const XmlUnits units(data);
    if (units.width() == 2) {
        QStringDecoder decoder(units.littleEndian() ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        const QString text = decoder.decode(data);
        *out = text.toUtf8();
        return !decoder.hasError();
    }
    const qsizetype start = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    QString encoding;
    if (units.startsWith(start, "<?xml") && isBlank(units.at(start + 5))) {
        const qsizetype end = units.find(start + 5, "?>");
        if (end > 0)
            encoding = declaredEncoding(units, start + 5, end);
    }
    // A UTF-16 label on a part whose first bytes are 8-bit is a common writer's slip: the bytes
    // are read as they are, and the part, once written back, says UTF-8. No bytes read as markup
    // both ways (read in 16-bit units, 8-bit markup holds no "<"), so whatever the office suite
    // makes of the slip, it sees what is cleaned here or no document at all.
    if (encoding.startsWith(QLatin1String("utf-16"))) {
        *out = data;
        return true;
    }
    for (const char* same : {"", "utf-8", "utf8", "us-ascii", "ascii"})
        if (encoding == QLatin1String(same)) {
            *out = data;
            return true;
        }
    return convertToUtf8(data.mid(start), encoding, out);
}

}  // namespace

QString partKey(const QString& name)
{
    QString key = name.toCaseFolded();
    key.replace(u'\\', u'/');
    for (;;) {
        if (key.startsWith(u'/'))
            key.remove(0, 1);
        else if (key.startsWith(QLatin1String("./")))
            key.remove(0, 2);
        else
            return key;
    }
}

bool isPart(const Part& part, const QString& name)
{
    return partKey(part.name) == partKey(name);
}

Part* findPart(QList<Part>& parts, const QString& name)
{
    for (Part& p : parts)
        if (isPart(p, name))
            return &p;
    return nullptr;
}

bool XmlPart::load(const QByteArray& data)
{
    tooDeep = false;
    badEncoding = false;
    mislabelled = false;
    QByteArray utf8;
    if (!readAsUtf8(data, &utf8)) {
        badEncoding = true;
        doc.reset();
        return false;
    }
    const pugi::xml_parse_result parsed = doc.load_buffer(
        utf8.constData(), static_cast<size_t>(utf8.size()), pugi::parse_full & ~pugi::parse_doctype, pugi::encoding_utf8);
    // A part too large for the memory the fill may take ends the fill as such, not as a
    // damaged part.
    if (parsed.status == pugi::status_out_of_memory)
        throw std::bad_alloc();
    if (!parsed)
        return false;
    if (xmlDepth(doc) > kMaxXmlDepth) {
        tooDeep = true;
        doc.reset();
        return false;
    }
    // The part is written back as UTF-8, and its declaration says so.
    const bool narrow = XmlUnits(data).width() == 1;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_declaration && n.attribute("encoding")) {
            mislabelled =
                mislabelled || (narrow && QByteArray(n.attribute("encoding").value()).toLower().startsWith("utf-16"));
            n.attribute("encoding").set_value("UTF-8");
        }
    return true;
}

QString XmlPart::loadError() const
{
    return tooDeep ? kTooDeep : badEncoding ? kBadEncoding : kUnreadable;
}

QString XmlPart::stripError() const
{
    return tooDeep ? kTooDeep : badEncoding ? kBadEncoding : kUnstrippable;
}

QByteArray XmlPart::save() const
{
    struct Writer : pugi::xml_writer {
        QByteArray out;
        void write(const void* data, size_t size) override
        {
            out.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
        }
    } writer;
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.out;
}

bool nameIs(pugi::xml_node node, const char* name)
{
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

const char* localName(const char* name)
{
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

bool localIs(pugi::xml_node node, const char* local)
{
    return node.type() == pugi::node_element && std::strcmp(localName(node.name()), local) == 0;
}

const char* attributeOf(pugi::xml_node node, const char* local)
{
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        if (std::strcmp(localName(a.name()), local) == 0)
            return a.value();
    return "";
}

void unwrap(pugi::xml_node element)
{
    pugi::xml_node parent = element.parent();
    while (pugi::xml_node child = element.first_child())
        parent.insert_move_before(child, element);
    parent.remove_child(element);
}

pugi::xml_node nextSkipping(pugi::xml_node node)
{
    while (node) {
        if (node.next_sibling())
            return node.next_sibling();
        node = node.parent();
    }
    return {};
}

pugi::xml_node nextInto(pugi::xml_node node)
{
    return node.first_child() ? node.first_child() : nextSkipping(node);
}

std::vector<pugi::xml_node> nodesBetween(pugi::xml_node start, pugi::xml_node end,
                                         const std::function<bool(pugi::xml_node)>& removable)
{
    std::vector<pugi::xml_node> found;
    if (!end)
        return found;
    // The nodes holding end, gathered once: asking each node whether it holds end would walk
    // end's ancestors again for every node on the way.
    std::unordered_set<pugi::xml_node_struct*> holders;
    for (pugi::xml_node n = end.parent(); n; n = n.parent())
        holders.insert(n.internal_object());
    pugi::xml_node node = nextSkipping(start);
    while (node && node != end) {
        if (holders.count(node.internal_object())) {
            node = nextInto(node);
        } else if (removable(node)) {
            found.push_back(node);
            node = nextSkipping(node);
        } else {
            node = nextInto(node);
        }
    }
    if (!node)
        found.clear();
    return found;
}

bool removeAll(pugi::xml_node root, const std::function<bool(pugi::xml_node)>& doomed)
{
    std::vector<pugi::xml_node> found;
    pugi::xml_node node = root.first_child();
    while (node && node != root) {
        if (doomed(node)) {
            found.push_back(node);
        } else if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != root && !node.next_sibling())
            node = node.parent();
        if (node != root)
            node = node.next_sibling();
    }
    for (pugi::xml_node n : found)
        n.parent().remove_child(n);
    return !found.empty();
}

bool editXml(Part& part, const std::function<bool(pugi::xml_document&)>& change, QString* error)
{
    XmlPart xml;
    if (!xml.load(part.data)) {
        *error = xml.stripError();
        return false;
    }
    if (change(xml.doc) || xml.mislabelled)
        part.data = xml.save();
    return true;
}

bool isMacroUrl(const char* value)
{
    const QString url = squeezedLink(value);
    for (const char* scheme : {"vnd.sun.star.script:", "macro:", "service:", "javascript:", "vbscript:"})
        if (url.startsWith(QLatin1String(scheme)))
            return true;
    return false;
}

bool isScriptUrl(const char* value)
{
    const QString url = squeezedLink(value);
    return isMacroUrl(value) || url.startsWith(QLatin1String(".uno:")) || url.startsWith(QLatin1String("slot:"));
}

bool isDataUrl(const char* value)
{
    return squeezedLink(value).startsWith(QLatin1String("data:"));
}

QString xmlHeadRootName(const QByteArray& head, bool* needMore)
{
    const Prolog prolog = readProlog(head);
    *needMore = prolog.cut;
    if (prolog.root < 0 || prolog.kind == Prolog::OtherEncoding || prolog.kind == Prolog::Repeated)
        return {};
    const XmlUnits units(head);
    qsizetype i = prolog.root + 1;
    if (!isNameStart(units.at(i)))
        return {};
    const qsizetype start = i;
    while (i < units.size() && !isBlank(units.at(i)) && units.at(i) != '>' && units.at(i) != '/')
        ++i;
    *needMore = *needMore || i >= units.size();
    return units.text(start, i).section(u':', -1);
}

QString xmlRootName(const QByteArray& data)
{
    bool needMore = false;
    return xmlHeadRootName(data, &needMore);
}

bool looksLikeXml(const QByteArray& data)
{
    const Prolog prolog = readProlog(data);
    return prolog.declared || prolog.kind == Prolog::InternalSubset || prolog.kind == Prolog::Repeated ||
           !xmlRootName(data).isEmpty();
}

bool isOdtTextType(const QByteArray& mimetype)
{
    return mimetype == "application/vnd.oasis.opendocument.text" ||
           mimetype == "application/vnd.oasis.opendocument.text-template";
}

bool holdsBothFormats(QList<Part>& parts)
{
    return findPart(parts, QStringLiteral("[Content_Types].xml")) &&
           (findPart(parts, QStringLiteral("mimetype")) || findPart(parts, QStringLiteral("META-INF/manifest.xml")));
}

bool isWebUrl(const char* value)
{
    const QString url = squeezedLink(value);
    for (const char* scheme : {"http://", "https://", "mailto:"})
        if (url.startsWith(QLatin1String(scheme)))
            return true;
    return false;
}

bool hasScheme(const char* value)
{
    QString url = squeezedLink(value);
    url.replace(u'\\', u'/');
    if (url.startsWith(QLatin1String("//")))
        return true;
    if (url.startsWith(u'#'))
        return false;
    const qsizetype colon = url.indexOf(u':');
    const qsizetype slash = url.indexOf(u'/');
    return colon > 0 && (slash < 0 || colon < slash);
}

bool leadsOutOfPackage(const char* value)
{
    if (hasScheme(value))
        return true;
    QString path = QUrl::fromPercentEncoding(QByteArray(value)).trimmed();
    path.replace(u'\\', u'/');
    if (path.startsWith(u'#'))
        return false;
    if (path.startsWith(u'/') || path.startsWith(QLatin1String("..")))
        return true;
    const QString clean = QDir::cleanPath(path);
    return clean == QLatin1String("..") || clean.startsWith(QLatin1String("../"));
}

bool hasXmlName(const QString& name)
{
    const QString key = partKey(name);
    return key.endsWith(QLatin1String(".xml")) || key.endsWith(QLatin1String(".rels")) ||
           key.endsWith(QLatin1String(".rdf"));
}

bool clearDocumentType(Part& part, QStringList* removed, QString* error)
{
    const Prolog prolog = readProlog(part.data);
    switch (prolog.kind) {
    case Prolog::Plain:
        return true;
    case Prolog::InternalSubset:
        *error = kInternalSubset.arg(part.name);
        return false;
    case Prolog::OtherEncoding:
        *error = kOtherEncoding.arg(part.name);
        return false;
    case Prolog::Repeated:
        *error = kUnstrippable;
        return false;
    case Prolog::OutsideDtd:
        break;
    }
    // Only a DTD outside the package is worth a word: one named inside it would be a part here.
    const XmlUnits units(part.data);
    if (leadsOutOfPackage(prolog.systemId.toUtf8().constData()))
        removed->append(removedReference(part.name, units.text(prolog.begin, prolog.end)));
    part.data.remove(prolog.begin * units.width(), (prolog.end - prolog.begin) * units.width());
    return true;
}

bool clearDocumentTypes(QList<Part>* parts, const std::function<bool(const Part&)>& isXml, QStringList* removed,
                        QString* error)
{
    for (Part& part : *parts)
        if (isXml(part) && !clearDocumentType(part, removed, error))
            return false;
    return true;
}

namespace {
thread_local UnpackBudget* t_budget = nullptr;
}

UnpackBudget::UnpackBudget(qint64 bytes)
    : m_left(bytes)
    , m_outer(t_budget)
{
    t_budget = this;
}

UnpackBudget::~UnpackBudget()
{
    t_budget = m_outer;
}

bool UnpackBudget::take(qint64 bytes)
{
    UnpackBudget* budget = t_budget;
    if (!budget)
        return true;
    if (budget->m_spent || bytes > budget->m_left) {
        budget->m_spent = true;
        return false;
    }
    budget->m_left -= bytes;
    return true;
}

bool UnpackBudget::spent()
{
    return t_budget && t_budget->m_spent;
}

bool UnpackBudget::active()
{
    return t_budget != nullptr;
}

qint64 UnpackBudget::forTemplate(qint64 templateBytes, const Limits& limits)
{
    return std::min(limits.maxTotalBytes, std::max(limits.freeUnpackBytes, limits.maxRatio * std::max<qint64>(templateBytes, 1)));
}

QString removedReference(const QString& partName, const QString& target)
{
    return partName + QStringLiteral(" → ") + target;
}

}  // namespace WordProcessor::Xml
