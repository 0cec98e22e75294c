#include "platform/WordProcessor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUrl>

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace WordProcessor {
namespace {

const QString kUnreadable = QStringLiteral("模板文件已损坏或无法读取。");
const QString kTooLarge = QStringLiteral("模板文件解压后过大或结构异常，为安全起见拒绝处理。");
const QString kTooDeep = QStringLiteral("模板文件中的 XML 内容嵌套层次过深，为安全起见拒绝处理。");
const QString kUnstrippable = QStringLiteral("模板文件的结构部分无法读取，无法去除其中的宏，为安全起见拒绝处理。");
const QString kDuplicateEntry =
    QStringLiteral("模板文件中有两个同名的部件“%1”，无法确定哪一个有效，为安全起见拒绝处理。");

// Real documents nest a few dozen levels (tables in tables included); anything far deeper is
// refused before any of our walks meets it.
constexpr int kMaxXmlDepth = 1000;

const char* const kOdtMime = "application/vnd.oasis.opendocument.text";
const char* const kDocxMain = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";

struct ZipCloser {
    void operator()(zip_t* z) const
    {
        if (z)
            zip_discard(z);
    }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

ZipHandle openZip(const QString& path)
{
    int error = 0;
    return ZipHandle(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error));
}

// Reads at most limit bytes of one entry; false when it holds more or cannot be read.
bool readEntry(zip_t* z, zip_uint64_t index, qint64 limit, QByteArray* out)
{
    zip_file_t* f = zip_fopen_index(z, index, 0);
    if (!f)
        return false;
    out->clear();
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(f, buffer, sizeof buffer);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (out->size() + n > limit) {
            ok = false;
            break;
        }
        out->append(buffer, static_cast<qsizetype>(n));
    }
    zip_fclose(f);
    return ok;
}

bool isZip(const QByteArray& head)
{
    return head.startsWith("PK\x03\x04");
}

bool isCompoundFile(const QByteArray& head)
{
    return head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"));
}

// Entry names of a package are compared in one form: case folded, backslashes as "/", no leading
// "/" or "./". Zip tools and the office suite take these spellings for one entry, so neither the
// refusal of twins nor a macro rule may tell them apart.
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

// ---- XML helpers ----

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

struct XmlPart {
    pugi::xml_document doc;
    bool tooDeep = false;
    // False when the data is no well-formed XML or nests deeper than any document does.
    bool load(const QByteArray& data)
    {
        tooDeep = false;
        if (!doc.load_buffer(data.constData(), static_cast<size_t>(data.size()), pugi::parse_full & ~pugi::parse_doctype,
                             pugi::encoding_utf8))
            return false;
        if (xmlDepth(doc) > kMaxXmlDepth) {
            tooDeep = true;
            doc.reset();
            return false;
        }
        return true;
    }
    QString loadError() const { return tooDeep ? kTooDeep : kUnreadable; }
    QByteArray save() const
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
};

bool contains(pugi::xml_node ancestor, pugi::xml_node node)
{
    for (pugi::xml_node n = node; n; n = n.parent())
        if (n == ancestor)
            return true;
    return false;
}

// The next node in document order after node and everything inside it.
pugi::xml_node nextSkipping(pugi::xml_node node)
{
    while (node) {
        if (node.next_sibling())
            return node.next_sibling();
        node = node.parent();
    }
    return {};
}

// The next node in document order (the first child first).
pugi::xml_node nextInto(pugi::xml_node node)
{
    return node.first_child() ? node.first_child() : nextSkipping(node);
}

// The nodes between start and end (in document order) that removable accepts, outermost only;
// nodes holding end are entered, never removed. Empty when end does not follow start.
std::vector<pugi::xml_node> nodesBetween(pugi::xml_node start, pugi::xml_node end,
                                         const std::function<bool(pugi::xml_node)>& removable)
{
    std::vector<pugi::xml_node> found;
    if (!end)
        return found;
    pugi::xml_node node = nextSkipping(start);
    while (node && node != end) {
        if (contains(node, end)) {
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

// Characters that XML 1.0 cannot carry are dropped; every line ending counts as one break.
QStringList valueLines(const QString& value)
{
    QString clean;
    clean.reserve(value.size());
    for (const QChar c : value) {
        const ushort u = c.unicode();
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r')
            continue;
        if (u == 0xFFFE || u == 0xFFFF)
            continue;
        clean.append(c);
    }
    clean.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    clean.replace(u'\r', u'\n');
    return clean.split(u'\n');
}

bool nameIs(pugi::xml_node node, const char* name)
{
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

// ---- DOCX ----

bool docxRemovable(pugi::xml_node n)
{
    return nameIs(n, "w:r") || nameIs(n, "w:p") || nameIs(n, "w:tbl");
}

bool docxBlockContainer(pugi::xml_node n)
{
    for (const char* name : {"w:body", "w:tc", "w:tbl", "w:tr", "w:hdr", "w:ftr", "w:document"})
        if (nameIs(n, name))
            return true;
    return false;
}

pugi::xml_node firstRunProperties(const std::vector<pugi::xml_node>& removed, pugi::xml_node start)
{
    for (pugi::xml_node n : removed) {
        if (nameIs(n, "w:r") && n.child("w:rPr"))
            return n.child("w:rPr");
        if (pugi::xml_node r = n.find_node([](pugi::xml_node c) { return nameIs(c, "w:r"); }))
            if (r.child("w:rPr"))
                return r.child("w:rPr");
    }
    for (pugi::xml_node n = start.previous_sibling(); n; n = n.previous_sibling())
        if (nameIs(n, "w:r"))
            return n.child("w:rPr");
    for (pugi::xml_node n = start.next_sibling(); n; n = n.next_sibling())
        if (nameIs(n, "w:r"))
            return n.child("w:rPr");
    return {};
}

void fillDocxBookmark(pugi::xml_node root, pugi::xml_node start, const QString& value)
{
    const pugi::char_t* id = start.attribute("w:id").value();
    pugi::xml_node end = root.find_node([id](pugi::xml_node n) {
        return nameIs(n, "w:bookmarkEnd") && std::strcmp(n.attribute("w:id").value(), id) == 0;
    });
    std::vector<pugi::xml_node> removed = nodesBetween(start, end, docxRemovable);

    pugi::xml_node run;
    if (docxBlockContainer(start.parent())) {
        // The bookmark stands between paragraphs: the value goes to the start of the next one,
        // which loses its runs but stays.
        pugi::xml_node p = start;
        while ((p = nextInto(p)) && !nameIs(p, "w:p")) {
        }
        if (!p)
            return;
        std::vector<pugi::xml_node> kept;
        for (pugi::xml_node n : removed) {
            if (n != p) {
                kept.push_back(n);
                continue;
            }
            for (pugi::xml_node r : p.children("w:r"))
                kept.push_back(r);
        }
        removed.swap(kept);
        run = p.child("w:pPr") ? p.insert_child_after("w:r", p.child("w:pPr")) : p.prepend_child("w:r");
    } else {
        run = start.parent().insert_child_after("w:r", start);
    }
    if (pugi::xml_node rPr = firstRunProperties(removed, start))
        run.append_copy(rPr);
    const QStringList lines = valueLines(value);
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            run.append_child("w:br");
        pugi::xml_node t = run.append_child("w:t");
        t.append_attribute("xml:space") = "preserve";
        t.append_child(pugi::node_pcdata).set_value(lines[i].toUtf8().constData());
    }
    for (pugi::xml_node n : removed)
        n.parent().remove_child(n);
}

bool isDocxFillPart(const QString& name)
{
    const QString n = partKey(name);
    return n == QLatin1String("word/document.xml") ||
           (n.startsWith(QLatin1String("word/header")) && n.endsWith(QLatin1String(".xml"))) ||
           (n.startsWith(QLatin1String("word/footer")) && n.endsWith(QLatin1String(".xml")));
}

pugi::xml_node findDocxBookmark(pugi::xml_node root, const QByteArray& name)
{
    return root.find_node([&name](pugi::xml_node n) {
        return nameIs(n, "w:bookmarkStart") && name == n.attribute("w:name").value();
    });
}

// ---- ODT ----

bool odtRemovable(pugi::xml_node n)
{
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
        return true;
    for (const char* name : {"text:span", "text:s", "text:tab", "text:line-break", "text:a", "text:p", "text:h",
                             "table:table", "text:list"})
        if (nameIs(n, name))
            return true;
    return false;
}

void fillOdtBookmark(pugi::xml_node root, pugi::xml_node start, const QString& value)
{
    std::vector<pugi::xml_node> removed;
    if (nameIs(start, "text:bookmark-start")) {
        const pugi::char_t* name = start.attribute("text:name").value();
        pugi::xml_node end = root.find_node([name](pugi::xml_node n) {
            return nameIs(n, "text:bookmark-end") && std::strcmp(n.attribute("text:name").value(), name) == 0;
        });
        removed = nodesBetween(start, end, odtRemovable);
    }
    pugi::xml_node last = start;
    const QStringList lines = valueLines(value);
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            last = start.parent().insert_child_after("text:line-break", last);
        if (!lines[i].isEmpty()) {
            last = start.parent().insert_child_after(pugi::node_pcdata, last);
            last.set_value(lines[i].toUtf8().constData());
        }
    }
    for (pugi::xml_node n : removed)
        n.parent().remove_child(n);
}

bool isOdtFillPart(const QString& name)
{
    const QString n = partKey(name);
    return n == QLatin1String("content.xml") || n == QLatin1String("styles.xml");
}

pugi::xml_node findOdtBookmark(pugi::xml_node root, const QByteArray& name)
{
    return root.find_node([&name](pugi::xml_node n) {
        return (nameIs(n, "text:bookmark") || nameIs(n, "text:bookmark-start")) && name == n.attribute("text:name").value();
    });
}

Part* findPart(QList<Part>& parts, const QString& name)
{
    for (Part& p : parts)
        if (isPart(p, name))
            return &p;
    return nullptr;
}

// ---- macro parts ----
//
// Macro parts are known by what the package says they are (content types and relationship types
// of a DOCX, sub-documents of an ODT's manifest), wherever they lie and whatever they are named;
// the usual names are caught too. A structural part that cannot be read is a refusal: the macros
// could not be taken out for sure.

bool isDocxMacroName(const QString& name)
{
    const QString n = partKey(name);
    return n.contains(QLatin1String("vbaproject")) || n.contains(QLatin1String("vbadata")) ||
           n == QLatin1String("word/customizations.xml") || n.startsWith(QLatin1String("word/activex/"));
}

bool isDocxMacroContentType(const QString& type)
{
    const QString t = type.toLower();
    for (const char* kind : {"vbaproject", "vbadata", "activex", "keymapcustomizations", "attachedtoolbars"})
        if (t.contains(QLatin1String(kind)))
            return true;
    return false;
}

bool isDocxMacroRelationship(const QString& type)
{
    const QString t = type.toLower();
    for (const char* kind : {"/vbaproject", "/vbaprojectsignature", "/wordvbadata", "/keymapcustomizations",
                             "/attachedtoolbars", "/control", "/activexcontrolbinary"})
        if (t.endsWith(QLatin1String(kind)))
            return true;
    return false;
}

// The part a relationship of relsName points to, as a part key ("" when it points outside).
QString relationshipTarget(const QString& relsName, pugi::xml_node relationship)
{
    if (QString::fromUtf8(relationship.attribute("TargetMode").value()).compare(QLatin1String("External"), Qt::CaseInsensitive) == 0)
        return {};
    QString target = QUrl::fromPercentEncoding(QByteArray(relationship.attribute("Target").value()));
    target.replace(u'\\', u'/');
    if (target.startsWith(u'/'))
        return partKey(QDir::cleanPath(target));
    // "dir/_rels/name.rels" describes "dir/name", whose folder the target is relative to.
    QString folder = partKey(relsName).section(u'/', 0, -2);
    folder = folder.endsWith(QLatin1String("_rels")) ? folder.chopped(5) : folder;
    return partKey(QDir::cleanPath(folder + target));
}

// The part a relationships part describes ("dir/_rels/name.rels" → "dir/name"), as a part key.
QString relationshipsSource(const QString& relsName)
{
    const QString key = partKey(relsName);
    const QString file = key.section(u'/', -1);
    QString folder = key.left(key.size() - file.size());
    if (folder.endsWith(QLatin1String("_rels/")))
        folder.chop(6);
    return folder + file.chopped(std::min<qsizetype>(file.size(), 5));
}

// A document's attached template is loaded from where the relationship points, typically a
// server: the filled copy keeps no such link.
bool isAttachedTemplateRelationship(pugi::xml_node relationship)
{
    return QString::fromUtf8(relationship.attribute("Type").value())
        .endsWith(QLatin1String("/attachedTemplate"), Qt::CaseInsensitive);
}

// How a reference taken out of a part that stays is reported beside the removed parts.
QString removedReference(const QString& partName, const QString& target)
{
    return partName + QStringLiteral(" → ") + target;
}

// The local name of an element or attribute, without its prefix.
const char* localName(const char* name)
{
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

// The relationships part of a part: "dir/name" → "dir/_rels/name.rels".
QString relationshipsPartOf(const QString& name)
{
    const qsizetype slash = name.lastIndexOf(u'/');
    return name.left(slash + 1) + QStringLiteral("_rels/") + name.mid(slash + 1) + QStringLiteral(".rels");
}

// Rewrites one XML part; the change function says whether it changed anything. False when the
// part cannot be read.
bool editXml(Part& part, const std::function<bool(pugi::xml_document&)>& change, QString* error)
{
    XmlPart xml;
    if (!xml.load(part.data)) {
        *error = xml.tooDeep ? kTooDeep : kUnstrippable;
        return false;
    }
    if (change(xml.doc))
        part.data = xml.save();
    return true;
}

// Removes every node below root that doomed accepts (with everything inside it), walking
// without recursion.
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

void takeParts(QList<Part>* parts, const QSet<QString>& doomed, QStringList* removed)
{
    for (qsizetype i = 0; i < parts->size();) {
        if (doomed.contains(partKey((*parts)[i].name)))
            removed->append(parts->takeAt(i).name);
        else
            ++i;
    }
}

bool stripDocxMacros(QList<Part>* parts, QStringList* removed, QString* error)
{
    Part* types = findPart(*parts, QStringLiteral("[Content_Types].xml"));
    if (!types) {
        *error = kUnstrippable;
        return false;
    }
    // Which parts are macro parts: by content type, by name and by the relationships that point to them.
    QHash<QString, QString> defaults;   // extension → content type
    QHash<QString, QString> overrides;  // part name → content type
    {
        XmlPart xml;
        if (!xml.load(types->data)) {
            *error = xml.tooDeep ? kTooDeep : kUnstrippable;
            return false;
        }
        for (const pugi::xpath_node& x : xml.doc.select_nodes("//Default | //Override")) {
            const pugi::xml_node n = x.node();
            const QString type = QString::fromUtf8(n.attribute("ContentType").value());
            if (nameIs(n, "Default"))
                defaults.insert(QString::fromUtf8(n.attribute("Extension").value()).toLower(), type);
            else if (nameIs(n, "Override"))
                overrides.insert(partKey(QDir::cleanPath(QString::fromUtf8(n.attribute("PartName").value()))), type);
        }
    }
    QSet<QString> doomed;
    for (const Part& part : *parts) {
        const QString key = partKey(part.name);
        const QString type = overrides.value(key, defaults.value(QFileInfo(part.name).suffix().toLower()));
        if (isDocxMacroName(part.name) || isDocxMacroContentType(type))
            doomed.insert(key);
    }
    QSet<QString> templateHolders;  // parts that name an attached template (the settings part)
    for (const Part& part : *parts) {
        if (!part.name.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive))
            continue;
        XmlPart xml;
        if (!xml.load(part.data)) {
            *error = xml.tooDeep ? kTooDeep : kUnstrippable;
            return false;
        }
        for (const pugi::xpath_node& x : xml.doc.select_nodes("//Relationship")) {
            const pugi::xml_node n = x.node();
            const QString target = relationshipTarget(part.name, n);
            if (!target.isEmpty() && isDocxMacroRelationship(QString::fromUtf8(n.attribute("Type").value())))
                doomed.insert(target);
            if (isAttachedTemplateRelationship(n))
                templateHolders.insert(relationshipsSource(part.name));
        }
    }
    // A removed part's own relationships go with it.
    for (const QString& key : QSet<QString>(doomed))
        doomed.insert(partKey(relationshipsPartOf(key)));
    takeParts(parts, doomed, removed);

    for (Part& part : *parts) {
        bool ok = true;
        if (isPart(part, QStringLiteral("[Content_Types].xml"))) {
            ok = editXml(part, [&doomed](pugi::xml_document& doc) {
                bool changed = removeAll(doc, [&doomed](pugi::xml_node n) {
                    const QString partName = QDir::cleanPath(QString::fromUtf8(n.attribute("PartName").value()));
                    return (nameIs(n, "Override") && doomed.contains(partKey(partName))) ||
                           isDocxMacroContentType(QString::fromUtf8(n.attribute("ContentType").value()));
                });
                // The main part becomes a plain document (no macros, not a template).
                for (pugi::xml_node n : doc.child("Types").children("Override")) {
                    const QString type = QString::fromUtf8(n.attribute("ContentType").value()).toLower();
                    if (type.endsWith(QLatin1String(".main+xml")) &&
                        (type.contains(QLatin1String("ms-word.")) ||
                         type.contains(QLatin1String("wordprocessingml.template")))) {
                        n.attribute("ContentType").set_value(kDocxMain);
                        changed = true;
                    }
                }
                return changed;
            }, error);
        } else if (part.name.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive)) {
            const QString relsName = part.name;
            ok = editXml(part, [&doomed, &relsName, removed](pugi::xml_document& doc) {
                return removeAll(doc, [&doomed, &relsName, removed](pugi::xml_node n) {
                    if (!nameIs(n, "Relationship"))
                        return false;
                    if (isAttachedTemplateRelationship(n)) {
                        removed->append(removedReference(relsName, QString::fromUtf8(n.attribute("Target").value())));
                        return true;
                    }
                    const QString target = relationshipTarget(relsName, n);
                    return isDocxMacroRelationship(QString::fromUtf8(n.attribute("Type").value())) ||
                           (!target.isEmpty() && doomed.contains(target));
                });
            }, error);
        } else if (templateHolders.contains(partKey(part.name))) {
            // The settings' own mention of the template goes with its relationship.
            ok = editXml(part, [](pugi::xml_document& doc) {
                return removeAll(doc, [](pugi::xml_node n) {
                    return n.type() == pugi::node_element && std::strcmp(localName(n.name()), "attachedTemplate") == 0;
                });
            }, error);
        }
        if (!ok)
            return false;
    }
    return true;
}

// The content or styles part of the document or of an object inside it.
bool isOdtContentOrStyles(const QString& name)
{
    const QString file = partKey(name).section(u'/', -1);
    return file == QLatin1String("content.xml") || file == QLatin1String("styles.xml");
}

// Media types of embedded objects that the office suite opens as documents, with their own Basic
// libraries: OpenDocument and the older formats it still reads.
bool isOdtDocumentType(const QString& type)
{
    for (const char* prefix :
         {"application/vnd.oasis.opendocument.", "application/vnd.sun.xml.", "application/vnd.stardivision."})
        if (type.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    return false;
}

// The folders of an ODT package that hold a document of their own: the package itself and every
// embedded object, whether the manifest names it or a content or styles part shows it.
QStringList odtDocumentFolders(const QList<Part>& parts, pugi::xml_node manifest)
{
    QSet<QString> folders{QString()};
    for (const pugi::xpath_node& x : manifest.select_nodes("//manifest:file-entry")) {
        const pugi::xml_node n = x.node();
        const QString path = QString::fromUtf8(n.attribute("manifest:full-path").value());
        const QString type = QString::fromUtf8(n.attribute("manifest:media-type").value());
        const QString folder = partKey(path);
        if (folder.endsWith(u'/') && isOdtDocumentType(type))
            folders.insert(folder);
    }
    for (const Part& part : parts) {
        if (isOdtContentOrStyles(part.name)) {
            const QString key = partKey(part.name);
            folders.insert(key.left(key.lastIndexOf(u'/') + 1));
        }
    }
    return QStringList(folders.cbegin(), folders.cend());
}

// Basic libraries, scripts and dialogs of the document or of any object inside it (folders as
// part keys).
bool isOdtMacroPart(const QString& name, const QStringList& folders)
{
    const QString key = partKey(name);
    for (const QString& folder : folders) {
        if (!key.startsWith(folder))
            continue;
        const QString rest = key.mid(folder.size());
        if (rest.startsWith(QLatin1String("basic/")) || rest.startsWith(QLatin1String("scripts/")) ||
            rest.startsWith(QLatin1String("dialogs/")))
            return true;
    }
    return false;
}

// Links that run code when followed or loaded: the office suite's script, macro, service and
// command URLs, and browser scripts. Blanks and control characters inside the scheme do not hide it.
bool isScriptUrl(const char* value)
{
    QString url;
    for (const QChar c : QString::fromUtf8(value))
        if (c.unicode() > 0x20)
            url.append(c.toLower());
    for (const char* scheme :
         {"vnd.sun.star.script:", "macro:", "service:", ".uno:", "slot:", "javascript:", "vbscript:"})
        if (url.startsWith(QLatin1String(scheme)))
            return true;
    return false;
}

// Takes every script link out of an OpenDocument part, reporting each. A hyperlink that would
// run a script is replaced by its own content, so the text and its layout stay; any other element
// only loses the link.
bool removeScriptLinks(pugi::xml_document& doc, const QString& partName, QStringList* removed)
{
    std::vector<pugi::xml_node> unwrap;
    bool changed = false;
    for (pugi::xml_node n = doc.first_child(); n; n = nextInto(n)) {
        if (n.type() != pugi::node_element)
            continue;
        const bool link = nameIs(n, "text:a") || nameIs(n, "draw:a");
        for (pugi::xml_attribute a = n.first_attribute(); a;) {
            const pugi::xml_attribute next = a.next_attribute();
            if (std::strcmp(localName(a.name()), "href") == 0 && isScriptUrl(a.value())) {
                removed->append(removedReference(partName, QString::fromUtf8(a.value())));
                changed = true;
                if (link) {
                    unwrap.push_back(n);
                    break;
                }
                n.remove_attribute(a);
            }
            a = next;
        }
    }
    for (pugi::xml_node link : unwrap) {
        pugi::xml_node parent = link.parent();
        while (pugi::xml_node child = link.first_child())
            parent.insert_move_before(child, link);
        parent.remove_child(link);
    }
    return changed;
}

bool stripOdtMacros(QList<Part>* parts, QStringList* removed, QString* error)
{
    XmlPart manifest;
    Part* manifestPart = findPart(*parts, QStringLiteral("META-INF/manifest.xml"));
    if (manifestPart && !manifest.load(manifestPart->data)) {
        *error = manifest.tooDeep ? kTooDeep : kUnstrippable;
        return false;
    }
    const QStringList folders = odtDocumentFolders(*parts, manifest.doc);
    for (qsizetype i = 0; i < parts->size();) {
        if (isOdtMacroPart((*parts)[i].name, folders))
            removed->append(parts->takeAt(i).name);
        else
            ++i;
    }
    for (Part& part : *parts) {
        bool ok = true;
        if (isPart(part, QStringLiteral("META-INF/manifest.xml"))) {
            ok = editXml(part, [&folders](pugi::xml_document& doc) {
                return removeAll(doc, [&folders](pugi::xml_node n) {
                    return nameIs(n, "manifest:file-entry") &&
                           isOdtMacroPart(QString::fromUtf8(n.attribute("manifest:full-path").value()), folders);
                });
            }, error);
        } else if (isOdtContentOrStyles(part.name)) {
            // Event bindings and script links call scripts: they go with the script parts.
            const QString partName = part.name;
            ok = editXml(part, [&partName, removed](pugi::xml_document& doc) {
                const bool listeners = removeAll(doc, [](pugi::xml_node n) {
                    return nameIs(n, "office:scripts") || nameIs(n, "office:event-listeners") ||
                           nameIs(n, "script:event-listener");
                });
                return removeScriptLinks(doc, partName, removed) || listeners;
            }, error);
        }
        if (!ok)
            return false;
    }
    return true;
}


}  // namespace

Limits defaultLimits()
{
    return Limits{};
}

QStringList templateNamePatterns()
{
    return {QStringLiteral("*.docx"), QStringLiteral("*.docm"), QStringLiteral("*.dotx"), QStringLiteral("*.dotm"),
            QStringLiteral("*.odt"),  QStringLiteral("*.ott"),  QStringLiteral("*.doc"),  QStringLiteral("*.dot")};
}

Format detectFormat(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Format::Unknown;
    const QByteArray head = file.read(8);
    file.close();
    if (isCompoundFile(head))
        return Format::Doc;
    if (!isZip(head))
        return Format::Unknown;
    ZipHandle z = openZip(path);
    if (!z)
        return Format::Unknown;
    const zip_int64_t mime = zip_name_locate(z.get(), "mimetype", 0);
    if (mime >= 0) {
        QByteArray type;
        if (readEntry(z.get(), static_cast<zip_uint64_t>(mime), 200, &type) && type.trimmed().startsWith(kOdtMime))
            return Format::Odt;
        return Format::Unknown;
    }
    if (zip_name_locate(z.get(), "[Content_Types].xml", 0) >= 0 && zip_name_locate(z.get(), "word/document.xml", 0) >= 0)
        return Format::Docx;
    return Format::Unknown;
}

bool readPackage(const QString& path, QList<Part>* parts, QString* error, const Limits& limits)
{
    parts->clear();
    ZipHandle z = openZip(path);
    if (!z) {
        *error = kUnreadable;
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    if (count < 0 || count > limits.maxEntries) {
        *error = count < 0 ? kUnreadable : kTooLarge;
        return false;
    }
    qint64 total = 0;
    // Two entries of one name would be read one way here and another way by the writer or the
    // office suite, so a macro part could hide behind its twin: such a package is refused.
    QSet<QString> names;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            *error = kUnreadable;
            return false;
        }
        // The sizes the archive declares are checked first; the reading checks them again, since
        // a crafted archive may declare less than it unpacks to.
        const qint64 size = (st.valid & ZIP_STAT_SIZE) ? static_cast<qint64>(st.size) : 0;
        const qint64 packed = (st.valid & ZIP_STAT_COMP_SIZE) ? static_cast<qint64>(st.comp_size) : 0;
        if (size > limits.maxEntryBytes || total + size > limits.maxTotalBytes ||
            (size > 1024 * 1024 && size > limits.maxRatio * std::max<qint64>(packed, 1))) {
            *error = kTooLarge;
            return false;
        }
        Part part;
        part.name = QString::fromUtf8(st.name);
        const QString key = partKey(part.name);
        if (names.contains(key)) {
            *error = kDuplicateEntry.arg(part.name);
            return false;
        }
        names.insert(key);
        if (!readEntry(z.get(), static_cast<zip_uint64_t>(i), std::min(limits.maxEntryBytes, limits.maxTotalBytes - total),
                       &part.data)) {
            *error = kTooLarge;
            return false;
        }
        if (part.data.size() > 1024 * 1024 && part.data.size() > limits.maxRatio * std::max<qint64>(packed, 1)) {
            *error = kTooLarge;
            return false;
        }
        total += part.data.size();
        parts->append(std::move(part));
    }
    return true;
}

bool writePackage(const QString& path, const QList<Part>& parts, QString* error)
{
    const QString failed = QStringLiteral("无法写入文件“%1”。").arg(QFileInfo(path).fileName());
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) {
        *error = failed;
        return false;
    }
    // The mimetype entry of an OpenDocument package comes first and uncompressed.
    QList<const Part*> order;
    for (const Part& p : parts)
        if (p.name == QLatin1String("mimetype"))
            order.append(&p);
    for (const Part& p : parts)
        if (p.name != QLatin1String("mimetype"))
            order.append(&p);
    for (const Part* p : order) {
        zip_source_t* source = zip_source_buffer(z, p->data.constData(), static_cast<zip_uint64_t>(p->data.size()), 0);
        const QByteArray name = p->name.toUtf8();
        const zip_int64_t index = source ? zip_file_add(z, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            if (source)
                zip_source_free(source);
            zip_discard(z);
            *error = failed;
            return false;
        }
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index),
                                 p->name == QLatin1String("mimetype") ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(z) != 0) {
        zip_discard(z);
        *error = failed;
        return false;
    }
    return true;
}

