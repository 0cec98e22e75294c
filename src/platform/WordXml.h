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
inline const QString kBadEncoding =
    QStringLiteral("模板文件中有部件的内容与其声明的字符编码不符或使用了无法识别的字符编码，无法读取，为安全起见拒绝处理。");
inline const QString kBothFormats =
    QStringLiteral("模板文件同时带有 DOCX 和 ODT 两种格式的部件，无法确定文字处理程序按哪一种读取，为安全起见拒绝处理。"
                   "请在文字处理程序中将其另存为其中一种格式后再试。");
inline const QString kOverBudget =
    QStringLiteral("模板文件中的内容解压后总量过大（压缩的图片、嵌入的文档和写在链接里的图片都计算在内），"
                   "超出了可以处理的上限，为安全起见拒绝处理。");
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
    bool badEncoding = false;
    // The part declared UTF-16 over 8-bit bytes, a writer's slip that some readers refuse: written
    // back, it says what it is.
    bool mislabelled = false;
    // Reads the part in the encoding it declares. False when the data is no text of that
    // encoding, no well-formed XML or nests deeper than any document does.
    bool load(const QByteArray& data);
    QString loadError() const;
    // The refusal when a part the cleaning has to read could not be loaded.
    QString stripError() const;
    QByteArray save() const;
};

bool nameIs(pugi::xml_node node, const char* name);
// The local name of an element or attribute, without its prefix.
const char* localName(const char* name);
// Whether node is an element of that local name under any prefix. A document may bind any prefix
// to a namespace and the office suite reads it by the namespace, so a rule that takes something
// out must not hang on the usual prefix; the local names it looks for are the formats' own.
bool localIs(pugi::xml_node node, const char* local);
// The value of node's attribute of that local name under any prefix; "" when it has none.
const char* attributeOf(pugi::xml_node node, const char* local);
// Puts an element's content in its place.
void unwrap(pugi::xml_node element);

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

// Rewrites one XML part; the change function says whether it changed anything (a mislabelled
// part is rewritten anyway). False when the part cannot be read.
bool editXml(Part& part, const std::function<bool(pugi::xml_document&)>& change, QString* error);

// Whether a package's mimetype entry names an OpenDocument text package of the kinds filled here
// (a document or its template), exactly: the office suite reads a package of any other type
// otherwise, so "starts like" is not enough.
bool isOdtTextType(const QByteArray& mimetype);
// Whether a package holds both a DOCX's parts (its content types) and an ODT's (a mimetype entry
// or a manifest). The office suite may read such a package as either format, while it would be
// cleaned as one: it refuses the template.
bool holdsBothFormats(QList<Part>& parts);

// ---- links ----

// Links that run code when followed or loaded: the office suite's script, macro, service and
// command URLs, and browser scripts. Blanks and control characters inside the scheme do not hide it.
bool isScriptUrl(const char* value);
// The links among those that run a macro, a script or a service of the office suite, as opposed
// to its own commands (".uno:", "slot:"), which menus and toolbars are made of.
bool isMacroUrl(const char* value);
// A link that carries its content in itself ("data:"): it leads nowhere.
bool isDataUrl(const char* value);
// An ordinary web or mail address (http, https, mailto), which a reader may follow and the
// converter never loads.
bool isWebUrl(const char* value);
// Whether a link names its scheme (or a drive), or a network path: it leads out of the package
// whatever the package holds. Blanks and control characters do not hide a scheme.
bool hasScheme(const char* value);
// Whether a link inside an OpenDocument part leads out of the package: a scheme, an absolute path
// or a path that climbs above where it stands. The office suite loads such a link from beside the
// document or from the network; "Pictures/a.png" or "./Object 1" stay inside.
bool leadsOutOfPackage(const char* value);

// ---- document type declarations ----

// A package part read as XML must be written in an encoding whose markup reads here as the office
// suite reads it (UTF-8, UTF-16 and the encodings that keep ASCII as it is), and its document
// type declaration, if any, names no internal subset: entities and attribute defaults
// declared there would be applied by the office suite and never seen here, so a link or a script
// could hide in them. Such a part refuses the template. A declaration that only names a DTD is
// taken out, so nothing is ever loaded for it; it is reported when that DTD lies outside the
// package (older writers name one inside it, which is no news).
bool clearDocumentType(Part& part, QStringList* removed, QString* error);
// The same for every part that isXml accepts.
bool clearDocumentTypes(QList<Part>* parts, const std::function<bool(const Part&)>& isXml, QStringList* removed,
                        QString* error);
// Names of parts that are XML whatever the package says of them.
bool hasXmlName(const QString& name);
// The local name of a part's first element when its content is XML (in any encoding that
// clearDocumentType accepts), "" otherwise: what a part is, told by its content whatever its
// name or the type the package gives it.
QString xmlRootName(const QByteArray& data);
// xmlRootName for the first bytes of a part, as far as they tell: *needMore is set when they end
// before the prolog or the first element's name does, so that more bytes could change the answer.
QString xmlHeadRootName(const QByteArray& head, bool* needMore);
// Whether the content of a part is XML (a document type declaration with an internal subset
// counts, so that such a part is refused whatever it holds).
bool looksLikeXml(const QByteArray& data);

// ---- packages inside a package ----

// readPackage and writePackage for a package held in memory (an embedded document).
bool readPackageData(const QByteArray& data, QList<Part>* parts, QString* error, const Limits& limits);
bool writePackageData(const QList<Part>& parts, QByteArray* data);
// Whether data is a zip package, or a compound file (an object of the older binary formats).
bool isPackage(const QByteArray& data);
bool isCompoundDocument(const QByteArray& data);

// ---- what a template unpacks to ----

// Every byte a template unpacks to counts against one budget: its entries, the entries of the
// packages inside it at every level, compressed pictures and pictures written into links and
// parts. A template cannot hide its real size behind a second compression or a package inside a
// package, and the work on it stays bounded by its own size. The budget in force belongs to the
// thread that made it, for as long as it lives; without one, nothing is counted.
class UnpackBudget
{
public:
    explicit UnpackBudget(qint64 bytes);
    ~UnpackBudget();
    UnpackBudget(const UnpackBudget&) = delete;
    UnpackBudget& operator=(const UnpackBudget&) = delete;
    // Takes bytes from the budget in force; false, now and from then on, once they pass it.
    static bool take(qint64 bytes);
    // Whether the budget in force has been passed: the template is refused with kOverBudget.
    static bool spent();
    static bool active();
    // The budget of a template file of that size: maxRatio times its size, at least
    // freeUnpackBytes, at most maxTotalBytes.
    static qint64 forTemplate(qint64 templateBytes, const Limits& limits);

private:
    qint64 m_left;
    bool m_spent = false;
    UnpackBudget* m_outer;
};

// How a reference taken out of a part that stays is reported beside the removed parts.
QString removedReference(const QString& partName, const QString& target);

}  // namespace WordProcessor::Xml
