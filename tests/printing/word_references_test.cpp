// What the filled copy of a template may not keep: references that the converter would load from
// outside the package (external relationships, linked pictures, objects and sections, included
// files, the document's template), links and fields that run a macro or a script, and document
// type declarations whose entities or attribute defaults could hide either. One document per kind
// of reference; ordinary web and mail links stay.
#include "WordFixtures.h"

#include "platform/WordProcessor.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <vector>

using namespace WordProcessor;
using namespace WordFixtures;

namespace {

// One relationship of the main part; external ones are marked so.
QByteArray relationship(const char* id, const char* type, const char* target, bool external = true)
{
    // Builds one Relationship element whose type is appended to the officeDocument relationships
    // namespace. relationship("rId5", "image", "media/a.png", false) gives Id="rId5", a Type
    // ending in "/relationships/image", Target="media/a.png" and no TargetMode attribute.
    return "<Relationship Id=\"" + QByteArray(id) +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + type + "\" Target=\"" +
           target + "\"" + (external ? " TargetMode=\"External\"" : "") + "/>";
}

// Replaces the main part's relationship part with kRelsHead, the given elements and the closing
// tag, and keeps the rest of docxParts(body).
QList<Part> docxWith(const QByteArray& body, const QByteArray& relationships)
{
    return withPart(docxParts(body), QStringLiteral("word/_rels/document.xml.rels"),
                    kRelsHead + relationships + "</Relationships>");
}

// Declared on each a:graphic in the bodies so that the a: prefix resolves.
const QByteArray kA = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";

// A complex field: its instruction runs, its result and text on either side.
QByteArray complexField(const QByteArray& instructionRuns, const QByteArray& result)
{
    // The "前" and "后" runs around the field let a case check the paragraph as "前" + result + "后"
    // once the field keeps only its result.
    return "<w:p><w:r><w:t>前</w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>" + instructionRuns +
           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" + result +
           "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t>后</w:t></w:r></w:p>";
}

QByteArray instruction(const QByteArray& text)
{
    // xml:space="preserve" keeps the spaces at either end of the instruction; the reported text
    // shows them trimmed.
    return "<w:r><w:instrText xml:space=\"preserve\">" + text + "</w:instrText></w:r>";
}

QByteArray odtMeta(const QByteArray& meta)
{
    // A meta.xml declaring the office, meta and xlink namespaces. Its generator element is the
    // content every meta case expects to survive.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-meta "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
           "<office:meta><meta:generator>Writer</meta:generator>" +
           meta + "</office:meta></office:document-meta>";
}

// The body of each ODT case: a paragraph with the bookmark 接收号, the name that the fills below give
// a value.
const QByteArray kOdtBody = "<text:p>编号：<text:bookmark text:name=\"接收号\"/></text:p>";
// Declared on each draw:frame so that the draw: prefix resolves.
const QByteArray kDraw = "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\"";

}  // namespace