bool stripMacros(Format format, QList<Part>* parts, QStringList* removed, QString* error)
{
    removed->clear();
    if (format == Format::Docx)
        return stripDocxMacros(parts, removed, error);
    if (format == Format::Odt)
        return stripOdtMacros(parts, removed, error);
    return true;
}

FillResult fillTemplate(const QString& templatePath, const QString& target, const QList<Field>& fields)
{
    FillResult result;
    const Format format = detectFormat(templatePath);
    if (format != Format::Docx && format != Format::Odt) {
        result.error = QStringLiteral("模板文件不是可识别的 DOCX 或 ODT 文档。");
        return result;
    }
    QList<Part> parts;
    if (!readPackage(templatePath, &parts, &result.error))
        return result;
    if (!stripMacros(format, &parts, &result.strippedParts, &result.error))
        return result;

    const bool docx = format == Format::Docx;
    struct Loaded {
        Part* part;
        std::unique_ptr<XmlPart> xml;
    };
    std::vector<Loaded> loaded;
    for (Part& p : parts) {
        if (docx ? !isDocxFillPart(p.name) : !isOdtFillPart(p.name))
            continue;
        auto xml = std::make_unique<XmlPart>();
        if (!xml->load(p.data)) {
            result.error = xml->loadError();
            return result;
        }
        loaded.push_back({&p, std::move(xml)});
    }
    if (loaded.empty()) {
        result.error = kUnreadable;
        return result;
    }
    for (const Field& field : fields) {
        const QByteArray name = field.bookmark.toUtf8();
        bool found = false;
        for (Loaded& l : loaded) {
            pugi::xml_node root = l.xml->doc;
            pugi::xml_node start = docx ? findDocxBookmark(root, name) : findOdtBookmark(root, name);
            if (!start)
                continue;
            if (docx)
                fillDocxBookmark(root, start, field.value);
            else
                fillOdtBookmark(root, start, field.value);
            found = true;
            break;
        }
        if (!found)
            result.missing.append(field.bookmark);
    }
    for (Loaded& l : loaded)
        l.part->data = l.xml->save();
    if (!writePackage(target, parts, &result.error))
        return result;
    result.ok = true;
    return result;
}

