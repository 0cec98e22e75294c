// Filling DOCX and ODT templates: values at bookmarks, line breaks, special characters, missing
// bookmarks, macro parts and links to templates and scripts (under any spelling of their names),
// format detection by content and package limits.
#include "WordFixtures.h"

#include "platform/Files.h"
#include "platform/WordProcessor.h"
#include "support/FailingReads.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

using namespace WordProcessor;
using namespace WordFixtures;

namespace {

// Bookmarks of the shapes documents have: an empty point, a range over placeholder text split
// across two formatted runs, and one standing between paragraphs.
const QByteArray kDocxBody =
    "<w:p><w:r><w:t>编号：</w:t></w:r><w:bookmarkStart w:id=\"0\" w:name=\"接收号\"/><w:bookmarkEnd w:id=\"0\"/></w:p>"
    "<w:p><w:bookmarkStart w:id=\"1\" w:name=\"文件名称\"/><w:r><w:rPr><w:b/></w:rPr><w:t>PLACE</w:t></w:r>"
    "<w:r><w:t>HOLDER</w:t></w:r><w:bookmarkEnd w:id=\"1\"/><w:r><w:t>（完）</w:t></w:r></w:p>"
    "<w:bookmarkStart w:id=\"2\" w:name=\"内容摘要\"/><w:p><w:r><w:t>摘要：</w:t></w:r></w:p><w:bookmarkEnd w:id=\"2\"/>";

// The same three bookmark shapes as kDocxBody, written in ODT markup: a point bookmark, a
// start/end pair spanning text split by a span, and a point after 摘要：. The parametrised test
// expects the same paragraph texts from both formats.
const QByteArray kOdtText =
    "<text:p>编号：<text:bookmark text:name=\"接收号\"/></text:p>"
    "<text:p><text:bookmark-start text:name=\"文件名称\"/>PLACE<text:span>HOLDER</text:span>"
    "<text:bookmark-end text:name=\"文件名称\"/>（完）</text:p>"
    "<text:p>摘要：<text:bookmark text:name=\"内容摘要\"/></text:p>";

// One template to test: a label for messages, the parts to write, and the file suffix they are
// written under.
struct FillCase {
    const char* label;
    QList<Part> parts;
    const char* suffix;
};

// Parameter 0 selects the DOCX fixture and any other value the ODT one; the suite is instantiated
// with 0 and 1. Each instance gets a fresh QTemporaryDir, which is removed when the test object is
// destroyed.
class FillerTest : public ::testing::TestWithParam<int>
{
protected:
    QTemporaryDir dir;
    FillCase fixture() const
    {
        if (GetParam() == 0)
            return {"docx", docxParts(kDocxBody), ".docx"};
        return {"odt", odtParts(kOdtText), ".odt"};
    }
};

}  // namespace

TEST_P(FillerTest, ValuesReplaceTheBookmarksContentAndTheTemplateStaysAsItWas)
{
    const FillCase c = fixture();
    const QString source = dir.filePath(QStringLiteral("template") + QLatin1String(c.suffix));
    ASSERT_TRUE(write(source, c.parts));
    // The template's bytes are taken before filling so the test can show that fillTemplate never
    // writes to its source.
    const QByteArray before = fileBytes(source);
    const QString target = dir.filePath(QStringLiteral("filled") + QLatin1String(c.suffix));

    // The values cover XML special characters, line breaks and 签收人, a name no fixture has. A name
    // with no bookmark must come back in r.missing while the fill still succeeds.
    const FillResult r = fillTemplate(source, target,
                                      {{QStringLiteral("接收号"), QStringLiteral("Co.-I-001")},
                                       {QStringLiteral("文件名称"), QStringLiteral("关于<甲>&\"乙\"的'通知'")},
                                       {QStringLiteral("内容摘要"), QStringLiteral("第一行\n第二行\n第三行")},
                                       {QStringLiteral("签收人"), QStringLiteral("无处可填")}});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.missing, QStringList{QStringLiteral("签收人")});
    EXPECT_TRUE(r.strippedParts.isEmpty()) << r.strippedParts.join(u'|').toStdString();
    EXPECT_EQ(fileBytes(source), before);

    const QStringList texts = paragraphTexts(target);
    EXPECT_TRUE(texts.contains(QStringLiteral("编号：Co.-I-001"))) << texts.join(u'|').toStdString();
    // The range held PLACE and HOLDER in two runs. The expected text shows both runs replaced and
    // the text after the bookmark end, （完）, kept in the same paragraph. The special characters
    // come back literally, so whatever escaping the writer applies is undone on reading.
    EXPECT_TRUE(texts.contains(QStringLiteral("关于<甲>&\"乙\"的'通知'（完）"))) << texts.join(u'|').toStdString();
    // Texts are joined with | before searching because the three lines of the summary are expected
    // joined by \n, whichever paragraph or run layout each format gives them.
    EXPECT_TRUE(texts.join(u'|').contains(QStringLiteral("第一行\n第二行\n第三行"))) << texts.join(u'|').toStdString();
    EXPECT_FALSE(texts.join(u'|').contains(QStringLiteral("PLACE")));
    // The filled copy must still be detected as the format of its template, e.g. parameter 0 →
    // Format::Docx.
    EXPECT_EQ(detectFormat(target), GetParam() == 0 ? Format::Docx : Format::Odt);
    // The bookmarks stay, so the filled copy is a template again.
    EXPECT_EQ(bookmarkNames(target).size(), 3);
}