TEST(WordReferences, DocxRelationshipsOutOfThePackageGoAndWebLinksStay)
{
    // Each case gives a body, its relationships, the references expected in strippedParts, and
    // strings that must be gone from or kept in the main part and its relationships read together.
    // Links and pictures lose only their reference: "<a:blip/>" remains and the hyperlinks' texts
    // stay.
    const struct {
        const char* label;
        QByteArray body;
        QByteArray relationships;
        QStringList reported;
        std::vector<const char*> gone;  // from the main part and its relationships
        std::vector<const char*> kept;
    } cases[] = {
        {"linked picture",
         "<w:p><w:r><w:drawing><a:graphic " + kA +
             "><a:blip r:link=\"rId5\"/></a:graphic></w:drawing></w:r>"
             "<w:r><w:t>图一</w:t></w:r></w:p>",
         relationship("rId5", "image", "http://example.invalid/logo.png"),
         {reference("word/_rels/document.xml.rels", "http://example.invalid/logo.png")},
         {"logo.png", "r:link"},
         {"<a:blip/>", "图一"}},
        {"picture named by a path with a scheme, not marked external",
         "<w:p><w:r><w:drawing><a:graphic " + kA + "><a:blip r:embed=\"rId5\"/></a:graphic></w:drawing></w:r></w:p>",
         relationship("rId5", "image", "file:///srv/share/logo.png", false),
         {reference("word/_rels/document.xml.rels", "file:///srv/share/logo.png")},
         {"logo.png", "r:embed"},
         {"<a:blip/>"}},
        {"linked object",
         "<w:p><w:r><w:object><v:shape xmlns:v=\"urn:example:vml\"><v:imagedata r:id=\"rId6\"/>"
         "</v:shape><o:OLEObject xmlns:o=\"urn:example:office\" Type=\"Link\" "
         "ProgID=\"Sheets.Table.1\" r:id=\"rId7\" UpdateMode=\"Always\"/></w:object></w:r></w:p>",
         relationship("rId6", "image", "media/image1.png", false) +
             relationship("rId7", "oleObject", "file:///C:/data/book.xlsx"),
         {reference("word/_rels/document.xml.rels", "file:///C:/data/book.xlsx")},
         {"book.xlsx", "r:id=\"rId7\""},
         {"r:id=\"rId6\"", "media/image1.png", "ProgID=\"Sheets.Table.1\""}},
        {"sub-document",
         "<w:p><w:r><w:t>总则</w:t></w:r></w:p><w:p><w:subDoc r:id=\"rId8\"/></w:p>",
         relationship("rId8", "subDocument", "chapter2.docx"),
         {reference("word/_rels/document.xml.rels", "chapter2.docx")},
         {"subDoc", "chapter2"},
         {"总则"}},
        {"hyperlinks",
         "<w:p><w:hyperlink r:id=\"rId10\"><w:r><w:t>甲</w:t></w:r></w:hyperlink>"
         "<w:hyperlink r:id=\"rId11\"><w:r><w:t>乙</w:t></w:r></w:hyperlink>"
         "<w:hyperlink r:id=\"rId12\"><w:r><w:t>丙</w:t></w:r></w:hyperlink>"
         "<w:hyperlink r:id=\"rId13\"><w:r><w:t>丁</w:t></w:r></w:hyperlink>"
         "<w:hyperlink r:id=\"rId14\"><w:r><w:t>戊</w:t></w:r></w:hyperlink></w:p>",
         relationship("rId10", "hyperlink", "javascript:alert(1)") +
             relationship("rId11", "hyperlink",
                          "vnd.sun.star.script:Standard.Module1.Main?language=Basic&amp;location=document") +
             relationship("rId12", "hyperlink", "file:///etc/passwd") +
             relationship("rId13", "hyperlink", "https://example.invalid/notice") +
             relationship("rId14", "hyperlink", "mailto:office@example.invalid"),
         {reference("word/_rels/document.xml.rels", "javascript:alert(1)"),
          reference("word/_rels/document.xml.rels",
                    "vnd.sun.star.script:Standard.Module1.Main?language=Basic&location=document"),
          reference("word/_rels/document.xml.rels", "file:///etc/passwd")},
         {"javascript", "vnd.sun.star.script", "passwd", "\"rId10\"", "\"rId11\"", "\"rId12\""},
         {"https://example.invalid/notice", "mailto:office@example.invalid", "r:id=\"rId13\"", "r:id=\"rId14\"", "甲",
          "乙", "丙"}},
    };
    // A target with file: is reported even when it is not marked external. The linked object keeps
    // its embedded image rId6 and loses only the link rId7. The reported script link shows "&amp;"
    // decoded to "&".
    QTemporaryDir dir;
    for (const auto& c : cases) {
        // fillParts writes the parts as a package named by the label in dir and fills it. Filled
        // holds the fill result, the parts read back and the paragraph texts, as used below.
        const Filled f = fillParts(dir, c.label, docxWith(c.body, c.relationships), ".docx");
        // Both lists go through lines() and compare as one value, so an extra reference and a
        // missing one both fail.
        EXPECT_EQ(lines(f.result.strippedParts), lines(c.reported)) << c.label;
        // The two parts are joined so that one search covers a reference left in either.
        const QByteArray main = partData(f.parts, QStringLiteral("word/document.xml")) +
                                partData(f.parts, QStringLiteral("word/_rels/document.xml.rels"));
        for (const char* gone : c.gone)
            EXPECT_FALSE(main.contains(gone)) << c.label << ": " << gone;
        for (const char* kept : c.kept)
            EXPECT_TRUE(main.contains(kept)) << c.label << ": " << kept;
    }
}

