#pragma once
// What the document-template filler and the cleaning of its copies share: entry names of a
// package compared in one form, XML parts read within limits, walks over a parsed part and the
// messages of a refusal. Internal to the word-processor layer.
#include "platform/WordProcessor.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <functional>
#include <vector>

namespace WordProcessor::Xml {

// The content type of a plain DOCX document's main part.
inline constexpr const char* kDocxMain =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";

inline const QString kUnreadable = QStringLiteral("模板文件已损坏或无法读取。");
inline const QString kTooDeep = QStringLiteral("模板文件中的 XML 内容嵌套层次过深，为安全起见拒绝处理。");
inline const QString kUnstrippable =
    QStringLiteral("模板文件的结构部分无法读取，无法去除其中的宏，为安全起见拒绝处理。");

// Entry names of a package are compared in one form: case folded, backslashes as "/", no leading
// "/" or "./". Zip tools and the office suite take these spellings for one entry, so neither the
// refusal of twins nor a macro rule may tell them apart.
QString partKey(const QString& name);
bool isPart(const Part& part, const QString& name);
Part* findPart(QList<Part>& parts, const QString& name);

struct XmlPart {
    pugi::xml_document doc;
    bool tooDeep = false;
    // False when the data is no well-formed XML or nests deeper than any document does.
    bool load(const QByteArray& data);
    QString loadError() const { return tooDeep ? kTooDeep : kUnreadable; }
    QByteArray save() const;
};

bool nameIs(pugi::xml_node node, const char* name);
// The local name of an element or attribute, without its prefix.
const char* localName(const char* name);

bool contains(pugi::xml_node ancestor, pugi::xml_node node);
// The next node in document order after node and everything inside it.
pugi::xml_node nextSkipping(pugi::xml_node node);
// The next node in document order (the first child first).
pugi::xml_node nextInto(pugi::xml_node node);
// The nodes between start and end (in document order) that removable accepts, outermost only;
// nodes holding end are entered, never removed. Empty when end does not follow start.
std::vector<pugi::xml_node> nodesBetween(pugi::xml_node start, pugi::xml_node end,
                                         const std::function<bool(pugi::xml_node)>& removable);
// Removes every node below root that doomed accepts (with everything inside it), walking
// without recursion.
bool removeAll(pugi::xml_node root, const std::function<bool(pugi::xml_node)>& doomed);

// Rewrites one XML part; the change function says whether it changed anything. False when the
// part cannot be read.
bool editXml(Part& part, const std::function<bool(pugi::xml_document&)>& change, QString* error);

// How a reference taken out of a part that stays is reported beside the removed parts.
QString removedReference(const QString& partName, const QString& target);

}  // namespace WordProcessor::Xml