// Runs every TEST_P of FillerTest twice: once with DOCX (0) and once with ODT (1).
INSTANTIATE_TEST_SUITE_P(Formats, FillerTest, ::testing::Values(0, 1));

// The range began in a bold run. The expected XML keeps that run's <w:rPr><w:b/></w:rPr>, puts the
// new text in it with xml:space="preserve", and leaves no trace of the HOLDER run.
TEST(WordFiller, DocxKeepsTheFormattingOfTheTextItReplaces)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("t.docx"));
    ASSERT_TRUE(write(source, docxParts(kDocxBody)));
    const QString target = dir.filePath(QStringLiteral("f.docx"));
    ASSERT_TRUE(fillTemplate(source, target, {{QStringLiteral("文件名称"), QStringLiteral("新名称")}}).ok);
    const QByteArray xml = partData(readBack(target), QStringLiteral("word/document.xml"));
    EXPECT_TRUE(xml.contains("<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">新名称</w:t></w:r>"))
        << xml.toStdString();
}

TEST(WordFiller, MacroAndScriptPartsAreGoneFromTheFilledCopy)
{
    QTemporaryDir dir;
    const QString docm = dir.filePath(QStringLiteral("macro.docx"));
    // The second argument of docxParts adds the macro parts. The exact report expected is
    // word/vbaProject.bin and nothing else.
    ASSERT_TRUE(write(docm, docxParts(kDocxBody, true)));
    const QString filledDocx = dir.filePath(QStringLiteral("filled.docx"));
    const FillResult d = fillTemplate(docm, filledDocx, {{QStringLiteral("接收号"), QStringLiteral("1")}});
    ASSERT_TRUE(d.ok) << d.error.toStdString();
    EXPECT_EQ(d.strippedParts, QStringList{QStringLiteral("word/vbaProject.bin")});
    const QList<Part> docx = readBack(filledDocx);
    EXPECT_FALSE(hasPart(docx, QStringLiteral("word/vbaProject")));
    // Removing the part alone is not enough: the content types must lose the macro-enabled main
    // type and the vbaProject entry, and the relationships must lose their link. The main type
    // must read as a plain document.
    EXPECT_FALSE(partData(docx, QStringLiteral("[Content_Types].xml")).contains("macroEnabled"));
    EXPECT_FALSE(partData(docx, QStringLiteral("[Content_Types].xml")).contains("vbaProject"));
    EXPECT_FALSE(partData(docx, QStringLiteral("word/_rels/document.xml.rels")).contains("vbaProject"));
    EXPECT_TRUE(partData(docx, QStringLiteral("[Content_Types].xml")).contains("wordprocessingml.document.main+xml"));
    // The template keeps its own parts.
    EXPECT_TRUE(hasPart(readBack(docm), QStringLiteral("word/vbaProject.bin")));

    const QString odtMacros = dir.filePath(QStringLiteral("macro.odt"));
    // The ODT variant is checked only by its effects: no Basic/ entries, no Basic/ lines in the
    // manifest, and no script or event bindings in content.xml.
    ASSERT_TRUE(write(odtMacros, odtParts(kOdtText, true)));
    const QString filledOdt = dir.filePath(QStringLiteral("filled.odt"));
    const FillResult o = fillTemplate(odtMacros, filledOdt, {{QStringLiteral("接收号"), QStringLiteral("1")}});
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    const QList<Part> odt = readBack(filledOdt);
    EXPECT_FALSE(hasPart(odt, QStringLiteral("Basic/")));
    EXPECT_FALSE(partData(odt, QStringLiteral("META-INF/manifest.xml")).contains("Basic/"));
    EXPECT_FALSE(partData(odt, QStringLiteral("content.xml")).contains("event-listener"));
    EXPECT_FALSE(partData(odt, QStringLiteral("content.xml")).contains("office:scripts"));
    // An OpenDocument package keeps its mimetype entry first.
    EXPECT_EQ(odt.first().name, QStringLiteral("mimetype"));
}

TEST(WordFiller, FormatIsToldByContentNotByName)
{
    QTemporaryDir dir;
    // Writes raw bytes under any name and ignores failures. The missing.docx case uses a path that
    // is never written, so detection of an absent file is covered too.
    auto file = [&dir](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    };
    const QString docxAsOdt = dir.filePath(QStringLiteral("really-docx.odt"));
    ASSERT_TRUE(write(docxAsOdt, docxParts(kDocxBody)));
    const QString odtAsDoc = dir.filePath(QStringLiteral("really-odt.doc"));
    ASSERT_TRUE(write(odtAsDoc, odtParts(kOdtText)));
    const QString otherZip = dir.filePath(QStringLiteral("sheet.docx"));
    // A zip whose only entry is a spreadsheet mimetype must be Format::Unknown. Filling it is
    // refused afterwards with a non-empty error.
    ASSERT_TRUE(write(otherZip, {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"}}));
    // An ODT is one only by its exact type: the office suite reads one that merely starts alike
    // as something else.
    const QString textTemplate = dir.filePath(QStringLiteral("template.ott"));
    // The text-template type counts as Odt, whereas the textx type from the next case, which
    // shares a prefix with it, must not.
    ASSERT_TRUE(write(textTemplate, withPart(odtParts(kOdtText), QStringLiteral("mimetype"),
                                             "application/vnd.oasis.opendocument.text-template")));
    const QString startsAlike = dir.filePath(QStringLiteral("alike.odt"));
    ASSERT_TRUE(write(startsAlike, withPart(odtParts(kOdtText), QStringLiteral("mimetype"),
                                            "application/vnd.oasis.opendocument.textx")));
    struct Case {
        QString path;
        Format format;
    };
    // Names and extensions never decide the outcome. For example, really-docx.odt is Docx, and
    // old.docx, holding the 512-byte header, is Doc.
    const Case cases[] = {
        {docxAsOdt, Format::Docx},
        {odtAsDoc, Format::Odt},
        {file("old.docx", QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0')), Format::Doc},
        {otherZip, Format::Unknown},
        {textTemplate, Format::Odt},
        {startsAlike, Format::Unknown},
        {file("text.docx", "这不是文档"), Format::Unknown},
        {file("empty.docx", QByteArray()), Format::Unknown},
        {dir.filePath(QStringLiteral("missing.docx")), Format::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detectFormat(c.path), c.format) << c.path.toStdString();
    const FillResult r = fillTemplate(otherZip, dir.filePath(QStringLiteral("out.docx")), {});
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
}

TEST(WordFiller, APackageThatIsBothADocxAndAnOdtIsRefused)
{
    // The office suite may read such a package as either format, while the cleaning would take it
    // for one: with the other's links left in it, or with the record's values in parts never read.
    const QList<Part> docx = docxParts(kDocxBody);
    // both holds every part of a DOCX and an ODT. The two variants remove the manifest or the
    // mimetype, so neither side's marker alone decides the case.
    QList<Part> both = docx;
    both.append(odtParts(kOdtText));
    QList<Part> withoutManifest = both;
    withoutManifest.removeIf([](const Part& p) { return p.name == QLatin1String("META-INF/manifest.xml"); });
    QList<Part> withoutMimetype = both;
    withoutMimetype.removeIf([](const Part& p) { return p.name == QLatin1String("mimetype"); });
    // Every case must be refused with the same DOCX 和 ODT message, whatever suffix it carries. The
    // last two mix in only one marker of the other format.
    const struct {
        const char* label;
        QList<Part> parts;
        const char* suffix;
    } cases[] = {
        {"docx and odt", both, ".odt"},
        {"docx and odt without a manifest", withoutManifest, ".docx"},
        {"docx and odt without a mimetype", withoutMimetype, ".docx"},
        {"odt type that only starts alike",
         withPart(both, QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.textx"), ".odt"},
        {"docx with an odt mimetype alone",
         withPart(docx, QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"), ".docx"},
        {"odt with docx content types",
         withPart(odtParts(kOdtText), QStringLiteral("[Content_Types].xml"),
                  partData(docx, QStringLiteral("[Content_Types].xml"))),
         ".odt"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QString error = refusal(dir, c.label, c.parts, c.suffix);
        EXPECT_TRUE(error.contains(QStringLiteral("DOCX 和 ODT"))) << c.label << ": " << error.toStdString();
    }

    // Embedded in a template, such a package goes whole.
    const Filled f = fillParts(
        dir, "embedded", withPart(docxParts("<w:p/>"), QStringLiteral("word/embeddings/Both.docx"), packageBytes(both)),
        ".docx");
    EXPECT_EQ(lines(f.result.strippedParts), lines({QStringLiteral("word/embeddings/Both.docx")}));
}

TEST(WordFiller, PackagesThatUnpackBeyondTheLimitsAreRefused)
{
    QTemporaryDir dir;
    // 32 MiB of zeros packs into a few kilobytes: far beyond any document's compression ratio.
    QList<Part> bomb = docxParts(kDocxBody);
    // 32 * 1024 * 1024 = 33,554,432 zero bytes in one entry.
    bomb.append({QStringLiteral("word/media/zeros.bin"), QByteArray(32 * 1024 * 1024, '\0')});
    const QString path = dir.filePath(QStringLiteral("bomb.docx"));
    ASSERT_TRUE(write(path, bomb));
    // With under 1 MiB packed and over 32 MiB unpacked, the ratio is above 32:1. This check makes
    // sure the package really is compressed that far before its refusal is tested.
    ASSERT_LT(QFileInfo(path).size(), 1024 * 1024);
    const QString target = dir.filePath(QStringLiteral("out.docx"));
    const FillResult r = fillTemplate(path, target, {{QStringLiteral("接收号"), QStringLiteral("1")}});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("过大"))) << r.error.toStdString();
    // A refused template must leave no file at the target path.
    EXPECT_FALSE(QFileInfo::exists(target));

    // Limits on the number of entries and on the total size, with small limits.
    QList<Part> parts;
    QString error;
    Limits few;
    // The package holds at least [Content_Types].xml, word/document.xml and word/media/zeros.bin,
    // so an entry limit of 2 is exceeded.
    few.maxEntries = 2;
    EXPECT_FALSE(readPackage(path, &parts, &error, few));
    Limits small;
    // 100 bytes in total is far below the 32 MiB entry.
    small.maxTotalBytes = 100;
    EXPECT_FALSE(readPackage(path, &parts, &error, small));
    // Four explicit values, two of them 64LL << 20 = 67,108,864 bytes, let the same 32 MiB package
    // through. So it is the limits, not the file, that caused the earlier refusals.
    EXPECT_TRUE(readPackage(path, &parts, &error, Limits{100, 64LL << 20, 64LL << 20, 100000}));
}

namespace {

// Elements nested levels deep, named at random so the part does not pack beyond the limits'
// compression ratio, as a crafted file would be made.
QByteArray nested(int levels)
{
    // A linear congruential step with multiplier 1103515245 and increment 12345. quint32
    // arithmetic wraps modulo 2^32, and seed >> 20 keeps the top 12 bits, so names run from e0 to
    // efff. For example, from seed 12345 the first seed is 3,554,416,254, and 3,554,416,254 >> 20
    // = 3389 = 0xd3d, giving the name ed3d. Names may repeat, which does not matter for the
    // nesting.
    QList<QByteArray> names;
    names.reserve(levels);
    quint32 seed = 12345;
    for (int i = 0; i < levels; ++i) {
        seed = seed * 1103515245u + 12345u;
        names << "e" + QByteArray::number(seed >> 20, 16);
    }
    // All opening tags come first, then the closing tags in reverse order. The result is
    // well-formed and exactly levels deep.
    QByteArray out;
    for (const QByteArray& n : names)
        out += '<' + n + '>';
    for (auto it = names.crbegin(); it != names.crend(); ++it)
        out += "</" + *it + '>';
    return out;
}

}  // namespace

// A template that the disk fails to read midway is told as the failed read it is, in the file
// layer's words, never as a damaged or an oversized template; no filled copy is left.
TEST(WordFiller, ATemplateTheDiskFailsToReadIsToldAsAFailedRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("template.docx"));
    ASSERT_TRUE(write(path, docxParts(kDocxBody)));
    const QString target = dir.filePath(QStringLiteral("out.docx"));
    // Its first bytes come, so its format is told; the read past them fails.
    const FailingReads failing({QStringLiteral("template.docx")}, 8);
    QByteArray bytes;
    QString expected;
    // The file layer's own error for the same read is captured, so the later checks demand its
    // exact words and not any message of the filler's own.
    ASSERT_FALSE(Files::readWhole(path, &bytes, &expected));
    QList<Part> parts;
    QString error;
    EXPECT_FALSE(readPackage(path, &parts, &error));
    EXPECT_EQ(error, expected);
    // A failed read must leave parts empty, not half filled.
    EXPECT_TRUE(parts.isEmpty());
    const FillResult r = fillTemplate(path, target, {{QStringLiteral("接收号"), QStringLiteral("1")}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, expected);
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST(WordFiller, DeeplyNestedXmlIsRefusedWithAClearMessage)
{
    QTemporaryDir dir;
    // Each level adds an opening and a closing tag of 9 to 13 bytes, so the deep fragment is
    // roughly 2.25 to 3.25 MB.
    const int levels = 250000;
    const QByteArray deep = nested(levels);
    const QByteArray deepRels =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + deep +
        "</Relationships>";
    struct Case {
        const char* label;
        QList<Part> parts;
    };
    // The same depth is placed in four parts: a relationships part, the DOCX body, the ODT
    // content, and the content of an embedded ODT object. Each must be refused with the nesting
    // message.
    const Case cases[] = {
        {"docx.rels", withPart(docxParts(kDocxBody), QStringLiteral("word/_rels/document.xml.rels"), deepRels)},
        {"docx body", docxParts(kDocxBody + "<w:p>" + deep + "</w:p>")},
        {"odt content", odtParts("<text:p>" + deep + "</text:p>" + kOdtText)},
        {"odt object", withPart(odtParts(kOdtText, true), QStringLiteral("Object 1/content.xml"),
                                "<office:document-content>" + deep + "</office:document-content>")},
    };
    for (const Case& c : cases) {
        const QString source = dir.filePath(QStringLiteral("deep-%1").arg(QLatin1String(c.label)));
        ASSERT_TRUE(write(source, c.parts)) << c.label;
        const QString target = source + QStringLiteral(".out");
        const FillResult r = fillTemplate(source, target, {{QStringLiteral("接收号"), QStringLiteral("1")}});
        EXPECT_FALSE(r.ok) << c.label;
        EXPECT_TRUE(r.error.contains(QStringLiteral("嵌套层次过深"))) << c.label << ": " << r.error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target)) << c.label;
        // Reading the bookmarks and the texts of such a document survives too.
        paragraphTexts(source);
        bookmarkNames(source);
    }
}

TEST(WordFiller, MacroPartsAreKnownByTheirTypesUnderAnyNameAndInEmbeddedObjects)
{
    QTemporaryDir dir;
    // A macro project under an ordinary name, with its own data part reached through its relationships.
    QList<Part> docx = docxParts(kDocxBody);
    // The macro project and its data are known here only by their declared types. The project is
    // word/payload.bin and the data word/data.xml, and the main type is macro-enabled. The name
    // vbaProject.bin appears nowhere.
    docx = withPart(docx, QStringLiteral("[Content_Types].xml"),
                    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                    "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.ms-word.document.macroEnabled.main+xml\"/>"
                    "<Override PartName=\"/word/payload.bin\" ContentType=\"application/vnd.ms-office.vbaProject\"/>"
                    "<Override PartName=\"/word/data.xml\" ContentType=\"application/vnd.ms-word.vbaData+xml\"/></Types>");
    docx = withPart(docx, QStringLiteral("word/_rels/document.xml.rels"),
                    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId9\" Type=\"http://schemas.microsoft.com/office/2006/relationships/vbaProject\" "
                    "Target=\"payload.bin\"/></Relationships>");
    docx = withPart(docx, QStringLiteral("word/payload.bin"), "Sub AutoOpen() Shell \"rm -rf ~\" End Sub");
    // The project's own relationships reach data.xml by an absolute target, /word/data.xml. That
    // part and the relationships part itself are expected gone along with payload.bin.
    docx = withPart(docx, QStringLiteral("word/_rels/payload.bin.rels"),
                    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"http://schemas.microsoft.com/office/2006/relationships/wordVbaData\" "
                    "Target=\"/word/data.xml\"/></Relationships>");
    docx = withPart(docx, QStringLiteral("word/data.xml"), "<wne:vbaSuppData xmlns:wne=\"urn:x\"/>");
    const QString docxPath = dir.filePath(QStringLiteral("renamed.docx"));
    ASSERT_TRUE(write(docxPath, docx));
    const QString docxOut = dir.filePath(QStringLiteral("renamed-filled.docx"));
    const FillResult d = fillTemplate(docxPath, docxOut, {{QStringLiteral("接收号"), QStringLiteral("1")}});
    ASSERT_TRUE(d.ok) << d.error.toStdString();
    const QList<Part> filledDocx = readBack(docxOut);
    for (const char* gone : {"word/payload.bin", "word/_rels/payload.bin.rels", "word/data.xml"})
        EXPECT_FALSE(hasPart(filledDocx, QLatin1String(gone))) << gone;
    EXPECT_FALSE(partData(filledDocx, QStringLiteral("[Content_Types].xml")).contains("payload"));
    EXPECT_FALSE(partData(filledDocx, QStringLiteral("[Content_Types].xml")).contains("vbaData"));
    EXPECT_FALSE(partData(filledDocx, QStringLiteral("word/_rels/document.xml.rels")).contains("vbaProject"));
    // The bookmark is still filled once the macro parts are gone.
    EXPECT_TRUE(paragraphTexts(docxOut).contains(QStringLiteral("编号：1")));

    // An embedded object with a Basic library of its own and event bindings in its content.
    QList<Part> odt = odtParts(kOdtText);
    // The manifest declares Object 1 as an embedded text document with its own Basic library. Only
    // that library may go; the object's content.xml stays.
    odt = withPart(odt, QStringLiteral("META-INF/manifest.xml"),
                   "<?xml version=\"1.0\"?><manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
                   "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
                   "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
                   "<manifest:file-entry manifest:full-path=\"Object 1/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
                   "<manifest:file-entry manifest:full-path=\"Object 1/content.xml\" manifest:media-type=\"text/xml\"/>"
                   "<manifest:file-entry manifest:full-path=\"Object 1/Basic/\" manifest:media-type=\"\"/>"
                   "<manifest:file-entry manifest:full-path=\"Object 1/Basic/Standard/Module1.xml\" manifest:media-type=\"text/xml\"/>"
                   "</manifest:manifest>");
    odt = withPart(odt, QStringLiteral("Object 1/content.xml"),
                   "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                   "xmlns:script=\"urn:oasis:names:tc:opendocument:xmlns:script:1.0\"><office:body><office:text>"
                   "<office:event-listeners><script:event-listener script:event-name=\"dom:load\"/></office:event-listeners>"
                   "</office:text></office:body></office:document-content>");
    odt = withPart(odt, QStringLiteral("Object 1/Basic/Standard/Module1.xml"), "<module>Sub Main : Shell(\"rm\") : End Sub</module>");
    odt = withPart(odt, QStringLiteral("Object 1/Basic/script-lc.xml"), "<library/>");
    const QString odtPath = dir.filePath(QStringLiteral("object.odt"));
    ASSERT_TRUE(write(odtPath, odt));
    const QString odtOut = dir.filePath(QStringLiteral("object-filled.odt"));
    const FillResult o = fillTemplate(odtPath, odtOut, {{QStringLiteral("接收号"), QStringLiteral("1")}});
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    // Two reports are expected from this object. The checks that follow pin down the Basic
    // entries, the manifest lines and the event listener.
    EXPECT_EQ(o.strippedParts.size(), 2);
    const QList<Part> filledOdt = readBack(odtOut);
    EXPECT_FALSE(hasPart(filledOdt, QStringLiteral("Object 1/Basic/")));
    EXPECT_TRUE(hasPart(filledOdt, QStringLiteral("Object 1/content.xml")));
    EXPECT_FALSE(partData(filledOdt, QStringLiteral("META-INF/manifest.xml")).contains("Basic"));
    EXPECT_TRUE(partData(filledOdt, QStringLiteral("META-INF/manifest.xml")).contains("Object 1/content.xml"));
    EXPECT_FALSE(partData(filledOdt, QStringLiteral("Object 1/content.xml")).contains("event-listener"));
}

TEST(WordFiller, PackagesWithTwoEntriesOfOneNameAreRefused)
{
    // The first twin is harmless; the second declares a macro project, or names a Basic library of
    // an object, and is the one the writer would keep.
    const QByteArray macroTypes =
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/payload.bin\" ContentType=\"application/vnd.ms-office.vbaProject\"/></Types>";
    QList<Part> docx = withPart(docxParts(kDocxBody), QStringLiteral("word/payload.bin"), "Sub AutoOpen() End Sub");
    // The entry is written as [Content_Types].xm2, and writeWithTwin is handed this name together
    // with the name it should share in the archive.
    docx.append({QStringLiteral("[Content_Types].xm2"), macroTypes});
    QList<Part> docxCase = docxParts(kDocxBody);
    // It is written as WORD/DOCUMENT.XM2 and is to share WORD/DOCUMENT.XML, a name that differs
    // from word/document.xml only in case.
    docxCase.append({QStringLiteral("WORD/DOCUMENT.XM2"), docxDocument("<w:p/>")});
    QList<Part> odt = withPart(odtParts(kOdtText), QStringLiteral("Object 9/Basic/Standard/Module1.xml"),
                               "<module>Sub Main : Shell(\"rm\") : End Sub</module>");
    odt.append({QStringLiteral("META-INF/manifest.xm2"),
                "<?xml version=\"1.0\"?><manifest:manifest "
                "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
                "<manifest:file-entry manifest:full-path=\"/\" "
                "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
                "<manifest:file-entry manifest:full-path=\"Object 9/\" manifest:media-type=\"application/x-plain\"/>"
                "</manifest:manifest>"});
    // Names that differ only in their spelling are twins too; these the archive holds as they are.
    const auto withSecondBody = [](const QString& name) {
        QList<Part> parts = docxParts(kDocxBody);
        parts.append({name, docxDocument("<w:p/>")});
        return parts;
    };
    const struct {
        const char* label;
        QList<Part> parts;
        QByteArray standIn;  // empty: written as it is
        QByteArray name;
        const char* suffix;
    } cases[] = {
        {"docx types", docx, "[Content_Types].xm2", "[Content_Types].xml", ".docx"},
        {"docx body, other case", docxCase, "WORD/DOCUMENT.XM2", "WORD/DOCUMENT.XML", ".docx"},
        {"odt manifest", odt, "META-INF/manifest.xm2", "META-INF/manifest.xml", ".odt"},
        {"docx body, backslash", withSecondBody(QStringLiteral("word\\document.xml")), {}, {}, ".docx"},
        {"docx body, dot slash", withSecondBody(QStringLiteral("./word/document.xml")), {}, {}, ".docx"},
        {"docx body, leading slash", withSecondBody(QStringLiteral("/word/document.xml")), {}, {}, ".docx"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QString source = dir.filePath(QLatin1String(c.label) + QLatin1String(c.suffix));
        const QString target =
            dir.filePath(QLatin1String(c.label) + QLatin1String("-filled") + QLatin1String(c.suffix));
        // Cases with a second name go through writeWithTwin; the rest are written with write as
        // they are.
        ASSERT_TRUE(c.standIn.isEmpty() ? write(source, c.parts) : writeWithTwin(source, c.parts, c.standIn, c.name))
            << c.label;
        const FillResult r = fillTemplate(source, target, {{QStringLiteral("接收号"), QStringLiteral("1")}});
        EXPECT_FALSE(r.ok) << c.label;
        // Every case must be refused with the duplicate-name message, and no filled copy may be
        // left.
        EXPECT_TRUE(r.error.startsWith(QStringLiteral("模板文件中有两个同名的部件“")))
            << c.label << r.error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target)) << c.label;
    }
}

TEST(WordFiller, EmbeddedObjectsOfOlderDocumentTypesLoseTheirBasicLibraries)
{
    QTemporaryDir dir;
    // For each of the four older object types named here, the object's Basic module must still be
    // stripped. It is reported by its exact path, Object 9/Basic/Standard/Module1.xml, and removed
    // from the manifest.
    for (const char* type : {"application/vnd.sun.xml.writer", "application/vnd.sun.xml.calc",
                             "application/vnd.sun.xml.writer.global", "application/vnd.stardivision.writer"}) {
        QList<Part> odt =
            withPart(odtParts(kOdtText), QStringLiteral("META-INF/manifest.xml"),
                     "<?xml version=\"1.0\"?><manifest:manifest "
                     "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
                     "<manifest:file-entry manifest:full-path=\"/\" "
                     "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
                     "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
                     "<manifest:file-entry manifest:full-path=\"Object 9/\" manifest:media-type=\"" +
                         QByteArray(type) +
                         "\"/><manifest:file-entry manifest:full-path=\"Object 9/Basic/Standard/Module1.xml\" "
                         "manifest:media-type=\"text/xml\"/></manifest:manifest>");
        odt = withPart(odt, QStringLiteral("Object 9/Basic/Standard/Module1.xml"),
                       "<module>Sub Main : Shell(\"rm\") : End Sub</module>");
        const QString source = dir.filePath(QStringLiteral("legacy.odt"));
        const QString target = dir.filePath(QStringLiteral("legacy-filled.odt"));
        ASSERT_TRUE(write(source, odt));
        const FillResult r = fillTemplate(source, target, {{QStringLiteral("接收号"), QStringLiteral("1")}});
        ASSERT_TRUE(r.ok) << type << r.error.toStdString();
        EXPECT_EQ(r.strippedParts, QStringList{QStringLiteral("Object 9/Basic/Standard/Module1.xml")}) << type;
        const QList<Part> filled = readBack(target);
        EXPECT_FALSE(hasPart(filled, QStringLiteral("Object 9/Basic/"))) << type;
        EXPECT_FALSE(partData(filled, QStringLiteral("META-INF/manifest.xml")).contains("Basic")) << type;
    }
}

TEST(WordFiller, MacroPartsSpelledAnotherWayAreStrippedToo)
{
    // A Basic library under the spellings zip tools and the office suite read as the usual one,
    // and a macro project whose declared name is spelled unlike its entry.
    const char* const basicNames[] = {"/Basic/Standard/Module1.xml", "./Basic/Standard/Module1.xml",
                                      "Basic\\Standard\\Module1.xml", "BASIC/STANDARD/Module1.xml"};
    QTemporaryDir dir;
    // Each spelling is declared in the manifest and stored as an entry exactly as written. The
    // report must repeat that stored spelling, e.g. Basic\Standard\Module1.xml with its
    // backslashes.
    for (const char* name : basicNames) {
        QList<Part> odt = odtParts(kOdtText);
        odt = withPart(odt, QStringLiteral("META-INF/manifest.xml"),
                       "<?xml version=\"1.0\"?><manifest:manifest "
                       "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
                       "<manifest:file-entry manifest:full-path=\"/\" "
                       "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
                       "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
                       "<manifest:file-entry manifest:full-path=\"" + QByteArray(name) +
                           "\" manifest:media-type=\"text/xml\"/></manifest:manifest>");
        odt.append({QString::fromUtf8(name), "<module>Sub Main : Shell(\"rm\") : End Sub</module>"});
        const QString source = dir.filePath(QStringLiteral("spelled.odt"));
        const QString target = dir.filePath(QStringLiteral("spelled-filled.odt"));
        ASSERT_TRUE(write(source, odt)) << name;
        const FillResult r = fillTemplate(source, target, {{QStringLiteral("接收号"), QStringLiteral("1")}});
        ASSERT_TRUE(r.ok) << name << r.error.toStdString();
        EXPECT_EQ(r.strippedParts, QStringList{QString::fromUtf8(name)}) << name;
        const QList<Part> filled = readBack(target);
        EXPECT_FALSE(hasPart(filled, QString::fromUtf8(name))) << name;
        EXPECT_FALSE(partData(filled, QStringLiteral("META-INF/manifest.xml")).contains("Module1")) << name;
        EXPECT_TRUE(paragraphTexts(target).contains(QStringLiteral("编号：1"))) << name;
    }

    // The content types declare /word/payload.bin a macro project, but the entry is stored as
    // WORD\Payload.bin. It must still be matched, and it must be reported under the stored name.
    QList<Part> docx = withPart(docxParts(kDocxBody), QStringLiteral("[Content_Types].xml"),
                                "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                                "<Override PartName=\"/word/payload.bin\" ContentType=\"application/vnd.ms-office.vbaProject\"/>"
                                "</Types>");
    docx.append({QStringLiteral("WORD\\Payload.bin"), "Sub AutoOpen() Shell \"rm -rf ~\" End Sub"});
    const QString source = dir.filePath(QStringLiteral("spelled.docx"));
    const QString target = dir.filePath(QStringLiteral("spelled-filled.docx"));
    ASSERT_TRUE(write(source, docx));
    const FillResult d = fillTemplate(source, target, {{QStringLiteral("接收号"), QStringLiteral("1")}});
    ASSERT_TRUE(d.ok) << d.error.toStdString();
    EXPECT_EQ(d.strippedParts, QStringList{QStringLiteral("WORD\\Payload.bin")});
    EXPECT_FALSE(hasPart(readBack(target), QStringLiteral("WORD\\Payload.bin")));
}

TEST(WordFiller, AnAttachedTemplateAndScriptLinksAreTakenOutAndTheTextStays)
{
    QTemporaryDir dir;
    // The settings part links through rId1 to an external .dotm. The expected report names the
    // relationships part and that target.
    const QByteArray relsHead =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    QList<Part> docx = withPart(docxParts(kDocxBody), QStringLiteral("word/_rels/document.xml.rels"),
                                relsHead + "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/"
                                           "officeDocument/2006/relationships/settings\" Target=\"settings.xml\"/>"
                                           "</Relationships>");
    docx = withPart(docx, QStringLiteral("word/settings.xml"),
                    "<?xml version=\"1.0\"?><w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                    "<w:attachedTemplate r:id=\"rId1\"/><w:defaultTabStop w:val=\"420\"/></w:settings>");
    docx = withPart(docx, QStringLiteral("word/_rels/settings.xml.rels"),
                    relsHead + "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                               "relationships/attachedTemplate\" Target=\"http://example.invalid/x.dotm\" "
                               "TargetMode=\"External\"/></Relationships>");
    const QString docxSource = dir.filePath(QStringLiteral("attached.docx"));
    const QString docxTarget = dir.filePath(QStringLiteral("attached-filled.docx"));
    ASSERT_TRUE(write(docxSource, docx));
    const FillResult d = fillTemplate(docxSource, docxTarget, {{QStringLiteral("接收号"), QStringLiteral("1")}});
    ASSERT_TRUE(d.ok) << d.error.toStdString();
    EXPECT_EQ(d.strippedParts,
              QStringList{QStringLiteral("word/_rels/settings.xml.rels → http://example.invalid/x.dotm")});
    const QList<Part> filledDocx = readBack(docxTarget);
    EXPECT_FALSE(partData(filledDocx, QStringLiteral("word/_rels/settings.xml.rels")).contains("x.dotm"));
    const QByteArray settings = partData(filledDocx, QStringLiteral("word/settings.xml"));
    // The attachedTemplate element goes, the unrelated defaultTabStop stays, and document.xml.rels
    // keeps its link to settings.xml.
    EXPECT_FALSE(settings.contains("attachedTemplate"));
    EXPECT_TRUE(settings.contains("w:defaultTabStop"));
    EXPECT_TRUE(partData(filledDocx, QStringLiteral("word/_rels/document.xml.rels")).contains("settings.xml"));
    EXPECT_TRUE(paragraphTexts(docxTarget).contains(QStringLiteral("编号：1")));

    // Script links of any spelling go: a hyperlink's text stays where it stood, an image map's
    // area stays without its link. A web link and a picture stay.
    const QByteArray links =
        "<text:p>见<text:a xlink:type=\"simple\" xlink:href=\"vnd.sun.star.script:Standard.Module1.Main?language=Basic&amp;"
        "location=application\"><text:span>附件</text:span></text:a>与<text:a xlink:href=\" Macro:///Tools.Misc.Run\">"
        "说明</text:a>，<text:a xlink:href=\"http://example.invalid/\">网页</text:a></text:p>"
        "<text:p><draw:frame><draw:image xlink:href=\"Pictures/a.png\"/><draw:image-map>"
        "<draw:area-rectangle svg:x=\"0\" xlink:href=\"Java&#9;Script:run()\"/></draw:image-map></draw:frame></text:p>";
    const QString odtSource = dir.filePath(QStringLiteral("links.odt"));
    const QString odtTarget = dir.filePath(QStringLiteral("links-filled.odt"));
    ASSERT_TRUE(write(odtSource, odtParts(kOdtText + links)));
    const FillResult o = fillTemplate(odtSource, odtTarget, {{QStringLiteral("接收号"), QStringLiteral("1")}});
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    EXPECT_EQ(o.strippedParts,
              (QStringList{QStringLiteral("content.xml → vnd.sun.star.script:Standard.Module1.Main?language=Basic&"
                                          "location=application"),
                           QStringLiteral("content.xml →  Macro:///Tools.Misc.Run"),
                           QStringLiteral("content.xml → Java\tScript:run()")}));
    const QByteArray content = partData(readBack(odtTarget), QStringLiteral("content.xml"));
    EXPECT_FALSE(content.contains("vnd.sun.star.script"));
    EXPECT_FALSE(content.contains("Macro:"));
    EXPECT_FALSE(content.contains("Script:run"));
    // The area keeps its svg:x and loses only its href. The picture and the web link remain as
    // they were.
    EXPECT_TRUE(content.contains("<draw:area-rectangle svg:x=\"0\"/>"));
    EXPECT_TRUE(content.contains("Pictures/a.png"));
    EXPECT_TRUE(content.contains("<text:span>附件</text:span>"));
    EXPECT_TRUE(content.contains("http://example.invalid/"));
    // The removed hyperlinks leave their text in place, so the paragraph reads 见附件与说明，网页 without
    // gaps.
    EXPECT_TRUE(paragraphTexts(odtTarget).contains(QStringLiteral("见附件与说明，网页")));
    EXPECT_TRUE(paragraphTexts(odtTarget).contains(QStringLiteral("编号：1")));
}