TEST(WordReferences, AnAttachedTemplateKeptInsideThePackageGoesWithItsRelationship)
{
    // Content types with an override for the template part, so the checks below can see the
    // override leave together with the part.
    QList<Part> docx = withPart(docxParts("<w:p/>"), QStringLiteral("[Content_Types].xml"),
                                "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                "content-types\"><Default Extension=\"rels\" ContentType=\"application/"
                                "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
                                "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
                                "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml."
                                "document.main+xml\"/><Override PartName=\"/word/template.dotm\" "
                                "ContentType=\"application/vnd.ms-word.template.macroEnabledTemplate\"/></Types>");
    // The main part reaches settings.xml through rId3, which must remain.
    docx = withPart(docx, QStringLiteral("word/_rels/document.xml.rels"),
                    kRelsHead + relationship("rId3", "settings", "settings.xml", false) + "</Relationships>");
    docx = withPart(docx, QStringLiteral("word/settings.xml"),
                    "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                    "<w:attachedTemplate r:id=\"rId1\"/><w:defaultTabStop w:val=\"420\"/></w:settings>");
    // The settings part attaches template.dotm through an internal relationship with no external
    // mode.
    docx = withPart(docx, QStringLiteral("word/_rels/settings.xml.rels"),
                    kRelsHead + relationship("rId1", "attachedTemplate", "template.dotm", false) + "</Relationships>");
    docx = withPart(docx, QStringLiteral("word/template.dotm"), "a template of its own");
    QTemporaryDir dir;
    const Filled f = fillParts(dir, "inner-template", docx, ".docx");
    // Two entries are reported: the relationship in the settings' relationships and the template
    // part itself, and both are removed.
    EXPECT_EQ(lines(f.result.strippedParts), lines({reference("word/_rels/settings.xml.rels", "template.dotm"),
                                                    QStringLiteral("word/template.dotm")}));
    // The template also leaves the content types, and its attachedTemplate element leaves
    // settings, while the relationship to settings stays.
    EXPECT_FALSE(hasPart(f.parts, QStringLiteral("word/template.dotm")));
    EXPECT_FALSE(partData(f.parts, QStringLiteral("[Content_Types].xml")).contains("template.dotm"));
    EXPECT_FALSE(partData(f.parts, QStringLiteral("word/settings.xml")).contains("attachedTemplate"));
    EXPECT_TRUE(partData(f.parts, QStringLiteral("word/_rels/document.xml.rels")).contains("settings.xml"));
}