namespace {

// The main text part of a DOCX or ODT document, parsed; false when unreadable.
bool loadBody(const QString& path, XmlPart* xml, bool* docx)
{
    const Format format = detectFormat(path);
    if (format != Format::Docx && format != Format::Odt)
        return false;
    *docx = format == Format::Docx;
    QList<Part> parts;
    QString error;
    if (!readPackage(path, &parts, &error))
        return false;
    Part* body = findPart(parts, *docx ? QStringLiteral("word/document.xml") : QStringLiteral("content.xml"));
    return body && xml->load(body->data);
}

QString runText(pugi::xml_node node, bool docx)
{
    QString text;
    for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
            if (!docx || nameIs(n.parent(), "w:t"))
                text += QString::fromUtf8(n.value());
        } else if (nameIs(n, "w:br") || nameIs(n, "w:cr") || nameIs(n, "text:line-break")) {
            text += u'\n';
        } else if (nameIs(n, "w:tab") || nameIs(n, "text:tab")) {
            text += u'\t';
        } else if (nameIs(n, "text:s")) {
            text += QString(std::max(1, n.attribute("text:c").as_int(1)), u' ');
        } else if (!nameIs(n, "w:instrText") && !nameIs(n, "w:delText") && !nameIs(n, "w:pPr") && !nameIs(n, "w:rPr")) {
            text += runText(n, docx);
        }
    }
    return text;
}

}  // namespace

