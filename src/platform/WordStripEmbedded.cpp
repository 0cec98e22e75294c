#include "platform/WordStrip.h"
#include "platform/WordXml.h"

namespace WordProcessor::Strip {
namespace {

using namespace WordProcessor::Xml;

// Documents nest documents a level or two deep; a package deeper than this is not opened.
constexpr int kMaxPackageDepth = 4;

// The format of a package from its parts, as detectFormat tells it from the file. A package of
// both formats is cleaned as neither: it goes whole.
Format formatOf(QList<Part>& parts)
{
    if (holdsBothFormats(parts))
        return Format::Unknown;
    if (const Part* mime = findPart(parts, QStringLiteral("mimetype")))
        return isOdtTextType(mime->data) ? Format::Odt : Format::Unknown;
    if (findPart(parts, QStringLiteral("[Content_Types].xml")) && findPart(parts, QStringLiteral("word/document.xml")))
        return Format::Docx;
    return Format::Unknown;
}

// Cleans one embedded package in place; false when it cannot be (then it goes whole).
bool cleanPackage(Part& part, int depth, QStringList* removed)
{
    if (depth >= kMaxPackageDepth)
        return false;
    QList<Part> inner;
    QString error;
    if (!readPackageData(part.data, &inner, &error, defaultLimits()))
        return false;
    QStringList innerRemoved;
    bool ok = false;
    switch (formatOf(inner)) {
    case Format::Docx:
        ok = stripDocx(&inner, &innerRemoved, &error, depth + 1);
        break;
    case Format::Odt:
        ok = stripOdt(&inner, &innerRemoved, &error, depth + 1);
        break;
    case Format::Doc:
    case Format::Unknown:
        break;
    }
    if (!ok || !writePackageData(inner, &part.data))
        return false;
    for (const QString& what : std::as_const(innerRemoved))
        removed->append(removedReference(part.name, what));
    return true;
}

}  // namespace

void cleanEmbedded(QList<Part>* parts, int depth, QSet<QString>* dropped, QStringList* removed)
{
    for (Part& part : *parts) {
        if (isCompoundDocument(part.data) || (isPackage(part.data) && !cleanPackage(part, depth, removed)))
            dropped->insert(partKey(part.name));
    }
}

}  // namespace WordProcessor::Strip
