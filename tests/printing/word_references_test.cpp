// What the filled copy of a template may not keep: document type declarations whose entities or
// attribute defaults could hide a link or a script from the filler while the office suite applies
// them, and parts in an encoding whose markup the filler could read otherwise.
#include "WordFixtures.h"

#include "platform/WordProcessor.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

using namespace WordProcessor;
using namespace WordFixtures;

namespace {

const QByteArray kRelsHead =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

// One relationship of the main part; external ones are marked so.
QByteArray relationship(const char* id, const char* type, const char* target, bool external = true)
{
    return "<Relationship Id=\"" + QByteArray(id) +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + type + "\" Target=\"" +
           target + "\"" + (external ? " TargetMode=\"External\"" : "") + "/>";
}

QString reference(const char* part, const char* target)
{
    return QString::fromUtf8(part) + QStringLiteral(" → ") + QString::fromUtf8(target);
}

// A report as one line per entry, so a failure shows it readably.
std::string lines(const QStringList& report)
{
    return report.join(u'\n').toStdString();
}

const QByteArray kOdtBody = "<text:p>编号：<text:bookmark text:name=\"接收号\"/></text:p>";

QByteArray utf16(const QString& text)
{
    return QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

const QByteArray kObjectContent =
    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
    "<office:body><office:text><text:p><text:a xlink:href=\"&run;\">说明</text:a></text:p></office:text></office:body>"
    "</office:document-content>";

}  // namespace

TEST(WordReferences, PartsWithAnInternalSubsetOrAnotherEncodingAreRefused)
{
    const QByteArray settings = "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                                "<w:attachedTemplate r:id=\"rId1\"/></w:settings>";
    const auto attached = [&settings](const QByteArray& rels) {
        QList<Part> docx =
            withPart(docxParts("<w:p/>"), QStringLiteral("word/_rels/document.xml.rels"),
                     kRelsHead + relationship("rId3", "settings", "settings.xml", false) + "</Relationships>");
        docx = withPart(docx, QStringLiteral("word/settings.xml"), settings);
        return withPart(docx, QStringLiteral("word/_rels/settings.xml.rels"), rels);
    };
    const QByteArray template_ = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/attachedTemplate";
    const QString subset = QStringLiteral("内部文档类型定义");
    const QString encoding = QStringLiteral("无法检查的字符编码");
    const struct {
        const char* label;
        QList<Part> parts;
        const char* suffix;
        const char* part;
        QString says;
    } cases[] = {
        {"entity in an embedded object",
         withPart(odtParts(kOdtBody), QStringLiteral("Object 1/content.xml"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE office:document-content "
                  "[<!ENTITY run \"javascript:run()\">]>" +
                      kObjectContent),
         ".odt", "Object 1/content.xml", subset},
        {"attribute default in an embedded object",
         withPart(odtParts(kOdtBody), QStringLiteral("Object 1/styles.xml"),
                  "<!DOCTYPE office:document-styles [<!ATTLIST draw:fill-image xlink:href CDATA "
                  "\"vnd.sun.star.script:Standard.Module1.Main?language=Basic\">]><office:document-styles "
                  "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                  "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\"><office:styles>"
                  "<draw:fill-image draw:name=\"bg\"/></office:styles></office:document-styles>"),
         ".odt", "Object 1/styles.xml", subset},
        {"entity around an attached template",
         attached(
             "<?xml version=\"1.0\"?><!DOCTYPE Relationships [<!ENTITY tpl \"" + template_ +
             "\"><!ENTITY where \"http://example.invalid/x.dotm\"><!ENTITY mode \"External\">]>"
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"&tpl;\" Target=\"&where;\" TargetMode=\"&mode;\"/></Relationships>"),
         ".docx", "word/_rels/settings.xml.rels", subset},
        {"attribute default around an attached template",
         attached("<!DOCTYPE Relationships [<!ATTLIST Relationship Type CDATA \"" + template_ +
                  "\" TargetMode CDATA \"External\">]><Relationships "
                  "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId1\" Target=\"templates/x.dotm\"/></Relationships>"),
         ".docx", "word/_rels/settings.xml.rels", subset},
        {"entity in UTF-16",
         withPart(odtParts(kOdtBody), QStringLiteral("Object 1/content.xml"),
                  utf16(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<!DOCTYPE x [<!ENTITY run "
                                       "\"javascript:run()\">]>") +
                        QString::fromUtf8(kObjectContent))),
         ".odt", "Object 1/content.xml", subset},
        {"declaration spelled in UTF-7",
         withPart(odtParts(kOdtBody), QStringLiteral("Object 1/content.xml"),
                  "<?xml version=\"1.0\" encoding=\"UTF-7\"?>+ADw-!DOCTYPE x +AFs-+ADw-!ENTITY run "
                  "+ACI-javascript:run()+ACI-+AD4-+AF0-+AD4-" +
                      kObjectContent),
         ".odt", "Object 1/content.xml", encoding},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QString source = dir.filePath(QLatin1String(c.label) + QLatin1String(c.suffix));
        const QString target =
            dir.filePath(QLatin1String(c.label) + QLatin1String("-filled") + QLatin1String(c.suffix));
        ASSERT_TRUE(write(source, c.parts)) << c.label;
        const FillResult r = fillTemplate(source, target, {{QStringLiteral("接收号"), QStringLiteral("1")}});
        EXPECT_FALSE(r.ok) << c.label;
        EXPECT_TRUE(r.error.contains(QStringLiteral("“%1”").arg(QLatin1String(c.part))) && r.error.contains(c.says))
            << c.label << ": " << r.error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target)) << c.label;
    }
}

TEST(WordReferences, ADeclarationThatOnlyNamesADtdIsTakenOut)
{
    // An older writer's manifest names its DTD inside the package; a content part names one on
    // the network, which is reported.
    QList<Part> odt = odtParts(kOdtBody);
    for (Part& p : odt) {
        if (p.name == QLatin1String("META-INF/manifest.xml"))
            p.data.insert(
                p.data.indexOf("?>") + 2,
                "<!DOCTYPE manifest:manifest PUBLIC \"-//OpenOffice.org//DTD Manifest 1.0//EN\" \"Manifest.dtd\">");
        if (p.name == QLatin1String("content.xml"))
            p.data.insert(
                p.data.indexOf("?>") + 2,
                "\n<!-- made by hand -->\n<!DOCTYPE office:document-content SYSTEM 'http://example.invalid/o.dtd'>");
    }
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("dtd.odt"));
    const QString target = dir.filePath(QStringLiteral("dtd-filled.odt"));
    ASSERT_TRUE(write(source, odt));
    const FillResult r = fillTemplate(source, target, {{QStringLiteral("接收号"), QStringLiteral("7")}});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(
        lines(r.strippedParts),
        lines({reference("content.xml", "<!DOCTYPE office:document-content SYSTEM 'http://example.invalid/o.dtd'>")}));
    const QList<Part> filled = readBack(target);
    EXPECT_FALSE(partData(filled, QStringLiteral("META-INF/manifest.xml")).contains("DOCTYPE"));
    EXPECT_FALSE(partData(filled, QStringLiteral("content.xml")).contains("DOCTYPE"));
    EXPECT_TRUE(paragraphTexts(target).contains(QStringLiteral("编号：7")));
}