TEST(WordReferences, DocxFieldsThatLoadOrRunKeepOnlyTheirResult)
{
    // reported is the instruction as reported, trimmed and joined across runs; an empty one means
    // the field must stay. kept is markup that must survive around a removed field.
    const struct {
        const char* label;
        QByteArray body;
        const char* reported;        // the instruction; empty when the field stays
        const char* text;            // the paragraph as it reads afterwards
        const char* kept = nullptr;  // markup around the field that stays
    } cases[] = {
        {"included text", complexField(instruction(" INCLUDETEXT \"C:\\\\data\\\\a.docx\" "), "结果"),
         "INCLUDETEXT \"C:\\\\data\\\\a.docx\"", "前结果后"},
        {"included picture over two runs",
         complexField(instruction(" INCLUDE") + instruction("PICTURE \"http://example.invalid/a.png\" \\d "), "图"),
         "INCLUDEPICTURE \"http://example.invalid/a.png\" \\d", "前图后"},
        {"DDE", complexField(instruction(" DDE Sheets \"C:\\\\book.xls\" \"R1C1\" "), "42"),
         "DDE Sheets \"C:\\\\book.xls\" \"R1C1\"", "前42后"},
        {"DDEAUTO in lower case", complexField(instruction("ddeauto Sheets \"book.xls\" \"R1C1\""), "42"),
         "ddeauto Sheets \"book.xls\" \"R1C1\"", "前42后"},
        {"macro button",
         "<w:p><w:fldSimple w:instr=\" MACROBUTTON Run 点此运行 \"><w:r><w:t>点此运行</w:t></w:r></w:fldSimple></w:p>",
         "MACROBUTTON Run 点此运行", "点此运行"},
        {"hyperlink to a script", complexField(instruction(" HYPERLINK \"javascript:alert(1)\" "), "链接"),
         "HYPERLINK \"javascript:alert(1)\"", "前链接后"},
        {"type given by a field inside",
         complexField("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>" + instruction(" QUOTE \"INCLUDEPICTURE\" ") +
                          "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>INCLUDEPICTURE</w:t></w:r>"
                          "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" +
                          instruction(" \"http://example.invalid/a.png\" "),
                      "图"),
         "\"http://example.invalid/a.png\"", "前图后"},
        {"left open",
         "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>" +
             instruction(" INCLUDEPICTURE \"http://example.invalid/a.png\" ") + "<w:r><w:t>余下</w:t></w:r></w:p>",
         "INCLUDEPICTURE \"http://example.invalid/a.png\"", "余下"},
        {"instruction over two paragraphs",
         "<w:p><w:r><w:t>前</w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>" + instruction(" INCLUDETEXT ") +
             "</w:p><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>" + instruction("\"a.docx\" ") +
             "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>结果</w:t></w:r>"
             "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
         "INCLUDETEXT \"a.docx\"", "结果", "<w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr>"},
        {"closed in a text box of its own",
         "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:drawing><w:txbxContent><w:p><w:r>"
         "<w:fldChar w:fldCharType=\"end\"/></w:r></w:p></w:txbxContent></w:drawing></w:r>" +
             instruction(" INCLUDEPICTURE \"http://example.invalid/a.png\" ") +
             "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>图</w:t></w:r>"
             "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
         "INCLUDEPICTURE \"http://example.invalid/a.png\"", "图"},
        {"page number and web link stay",
         complexField(instruction(" PAGE "), "1") +
             complexField(instruction(" HYPERLINK \"https://example.invalid/\" \\o \"file:///tip\" "), "网页"),
         "", "前1后"},
    };
    // Instructions are matched without regard to case and after their runs are joined, so
    // "INCLUDE" + "PICTURE" reads as INCLUDEPICTURE. A field typed by a nested QUOTE is reported
    // by its own remaining instruction. A field never closed loses its instruction but keeps "余下".
    // An end inside a text box does not close a field begun outside it.
    QTemporaryDir dir;
    for (const auto& c : cases) {
        // Each case is a docx whose body is the given markup.
        const Filled f = fillParts(dir, c.label, docxParts(c.body), ".docx");
        const QByteArray document = partData(f.parts, QStringLiteral("word/document.xml"));
        // f.texts are whole paragraph texts, so the field must read as its result inside its
        // paragraph.
        EXPECT_TRUE(f.texts.contains(QString::fromUtf8(c.text))) << c.label << ": " << f.texts.join(u'|').toStdString();
        // A non-empty reported string means the field must go.
        if (*c.reported) {
            EXPECT_EQ(lines(f.result.strippedParts), lines({reference("word/document.xml", c.reported)})) << c.label;
            // No instruction text, simple field, referenced address or nested QUOTE may remain
            // anywhere in the document part.
            for (const char* gone : {"instrText", "fldSimple", "example.invalid", "QUOTE"})
                EXPECT_FALSE(document.contains(gone)) << c.label << ": " << gone;
            // For the field spread over two paragraphs, the second paragraph's centring and the
            // bold result run stay.
            if (c.kept) {
                EXPECT_TRUE(document.contains(c.kept)) << c.label << ": " << document.toStdString();
            }
        } else {
            // The page field and a web hyperlink stay, even with a \o tooltip switch that holds a
            // file: address.
            EXPECT_EQ(lines(f.result.strippedParts), "") << c.label;
            EXPECT_TRUE(document.contains("HYPERLINK \"https://example.invalid/\"")) << c.label;
            EXPECT_TRUE(document.contains(" PAGE ")) << c.label;
        }
    }
}

