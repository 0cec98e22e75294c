#include "platform/WordXml.h"

#include <algorithm>
#include <cstring>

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

bool contains(pugi::xml_node ancestor, pugi::xml_node node)
{
    for (pugi::xml_node n = node; n; n = n.parent())
        if (n == ancestor)
            return true;
    return false;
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
        *error = xml.tooDeep ? kTooDeep : kUnstrippable;
        return false;
    }
    if (change(xml.doc))
        part.data = xml.save();
    return true;
}

QString removedReference(const QString& partName, const QString& target)
{
    return partName + QStringLiteral(" → ") + target;
}

}  // namespace WordProcessor::Xml
