#include "platform/WordStrip.h"
#include "platform/WordXml.h"

#include <QSet>

#include <cstring>

namespace WordProcessor::Strip {
namespace {

using namespace WordProcessor::Xml;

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

}  // namespace

bool stripOdt(QList<Part>* parts, QStringList* removed, QString* error)
{
    if (!clearDocumentTypes(parts, [](const Part& part) { return hasXmlName(part.name); }, removed, error))
        return false;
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

}  // namespace WordProcessor::Strip
