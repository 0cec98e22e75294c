#include "platform/WordStrip.h"
#include "platform/WordXml.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUrl>

#include <cstring>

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

bool stripDocx(QList<Part>* parts, QStringList* removed, QString* error)
{
    if (!clearDocumentTypes(parts, [](const Part& part) { return hasXmlName(part.name); }, removed, error))
        return false;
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

}  // namespace WordProcessor::Strip