TEST(WordReferences, PartsAreReadForWhatTheyAreNotForTheirNames)
{
    // The text the office suite shows is the part the package's relationship names, here under a
    // name and type of its own beside a decoy; a picture that keeps to itself stays as it is.
    const QByteArray svg = "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" "
                           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"1\" height=\"1\"><use "
                           "xlink:href=\"#a\"/><image href=\"data:image/png;base64,iVBORw0KGgo=\"/></svg>";
    // The content types give .bin the octet-stream type and .svg its image type, so neither the
    // name nor the type marks main.bin as the document.
    QList<Part> docx = withPart(docxParts("<w:p/>"), QStringLiteral("[Content_Types].xml"),
                                "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                "content-types\"><Default Extension=\"rels\" ContentType=\"application/"
                                "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
                                "ContentType=\"application/xml\"/><Default Extension=\"bin\" "
                                "ContentType=\"application/octet-stream\"/><Default Extension=\"svg\" "
                                "ContentType=\"image/svg+xml\"/></Types>");
    // The package root's relationship makes main.bin the main document, which is why its field is
    // found and reported under that name.
    docx = withPart(docx, QStringLiteral("_rels/.rels"),
                    kRelsHead + relationship("rId1", "officeDocument", "word/main.bin", false) + "</Relationships>");
    docx = withPart(docx, QStringLiteral("word/main.bin"),
                    docxDocument(complexField(instruction(" INCLUDEPICTURE \"http://example.invalid/a.png\" "), "图")));
    // The SVG refers only to itself: "#a" and a data: image.
    docx = withPart(docx, QStringLiteral("word/media/logo.svg"), svg);
    QTemporaryDir dir;
    const Filled f = fillParts(dir, "story", docx, ".docx");
    EXPECT_EQ(lines(f.result.strippedParts),
              lines({reference("word/main.bin", "INCLUDEPICTURE \"http://example.invalid/a.png\"")}));
    EXPECT_FALSE(partData(f.parts, QStringLiteral("word/main.bin")).contains("instrText"));
    // Compared byte for byte, so the SVG is not rewritten at all.
    EXPECT_EQ(partData(f.parts, QStringLiteral("word/media/logo.svg")), svg);
}

