#include "platform/WordStrip.h"
#include "platform/WordXml.h"

#include <QDir>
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
QSet<QString> odtDocumentFolders(const QList<Part>& parts, pugi::xml_node manifest)
{
    QSet<QString> folders{QString()};
    for (pugi::xml_node n = manifest.first_child(); n; n = nextInto(n)) {
        if (!localIs(n, "file-entry"))
            continue;
        const QString path = QString::fromUtf8(attributeOf(n, "full-path"));
        const QString type = QString::fromUtf8(attributeOf(n, "media-type"));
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
    return folders;
}

// Basic libraries, scripts and dialogs of the document or of any object inside it (folders as
// part keys). Only the folders along the part's own path are looked up, so a package of many
// objects is checked in time linear in its size.
bool isOdtMacroPart(const QString& name, const QSet<QString>& folders)
{
    const QString key = partKey(name);
    for (qsizetype end = 0;;) {
        if (folders.contains(key.left(end))) {
            const QStringView rest = QStringView(key).mid(end);
            if (rest.startsWith(QLatin1String("basic/")) || rest.startsWith(QLatin1String("scripts/")) ||
                rest.startsWith(QLatin1String("dialogs/")))
                return true;
        }
        const qsizetype slash = key.indexOf(u'/', end);
        if (slash < 0)
            return false;
        end = slash + 1;
    }
}

// Image-map areas and hyperlinks: links a reader follows, never loaded by the converter.
bool isOdtHyperlink(pugi::xml_node n)
{
    for (const char* name : {"a", "area-rectangle", "area-circle", "area-polygon"})
        if (localIs(n, name))
            return true;
    return false;
}

// What an element taken out whole is reported as: its link, or its name with what it names.
QString odtElementReport(pugi::xml_node n)
{
    const QString href = QString::fromUtf8(attributeOf(n, "href"));
    if (!href.isEmpty())
        return href;
    QString what = QString::fromUtf8(n.name());
    for (const char* local : {"name", "connection-name", "dde-application", "dde-topic", "dde-item", "language"}) {
        const QString value = QString::fromUtf8(attributeOf(n, local));
        if (!value.isEmpty())
            what += u' ' + value;
    }
    return what;
}

// Elements that load, link or run something outside the document and are nothing else: the
// template the document names and would check for new styles, a reload from another address, a
// section or table that is a copy of another document's, DDE links to other programs, and script
// fields. They go whole, with what they hold.
bool isOdtOutsideElement(pugi::xml_node n)
{
    if (localIs(n, "template") || localIs(n, "dde-connection-decls") || localIs(n, "dde-source") ||
        localIs(n, "script"))
        return true;
    if (localIs(n, "auto-reload") || localIs(n, "section-source") || localIs(n, "table-source"))
        return !QString::fromUtf8(attributeOf(n, "href")).trimmed().isEmpty();
    return false;
}

// Fields that run a macro when clicked, or show what a DDE link brings: only their text stays.
bool isOdtActiveField(pugi::xml_node n)
{
    return localIs(n, "execute-macro") || localIs(n, "dde-connection");
}

// A chart in an embedded object names the document holding it as "..", the source of its data,
// which the office suite reads as that document and never loads from outside.
bool isChartParentLink(pugi::xml_node n, const char* value)
{
    const QString v = QString::fromUtf8(value).trimmed();
    return localIs(n, "chart") && (v == QLatin1String("..") || v == QLatin1String("../"));
}

// Whether an element is an embedded object whose part went whole (see cleanEmbedded): its frame
// keeps the object's preview picture.
bool isDroppedObject(pugi::xml_node n, const QString& partName, const QSet<QString>& dropped)
{
    if (dropped.isEmpty() || !(localIs(n, "object") || localIs(n, "object-ole")))
        return false;
    const QString key = partKey(partName);
    const QString folder = key.left(key.lastIndexOf(u'/') + 1);
    return dropped.contains(partKey(QDir::cleanPath(folder + QString::fromUtf8(attributeOf(n, "href")).trimmed())));
}

// Takes out of an OpenDocument part everything that runs a script or loads something from
// outside the package, reporting each, and the objects whose parts went. A hyperlink that would
// run a script, or open anything but a web or mail address, is replaced by its own content, so
// the text and its layout stay; any other element that loads from outside only loses the link,
// unless it is nothing but the link.
bool removeOutsideReferences(pugi::xml_document& doc, const QString& partName, const QSet<QString>& dropped,
                             QStringList* removed)
{
    // Event bindings call scripts: they go with the script parts.
    bool changed = removeAll(doc, [](pugi::xml_node n) {
        return localIs(n, "scripts") || localIs(n, "event-listeners") || localIs(n, "event-listener");
    });
    std::vector<pugi::xml_node> unwrapped;
    std::vector<pugi::xml_node> doomed;
    for (pugi::xml_node n = doc.first_child(); n;) {
        if (n.type() != pugi::node_element) {
            n = nextInto(n);
            continue;
        }
        if (isOdtOutsideElement(n) || isDroppedObject(n, partName, dropped)) {
            if (isOdtOutsideElement(n))
                removed->append(removedReference(partName, odtElementReport(n)));
            doomed.push_back(n);
            n = nextSkipping(n);
            continue;
        }
        if (isOdtActiveField(n)) {
            removed->append(removedReference(partName, odtElementReport(n)));
            unwrapped.push_back(n);
        }
        const bool hyperlink = isOdtHyperlink(n);
        for (pugi::xml_attribute a = n.first_attribute(); a;) {
            const pugi::xml_attribute next = a.next_attribute();
            const char* value = a.value();
            if (std::strcmp(localName(a.name()), "href") == 0 &&
                (isScriptUrl(value) ||
                 (leadsOutOfPackage(value) && !(hyperlink && isWebUrl(value)) && !isChartParentLink(n, value)))) {
                removed->append(removedReference(partName, QString::fromUtf8(value)));
                if (localIs(n, "a")) {
                    unwrapped.push_back(n);
                    break;
                }
                n.remove_attribute(a);
                changed = true;
            }
            a = next;
        }
        n = nextInto(n);
    }
    for (pugi::xml_node n : unwrapped)
        unwrap(n);
    for (pugi::xml_node n : doomed)
        n.parent().remove_child(n);
    return changed || !unwrapped.empty() || !doomed.empty();
}

// The parts of the document and of every object inside it that the office suite reads as its
// text, styles, properties and settings.
bool isOdtScannedPart(const QString& name)
{
    const QString file = partKey(name).section(u'/', -1);
    for (const char* scanned : {"content.xml", "styles.xml", "meta.xml", "settings.xml"})
        if (file == QLatin1String(scanned))
            return true;
    return false;
}

// Pictures written into a part in base64 (office:binary-data, as a page background may be): an
// SVG picture among them is held to the rule of SVG parts. False with the refusal in error.
bool cleanWrittenPictures(pugi::xml_document& doc, const QString& partName, QStringList* removed, QString* error,
                          bool* changed)
{
    for (pugi::xml_node n = doc.first_child(); n; n = nextInto(n)) {
        if (!localIs(n, "binary-data"))
            continue;
        QByteArray picture = QByteArray::fromBase64(QByteArray(n.child_value()));
        if (!UnpackBudget::take(picture.size()))
            return true;  // the template is refused for its size
        if (!isSvg(picture) && !holdsSvg(picture))
            continue;
        const QByteArray before = picture;
        if (!cleanSvg(picture, partName, removed, error))
            return false;
        if (picture == before)
            continue;
        while (n.first_child())
            n.remove_child(n.first_child());
        n.append_child(pugi::node_pcdata).set_value(picture.toBase64().constData());
        *changed = true;
    }
    return true;
}

// The menus, toolbars, shortcut keys and status bar a document brings along (Configurations2/).
bool isOdtConfigurationPart(const QString& name)
{
    const QString key = partKey(name);
    return key.startsWith(QLatin1String("configurations2/")) || key.contains(QLatin1String("/configurations2/"));
}

// An entry of a menu, toolbar or shortcut list that runs a macro, a script or a service goes
// whole; the office suite's own commands stay.
bool removeMacroEntries(pugi::xml_document& doc, const QString& partName, QStringList* removed)
{
    return removeAll(doc, [&](pugi::xml_node n) {
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
            if (isMacroUrl(a.value())) {
                removed->append(removedReference(partName, QString::fromUtf8(a.value())));
                return true;
            }
        return false;
    });
}

}  // namespace

