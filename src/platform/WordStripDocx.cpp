#include "platform/WordStrip.h"
#include "platform/WordXml.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUrl>

#include <cstring>
#include <unordered_map>
#include <vector>

namespace WordProcessor::Strip {
namespace {

using namespace WordProcessor::Xml;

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

// Whether a relationship leads out of the package: marked external, or its target names a scheme,
// a drive or a network path, which no part inside is called.
bool leadsOut(pugi::xml_node relationship)
{
    return QString::fromUtf8(relationship.attribute("TargetMode").value())
                   .trimmed()
                   .compare(QLatin1String("External"), Qt::CaseInsensitive) == 0 ||
           hasScheme(relationship.attribute("Target").value());
}

// The part a relationship of relsName points to, as a part key ("" when it points outside).
QString relationshipTarget(const QString& relsName, pugi::xml_node relationship)
{
    if (leadsOut(relationship))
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

bool isHyperlinkRelationship(pugi::xml_node relationship)
{
    return QString::fromUtf8(relationship.attribute("Type").value())
        .endsWith(QLatin1String("/hyperlink"), Qt::CaseInsensitive);
}

// Relationships to the parts that hold the document's text, notes, comments, settings and
// styles: the office suite reads them as such under any name and any declared type.
bool isStoryRelationship(pugi::xml_node relationship)
{
    const QString type = QString::fromUtf8(relationship.attribute("Type").value());
    for (const char* kind : {"/officeDocument", "/header", "/footer", "/footnotes", "/endnotes", "/comments",
                             "/settings", "/webSettings", "/styles", "/numbering", "/glossaryDocument"})
        if (type.endsWith(QLatin1String(kind), Qt::CaseInsensitive))
            return true;
    return false;
}

bool isRelationshipsPart(const QString& name)
{
    return name.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive);
}

enum class Verdict {
    Keep,
    Drop,      // goes with a macro part, which is reported itself
    Reported,  // goes, and is reported
};

// What becomes of one relationship. Macro relationships go with their parts. An attached
// template would be loaded from where it points, anything else that leads out of the package
// would be loaded or linked from there: they go. A hyperlink stays only when it leads to a web or
// mail address; one that would run a script or open a file goes.
Verdict relationshipVerdict(const QString& relsName, pugi::xml_node relationship, const QSet<QString>& doomed)
{
    if (isDocxMacroRelationship(QString::fromUtf8(relationship.attribute("Type").value())))
        return Verdict::Drop;
    const QString target = relationshipTarget(relsName, relationship);
    if (!target.isEmpty() && doomed.contains(target))
        return Verdict::Drop;
    if (isAttachedTemplateRelationship(relationship))
        return Verdict::Reported;
    if (isHyperlinkRelationship(relationship))
        return isWebUrl(relationship.attribute("Target").value()) ? Verdict::Keep : Verdict::Reported;
    return leadsOut(relationship) ? Verdict::Reported : Verdict::Keep;
}

// The namespaces that prefixes stand for, node by node. Each node's answer is kept, so that the
// attributes of a part are resolved in time linear in its size, however deep it nests.
class Namespaces
{
public:
    // The namespace a prefixed name's prefix stands for at node, "" when none is declared.
    QByteArray of(pugi::xml_node node, const char* name)
    {
        const char* colon = std::strchr(name, ':');
        if (!colon)
            return {};
        const QByteArray declaration = "xmlns:" + QByteArray(name, static_cast<qsizetype>(colon - name));
        std::unordered_map<pugi::xml_node_struct*, QByteArray>& known = m_known[declaration];
        std::vector<pugi::xml_node_struct*> path;
        QByteArray found;
        for (pugi::xml_node n = node; n; n = n.parent()) {
            if (const auto k = known.find(n.internal_object()); k != known.end()) {
                found = k->second;
                break;
            }
            path.push_back(n.internal_object());
            if (const pugi::xml_attribute a = n.attribute(declaration.constData())) {
                found = QByteArray(a.value());
                break;
            }
        }
        for (pugi::xml_node_struct* n : path)
            known.emplace(n, found);
        return found;
    }

private:
    QHash<QByteArray, std::unordered_map<pugi::xml_node_struct*, QByteArray>> m_known;
};

// Whether an attribute holds the id of a relationship of its part: the relationship attributes
// (r:id, r:embed, r:link and the like) under either spelling of their namespace, and VML's o:relid.
bool isRelationshipAttribute(Namespaces& namespaces, pugi::xml_node node, pugi::xml_attribute attribute)
{
    if (std::strcmp(localName(attribute.name()), "relid") == 0)
        return true;
    return namespaces.of(node, attribute.name()).endsWith("/relationships");
}

// Elements that are nothing but a relationship: a sub-document, a chunk imported from another
// file and the attached template. Without it they go whole.
bool isReferenceElement(pugi::xml_node n)
{
    return localIs(n, "subDoc") || localIs(n, "altChunk") || localIs(n, "attachedTemplate");
}

// VML elements whose links are sources of what they show, not hyperlinks.
bool isVmlSource(pugi::xml_node n)
{
    return localIs(n, "imagedata") || localIs(n, "fill") || localIs(n, "stroke") || localIs(n, "image");
}

// Whether an href or src attribute leads somewhere the filled copy must not: a script, or out of
// the package, unless it is a hyperlink to a web or mail address.
bool isOutsideLink(pugi::xml_node n, pugi::xml_attribute a)
{
    const char* local = localName(a.name());
    const bool href = std::strcmp(local, "href") == 0;
    if (!href && std::strcmp(local, "src") != 0)
        return false;
    if (isScriptUrl(a.value()))
        return true;
    return hasScheme(a.value()) && !(href && !isVmlSource(n) && isWebUrl(a.value()));
}

// Takes out of one XML part of a DOCX the uses of the relationships that went (ids), links written
// into attributes that lead out of the package and the macros a form field runs on entry or exit,
// and neutralises the fields that load or run something. Each is reported.
bool stripDocxReferences(pugi::xml_document& doc, const QString& partName, const QSet<QByteArray>& ids,
                         bool holdsTemplate, QStringList* removed)
{
    // The settings' own mention of an attached template goes with its relationship.
    bool changed = holdsTemplate && removeAll(doc, [](pugi::xml_node n) { return localIs(n, "attachedTemplate"); });
    Namespaces namespaces;
    const bool gone = removeAll(doc, [&](pugi::xml_node n) {
        if (n.type() != pugi::node_element)
            return false;
        if (localIs(n, "entryMacro") || localIs(n, "exitMacro")) {
            const QString macro = QString::fromUtf8(n.name()) + u' ' + QString::fromUtf8(n.first_attribute().value());
            removed->append(removedReference(partName, macro.trimmed()));
            return true;
        }
        for (pugi::xml_attribute a = n.first_attribute(); a;) {
            const pugi::xml_attribute next = a.next_attribute();
            if (!ids.isEmpty() && ids.contains(QByteArray(a.value())) && isRelationshipAttribute(namespaces, n, a)) {
                if (isReferenceElement(n))
                    return true;
                n.remove_attribute(a);
                changed = true;
            } else if (isOutsideLink(n, a)) {
                removed->append(removedReference(partName, QString::fromUtf8(a.value())));
                n.remove_attribute(a);
                changed = true;
            }
            a = next;
        }
        return false;
    });
    const bool fields = neutraliseFields(doc, partName, removed);
    return changed || gone || fields;
}

// The relationships part of a part: "dir/name" → "dir/_rels/name.rels".
QString relationshipsPartOf(const QString& name)
{
    const qsizetype slash = name.lastIndexOf(u'/');
    return name.left(slash + 1) + QStringLiteral("_rels/") + name.mid(slash + 1) + QStringLiteral(".rels");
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

}  // namespace

bool stripDocx(QList<Part>* parts, QStringList* removed, QString* error, int depth)
{
    if (!clearDocumentTypes(parts, [](const Part& part) { return hasXmlName(part.name) || looksLikeXml(part.data); },
                            removed, error))
        return false;
    Part* types = findPart(*parts, QStringLiteral("[Content_Types].xml"));
    if (!types) {
        *error = kUnstrippable;
        return false;
    }
    // Which parts are macro parts: by content type, by name and by the relationships that point to them.
    QHash<QString, QString> defaults;   // extension → content type
    QHash<QString, QString> overrides;  // part name → content type
    const auto contentType = [&defaults, &overrides](const Part& part) {
        return overrides.value(partKey(part.name), defaults.value(QFileInfo(part.name).suffix().toLower()));
    };
    {
        XmlPart xml;
        if (!xml.load(types->data)) {
            *error = xml.stripError();
            return false;
        }
        for (pugi::xml_node n = xml.doc.first_child(); n; n = nextInto(n)) {
            const QString type = QString::fromUtf8(n.attribute("ContentType").value());
            if (localIs(n, "Default"))
                defaults.insert(QString::fromUtf8(n.attribute("Extension").value()).toLower(), type);
            else if (localIs(n, "Override"))
                overrides.insert(partKey(QDir::cleanPath(QString::fromUtf8(n.attribute("PartName").value()))), type);
        }
    }
    QSet<QString> doomed;
    for (const Part& part : *parts) {
        if (isDocxMacroName(part.name) || isDocxMacroContentType(contentType(part)))
            doomed.insert(partKey(part.name));
    }
    cleanEmbedded(parts, depth, &doomed, removed);
    QSet<QString> templateHolders;  // parts that name an attached template (the settings part)
    QSet<QString> stories;          // parts read as text, settings or styles, whatever their names
    for (const Part& part : *parts) {
        if (!isRelationshipsPart(part.name))
            continue;
        XmlPart xml;
        if (!xml.load(part.data)) {
            *error = xml.stripError();
            return false;
        }
        for (pugi::xml_node n = xml.doc.first_child(); n; n = nextInto(n)) {
            if (!localIs(n, "Relationship"))
                continue;
            const QString target = relationshipTarget(part.name, n);
            if (!target.isEmpty() && isDocxMacroRelationship(QString::fromUtf8(n.attribute("Type").value())))
                doomed.insert(target);
            if (isAttachedTemplateRelationship(n))
                templateHolders.insert(relationshipsSource(part.name));
            if (!target.isEmpty() && isStoryRelationship(n))
                stories.insert(target);
        }
    }
    // Parts the office suite reads as XML: by their content, by name, by the type the package
    // gives them or by the relationship that leads to them. SVG pictures have rules of their own.
    const auto isXmlPart = [&contentType, &stories](const Part& part) {
        if (looksLikeXml(part.data))
            return true;
        const QString type = contentType(part);
        if (type.startsWith(QLatin1String("image/"), Qt::CaseInsensitive))
            return false;
        return hasXmlName(part.name) || type.endsWith(QLatin1String("xml"), Qt::CaseInsensitive) ||
               stories.contains(partKey(part.name));
    };
    const auto xmlByTypeOnly = [&isXmlPart](const Part& part) { return !hasXmlName(part.name) && isXmlPart(part); };
    if (!clearDocumentTypes(parts, xmlByTypeOnly, removed, error))
        return false;
    // A removed part's own relationships go with it.
    for (const QString& key : QSet<QString>(doomed))
        doomed.insert(partKey(relationshipsPartOf(key)));
    takeParts(parts, doomed, removed);

    // Relationships that go, by the part that used them; the parts they pointed to, and the parts
    // the remaining ones point to.
    QHash<QString, QSet<QByteArray>> droppedIds;
    QSet<QString> loosened;
    QSet<QString> referenced;
    for (Part& part : *parts) {
        if (!isRelationshipsPart(part.name))
            continue;
        const QString relsName = part.name;
        QSet<QByteArray>& ids = droppedIds[relationshipsSource(relsName)];
        const bool ok = editXml(part, [&](pugi::xml_document& doc) {
            return removeAll(doc, [&](pugi::xml_node n) {
                if (!localIs(n, "Relationship"))
                    return false;
                const QString target = relationshipTarget(relsName, n);
                const Verdict verdict = relationshipVerdict(relsName, n, doomed);
                if (verdict == Verdict::Keep) {
                    referenced.insert(target);
                    return false;
                }
                if (verdict == Verdict::Reported)
                    removed->append(removedReference(relsName, QString::fromUtf8(n.attribute("Target").value())));
                ids.insert(QByteArray(n.attribute("Id").value()));
                loosened.insert(target);
                return true;
            });
        }, error);
        if (!ok)
            return false;
    }
    // A part that only a removed relationship pointed to (an attached template kept inside the
    // package) would stay behind unused: it goes too.
    QSet<QString> orphans;
    for (const QString& key : std::as_const(loosened))
        if (!key.isEmpty() && !referenced.contains(key) && !doomed.contains(key) && !isRelationshipsPart(key) &&
            key != QLatin1String("[content_types].xml"))
            orphans << key << partKey(relationshipsPartOf(key));
    takeParts(parts, orphans, removed);
    doomed.unite(orphans);

    for (Part& part : *parts) {
        bool ok = true;
        if (isPart(part, QStringLiteral("[Content_Types].xml"))) {
            ok = editXml(part, [&doomed](pugi::xml_document& doc) {
                bool changed = removeAll(doc, [&doomed](pugi::xml_node n) {
                    const QString partName = QDir::cleanPath(QString::fromUtf8(n.attribute("PartName").value()));
                    return (localIs(n, "Override") && doomed.contains(partKey(partName))) ||
                           isDocxMacroContentType(QString::fromUtf8(n.attribute("ContentType").value()));
                });
                // The main part becomes a plain document (no macros, not a template).
                for (pugi::xml_node n = doc.first_child(); n; n = nextInto(n)) {
                    if (!localIs(n, "Override"))
                        continue;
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
        } else if (isSvg(part.data)) {
            ok = cleanSvg(part.data, part.name, removed, error);
        } else if (!isRelationshipsPart(part.name) && isXmlPart(part) && !part.data.trimmed().isEmpty()) {
            const QString key = partKey(part.name);
            const QString partName = part.name;
            const QSet<QByteArray> ids = droppedIds.value(key);
            const bool holdsTemplate = templateHolders.contains(key);
            ok = editXml(part, [&](pugi::xml_document& doc) {
                return stripDocxReferences(doc, partName, ids, holdsTemplate, removed);
            }, error);
        }
        if (ok && holdsSvg(part.data))
            ok = cleanSvg(part.data, part.name, removed, error);
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace WordProcessor::Strip