TEST(WordReferences, OdtReferencesOutOfThePackageGoAndWebLinksStay)
{
    // content adds markup after kOdtBody in content.xml; meta replaces meta.xml with one that
    // holds the given element.
    const auto content = [](const QByteArray& text) { return odtParts(kOdtBody + text); };
    const auto meta = [](const QByteArray& element) {
        return withPart(odtParts(kOdtBody), QStringLiteral("meta.xml"), odtMeta(element));
    };
    // part names the part that is checked and reported. gone and kept are searched in that part
    // alone, and text is a paragraph that must remain.
    const struct {
        const char* label;
        QList<Part> parts;
        const char* part;
        const char* reported;
        std::vector<const char*> gone;
        std::vector<const char*> kept;
        const char* text;  // a paragraph that stays, when the case has one
    } cases[] = {
        {"template",
         meta("<meta:template xlink:type=\"simple\" xlink:href=\"file:///srv/templates/letter.ott\"/>"),
         "meta.xml",
         "file:///srv/templates/letter.ott",
         {"template", "letter.ott"},
         {"meta:generator"},
         nullptr},
        {"template under another prefix",
         meta("<m:template xmlns:m=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
              "xmlns:l=\"http://www.w3.org/1999/xlink\" l:href=\"https://example.invalid/letter.ott\"/>"),
         "meta.xml",
         "https://example.invalid/letter.ott",
         {"template", "letter.ott"},
         {"meta:generator"},
         nullptr},
        {"reload by a macro",
         meta("<meta:auto-reload xlink:href=\"macro:///Standard.Module1.Main\" meta:delay=\"PT0S\"/>"),
         "meta.xml",
         "macro:///Standard.Module1.Main",
         {"auto-reload", "Module1"},
         {"meta:generator"},
         nullptr},
        {"section from a file",
         content("<text:section text:name=\"S1\"><text:section-source xlink:href=\"file:///etc/passwd\"/>"
                 "<text:p>旧内容</text:p></text:section>"),
         "content.xml",
         "file:///etc/passwd",
         {"section-source", "passwd"},
         {"text:section"},
         "旧内容"},
        {"section from the network",
         content("<text:section text:name=\"S1\"><text:section-source xlink:href=\"http://example.invalid/part.odt\" "
                 "text:section-name=\"正文\"/><text:p>旧内容</text:p></text:section>"),
         "content.xml",
         "http://example.invalid/part.odt",
         {"section-source", "part.odt"},
         {"text:section"},
         "旧内容"},
        {"picture from the network",
         content("<text:p><draw:frame " + kDraw +
                 "><draw:image xlink:href=\"http://example.invalid/logo.png\"/>"
                 "</draw:frame><draw:frame " +
                 kDraw + "><draw:image xlink:href=\"Pictures/a.png\"/></draw:frame></text:p>"),
         "content.xml",
         "http://example.invalid/logo.png",
         {"logo.png"},
         {"<draw:image/>", "Pictures/a.png"},
         nullptr},
        {"picture beside the document",
         content("<text:p><draw:frame " + kDraw + "><draw:image xlink:href=\"../logo.png\"/></draw:frame></text:p>"),
         "content.xml",
         "../logo.png",
         {"logo.png"},
         {"<draw:image/>"},
         nullptr},
        {"macro field",
         content("<text:p>请<text:execute-macro "
                 "text:name=\"Standard.Module1.Main\">点击这里</text:execute-macro></text:p>"),
         "content.xml",
         "text:execute-macro Standard.Module1.Main",
         {"execute-macro", "Module1"},
         {},
         "请点击这里"},
        {"hyperlink to a file",
         content("<text:p><text:a xlink:href=\"file:///etc/passwd\">口令</text:a>与<text:a "
                 "xlink:href=\"https://example.invalid/\">网页</text:a></text:p>"),
         "content.xml",
         "file:///etc/passwd",
         {"passwd"},
         {"https://example.invalid/"},
         "口令与网页"},
        {"background of an embedded object's styles",
         withPart(odtParts(kOdtBody), QStringLiteral("Object 1/styles.xml"),
                  "<office:document-styles xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                  "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                  "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><office:styles><style:style style:name=\"P\">"
                  "<style:paragraph-properties><style:background-image xlink:href=\"http://example.invalid/bg.png\"/>"
                  "</style:paragraph-properties></style:style></office:styles></office:document-styles>"),
         "Object 1/styles.xml",
         "http://example.invalid/bg.png",
         {"bg.png"},
         {"<style:background-image/>"},
         nullptr},
    };
    // The template under another prefix is found by its namespace. "../logo.png" counts as outside
    // the package while "Pictures/a.png" stays. A removed section source keeps its section and the
    // paragraph already in it. An embedded object's own styles part is searched too.
    QTemporaryDir dir;
    for (const auto& c : cases) {
        // Each case is filled as an .odt.
        const Filled f = fillParts(dir, c.label, c.parts, ".odt");
        // Exactly one reference per case, reported under the part it came from.
        EXPECT_EQ(lines(f.result.strippedParts), lines({reference(c.part, c.reported)})) << c.label;
        const QByteArray data = partData(f.parts, QString::fromUtf8(c.part));
        for (const char* gone : c.gone)
            EXPECT_FALSE(data.contains(gone)) << c.label << ": " << gone;
        for (const char* kept : c.kept)
            EXPECT_TRUE(data.contains(kept)) << c.label << ": " << kept;
        // Cases with a paragraph check that it reads the same once the reference is gone: the
        // macro field leaves "请点击这里".
        if (c.text) {
            EXPECT_TRUE(f.texts.contains(QString::fromUtf8(c.text)))
                << c.label << ": " << f.texts.join(u'|').toStdString();
        }
    }
}

namespace {

// The link's address is the entity &run;, so its value exists only in a DTD that the cases put in
// front of this content.
const QByteArray kObjectContent =
    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
    "<office:body><office:text><text:p><text:a xlink:href=\"&run;\">说明</text:a></text:p></office:text></office:body>"
    "</office:document-content>";

}  // namespace