bool stripOdt(QList<Part>* parts, QStringList* removed, QString* error, int depth)
{
    if (!clearDocumentTypes(parts, [](const Part& part) { return hasXmlName(part.name) || looksLikeXml(part.data); },
                            removed, error))
        return false;
    XmlPart manifest;
    Part* manifestPart = findPart(*parts, QStringLiteral("META-INF/manifest.xml"));
    if (manifestPart && !manifest.load(manifestPart->data)) {
        *error = manifest.stripError();
        return false;
    }
    const QSet<QString> folders = odtDocumentFolders(*parts, manifest.doc);
    QSet<QString> dropped;
    cleanEmbedded(parts, depth, &dropped, removed);
    const auto goes = [&folders, &dropped](const QString& name) {
        return isOdtMacroPart(name, folders) || dropped.contains(partKey(name));
    };
    for (qsizetype i = 0; i < parts->size();) {
        if (goes((*parts)[i].name))
            removed->append(parts->takeAt(i).name);
        else
            ++i;
    }
    for (Part& part : *parts) {
        bool ok = true;
        const QString partName = part.name;
        if (isPart(part, QStringLiteral("META-INF/manifest.xml"))) {
            ok = editXml(part, [&goes](pugi::xml_document& doc) {
                return removeAll(doc, [&goes](pugi::xml_node n) {
                    return localIs(n, "file-entry") && goes(QString::fromUtf8(attributeOf(n, "full-path")));
                });
            }, error);
        } else if (isSvg(part.data)) {
            ok = cleanSvg(part.data, partName, removed, error);
        } else if (isOdtConfigurationPart(partName) && looksLikeXml(part.data)) {
            ok = editXml(part, [&partName, removed](pugi::xml_document& doc) {
                return removeMacroEntries(doc, partName, removed);
            }, error);
        } else if ((isOdtScannedPart(partName) || looksLikeXml(part.data)) && !part.data.trimmed().isEmpty()) {
            QString refusal;
            ok = editXml(part, [&](pugi::xml_document& doc) {
                bool changed = removeOutsideReferences(doc, partName, dropped, removed);
                if (!cleanWrittenPictures(doc, partName, removed, &refusal, &changed))
                    return false;
                return changed;
            }, error);
            if (!refusal.isEmpty()) {
                *error = refusal;
                ok = false;
            }
        }
        if (ok && holdsSvg(part.data))
            ok = cleanSvg(part.data, partName, removed, error);
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace WordProcessor::Strip