QStringList bookmarkNames(const QString& path)
{
    XmlPart xml;
    bool docx = false;
    QStringList names;
    if (!loadBody(path, &xml, &docx))
        return names;
    for (pugi::xpath_node n : xml.doc.select_nodes(docx ? "//w:bookmarkStart" : "//text:bookmark | //text:bookmark-start"))
        names.append(QString::fromUtf8(n.node().attribute(docx ? "w:name" : "text:name").value()));
    return names;
}

QStringList paragraphTexts(const QString& path)
{
    XmlPart xml;
    bool docx = false;
    QStringList texts;
    if (!loadBody(path, &xml, &docx))
        return texts;
    for (pugi::xpath_node n : xml.doc.select_nodes(docx ? "//w:p" : "//text:p | //text:h"))
        texts.append(runText(n.node(), docx));
    return texts;
}

bool writeDocx(const QString& path, const QList<Paragraph>& paragraphs, QString* error)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    QList<Part> parts;
    parts.append({QStringLiteral("[Content_Types].xml"),
                  head + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                         "<Override PartName=\"/word/document.xml\" ContentType=\"" + QByteArray(kDocxMain) + "\"/>"
                         "</Types>"});
    parts.append({QStringLiteral("_rels/.rels"),
                  head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                         "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>"});
    pugi::xml_document doc;
    pugi::xml_node document = doc.append_child("w:document");
    document.append_attribute("xmlns:w") = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    pugi::xml_node body = document.append_child("w:body");
    for (const Paragraph& para : paragraphs) {
        pugi::xml_node p = body.append_child("w:p");
        if (para.text.isEmpty())
            continue;
        pugi::xml_node r = p.append_child("w:r");
        pugi::xml_node rPr = r.append_child("w:rPr");
        if (para.bold)
            rPr.append_child("w:b");
        const QByteArray halfPoints = QByteArray::number(qRound(para.points * 2));
        rPr.append_child("w:sz").append_attribute("w:val") = halfPoints.constData();
        rPr.append_child("w:szCs").append_attribute("w:val") = halfPoints.constData();
        const QStringList lines = valueLines(para.text);
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                r.append_child("w:br");
            pugi::xml_node t = r.append_child("w:t");
            t.append_attribute("xml:space") = "preserve";
            t.append_child(pugi::node_pcdata).set_value(lines[i].toUtf8().constData());
        }
    }
    XmlPart xml;
    xml.doc.reset(doc);
    parts.append({QStringLiteral("word/document.xml"), head + xml.save()});
    return writePackage(path, parts, error);
}

}  // namespace WordProcessor