TEST(WordReferences, PartsWithAnInternalSubsetOrAnotherEncodingAreRefused)
{
    // settings attaches a template through rId1, so whatever the settings relationships declare
    // for rId1 becomes the attached template.
    const QByteArray settings = "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                                "<w:attachedTemplate r:id=\"rId1\"/></w:settings>";
    // Builds a docx that reaches settings.xml through rId3; only settings.xml.rels varies between
    // cases.
    const auto attached = [&settings](const QByteArray& rels) {
        QList<Part> docx =
            withPart(docxParts("<w:p/>"), QStringLiteral("word/_rels/document.xml.rels"),
                     kRelsHead + relationship("rId3", "settings", "settings.xml", false) + "</Relationships>");
        docx = withPart(docx, QStringLiteral("word/settings.xml"), settings);
        return withPart(docx, QStringLiteral("word/_rels/settings.xml.rels"), rels);
    };
    // The full attachedTemplate relationship type, written into the DTD so that the relationship
    // gets it only from an entity or an attribute default.
    const QByteArray template_ = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/attachedTemplate";
    // These are the parts of the error that tell the two refusals apart.
    const QString subset = QStringLiteral("内部文档类型定义");
    const QString encoding = QStringLiteral("无法检查的字符编码");
    // suffix picks the kind of package, part is the name the error must quote, and says is the
    // reason the error must carry.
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
    // The UTF-16 case is refused for its subset, so the declaration is read in that encoding. The
    // UTF-7 case is refused for its encoding.
    QTemporaryDir dir;
    for (const auto& c : cases) {
        // Each case writes its own source and a "-filled" target beside it.
        const QString source = dir.filePath(QLatin1String(c.label) + QLatin1String(c.suffix));
        const QString target =
            dir.filePath(QLatin1String(c.label) + QLatin1String("-filled") + QLatin1String(c.suffix));
        ASSERT_TRUE(write(source, c.parts)) << c.label;
        // The fill is asked to put "1" into 接收号 and must fail instead.
        const FillResult r = fillTemplate(source, target, {{QStringLiteral("接收号"), QStringLiteral("1")}});
        EXPECT_FALSE(r.ok) << c.label;
        // The error quotes the part name in “ ” and carries the reason. For "Object 1/content.xml"
        // it contains “Object 1/content.xml” and either subset or encoding.
        EXPECT_TRUE(r.error.contains(QStringLiteral("“%1”").arg(QLatin1String(c.part))) && r.error.contains(c.says))
            << c.label << ": " << r.error.toStdString();
        // A refused fill leaves no target file.
        EXPECT_FALSE(QFileInfo::exists(target)) << c.label;
    }
}

TEST(WordReferences, ADeclarationThatOnlyNamesADtdIsTakenOut)
{
    // An older writer's manifest names its DTD inside the package; a content part names one on
    // the network, which is reported.
    QList<Part> odt = odtParts(kOdtBody);
    // Each declaration is inserted right after the XML declaration, at the position of "?>" plus
    // its two characters.
    for (Part& p : odt) {
        // A public identifier with a relative system name inside the package; it is removed but
        // not reported.
        if (p.name == QLatin1String("META-INF/manifest.xml"))
            p.data.insert(
                p.data.indexOf("?>") + 2,
                "<!DOCTYPE manifest:manifest PUBLIC \"-//Example//DTD Manifest 1.0//EN\" \"Manifest.dtd\">");
        // A comment stands between the XML declaration and the DOCTYPE, so the declaration must be
        // found past it. Its system name is a network address, so it is reported.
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
    // The fill succeeds: only the declarations go, and nothing is refused.
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The report carries the whole declaration as written, single quotes included.
    EXPECT_EQ(
        lines(r.strippedParts),
        lines({reference("content.xml", "<!DOCTYPE office:document-content SYSTEM 'http://example.invalid/o.dtd'>")}));
    const QList<Part> filled = readBack(target);
    EXPECT_FALSE(partData(filled, QStringLiteral("META-INF/manifest.xml")).contains("DOCTYPE"));
    EXPECT_FALSE(partData(filled, QStringLiteral("content.xml")).contains("DOCTYPE"));
    // The bookmark is still filled in the cleaned content: "编号：" followed by 7.
    EXPECT_TRUE(paragraphTexts(target).contains(QStringLiteral("编号：7")));
}
