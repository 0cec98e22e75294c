// Documents embedded in a template (objects, a chunk imported from another document, objects
// inside those) are cleaned by the same rules however deep, and reported part by part; what
// cannot be cleaned goes whole and leaves its preview picture.
#include "WordFixtures.h"

#include "platform/WordProcessor.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace WordProcessor;
using namespace WordFixtures;

namespace {

// Writes the bytes of a nested package to a zip in a scratch directory and reads its entries back
// with readBack, so a test can look inside an embedded document. The directory is removed when the
// function returns, so readBack has to finish first. A failed write is marked by the EXPECT, but
// the function still returns whatever readBack yields.
QList<Part> innerPackage(const QByteArray& data)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("inner.zip"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(data) == data.size());
    f.close();
    return readBack(path);
}

QByteArray rel(const char* id, const char* type, const char* target, bool external = false)
{
    return "<Relationship Id=\"" + QByteArray(id) + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
           "relationships/" + type + "\" Target=\"" + target + "\"" + (external ? " TargetMode=\"External\"" : "") + "/>";
}

// A Word document whose picture is fetched from the network.
QList<Part> docxWithOutsidePicture()
{
    // The body holds only text; the outside link lives in the relationships part. That is why the
    // expected report for the chunk runs through word/_rels/document.xml.rels and not through
    // document.xml.
    return withPart(docxParts("<w:p><w:r><w:t>内嵌文档</w:t></w:r></w:p>"),
                    QStringLiteral("word/_rels/document.xml.rels"),
                    kRelsHead + rel("rId7", "image", "http://example.invalid/inner.png", true) + "</Relationships>");
}

// An ODT whose picture is a file on the clerk's disk.
QList<Part> odtWithOutsidePicture()
{
    return odtParts("<text:p><draw:frame xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\"><draw:image "
                    "xlink:href=\"file:///home/clerk/secret.png\"/></draw:frame></text:p>");
}

// The main part shows an embedded object by its preview picture and names the object.
const QByteArray kObject =
    "<w:p><w:r><w:object><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:imagedata r:id=\"rId2\"/></v:shape>"
    "<o:OLEObject xmlns:o=\"urn:schemas-microsoft-com:office:office\" ProgID=\"Word.Document.12\" r:id=\"rId3\"/>"
    "</w:object></w:r></w:p><w:altChunk r:id=\"rId4\"/>";

// Wraps kObject in a document whose rId2 points at a preview picture, rId3 at the object under
// word/embeddings/, and rId4 at an imported chunk directly under word/. Each test supplies its own
// object and chunk bytes, so one shell serves both the cleanable case and the case where the
// object is dropped.
QList<Part> docxHolding(const QString& object, const QByteArray& data, const QString& chunk, const QByteArray& chunkData)
{
    QList<Part> docx = withPart(docxParts(kObject), QStringLiteral("word/_rels/document.xml.rels"),
                                kRelsHead + rel("rId2", "image", "media/preview.png") +
                                    rel("rId3", "oleObject", ("embeddings/" + object).toUtf8().constData()) +
                                    rel("rId4", "aFChunk", chunk.toUtf8().constData()) + "</Relationships>");
    // The preview is a real part so that a test can check it outlives the object it stands for.
    docx = withPart(docx, QStringLiteral("word/media/preview.png"), "\x89PNG\r\n\x1A\n preview");
    docx = withPart(docx, QStringLiteral("word/embeddings/") + object, data);
    // The chunk is stored under word/ so that it matches the relative target written into rId4.
    return withPart(docx, QStringLiteral("word/") + chunk, chunkData);
}

}  // namespace

// There are three levels: the ODT with a file picture sits inside middle, middle is the object,
// and the DOCX with a network picture is the chunk. Each expected report joins the part name at
// every level with " → " and ends in the offending target.
TEST(WordEmbedded, EmbeddedDocumentsAreCleanedHoweverDeep)
{
    // An object holding a Word document, two levels deep (a Word document holding an ODT), and a
    // chunk imported from a Word document.
    const QByteArray inner = packageBytes(docxWithOutsidePicture());
    // middle's own body is empty; its only content of interest is the ODT stored as
    // word/embeddings/Object.odt.
    QList<Part> middle = withPart(docxParts("<w:p/>"), QStringLiteral("word/embeddings/Object.odt"),
                                  packageBytes(odtWithOutsidePicture()));
    QTemporaryDir dir;
    // No values are passed, so only the cleaning is under test here.
    const Filled f = fillParts(dir, "embedded",
                               docxHolding(QStringLiteral("Document.docx"), packageBytes(middle),
                                           QStringLiteral("chunk.docx"), inner),
                               ".docx");
    EXPECT_EQ(lines(f.result.strippedParts),
              lines({QStringLiteral("word/embeddings/Document.docx → word/embeddings/Object.odt → content.xml → "
                                    "file:///home/clerk/secret.png"),
                     QStringLiteral("word/chunk.docx → word/_rels/document.xml.rels → http://example.invalid/inner.png")}));
    // Reopening the chunk shows its link gone and its text 内嵌文档 kept, so the chunk was rewritten
    // in place rather than dropped.
    const QList<Part> chunk = innerPackage(partData(f.parts, QStringLiteral("word/chunk.docx")));
    EXPECT_FALSE(partData(chunk, QStringLiteral("word/_rels/document.xml.rels")).contains("inner.png"));
    EXPECT_TRUE(partData(chunk, QStringLiteral("word/document.xml")).contains("内嵌文档"));
    // Two unpacks are needed to reach the deepest document: first the object, then the ODT inside
    // it.
    const QList<Part> object = innerPackage(partData(f.parts, QStringLiteral("word/embeddings/Document.docx")));
    const QList<Part> deepest = innerPackage(partData(object, QStringLiteral("word/embeddings/Object.odt")));
    EXPECT_FALSE(partData(deepest, QStringLiteral("content.xml")).contains("secret"));
    // The reference to the object stays because the object was cleaned, not removed. In the next
    // test the same rId3 has to disappear.
    EXPECT_TRUE(partData(f.parts, QStringLiteral("word/document.xml")).contains("r:id=\"rId3\""));
}

TEST(WordEmbedded, ObjectsThatCannotBeCleanedGoAndLeaveTheirPreview)
{
    // The object payload is 8 bytes followed by 504 zero bytes, 512 in all. Together with the
    // spreadsheet chunk, the test expects neither of them to be cleanable.
    const QByteArray compound = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0');
    const QByteArray sheet = packageBytes({{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                                           {QStringLiteral("xl/workbook.xml"), "<workbook/>"}});
    QTemporaryDir dir;
    const Filled f = fillParts(dir, "dropped",
                               docxHolding(QStringLiteral("oleObject1.bin"), compound, QStringLiteral("sheet.xlsx"), sheet),
                               ".docx");
    // Dropped parts are reported by their own name alone, with no " → " chain, because the whole
    // part goes.
    EXPECT_EQ(lines(f.result.strippedParts),
              lines({QStringLiteral("word/embeddings/oleObject1.bin"), QStringLiteral("word/sheet.xlsx")}));
    EXPECT_FALSE(hasPart(f.parts, QStringLiteral("word/embeddings/")));
    EXPECT_FALSE(hasPart(f.parts, QStringLiteral("word/sheet.xlsx")));
    const QByteArray main = partData(f.parts, QStringLiteral("word/document.xml"));
    const QByteArray rels = partData(f.parts, QStringLiteral("word/_rels/document.xml.rels"));
    // Every reference to the dropped parts must go: rId3 on the OLEObject, the altChunk element,
    // and both relationships. Otherwise the copy would point at parts that are no longer in the
    // package.
    EXPECT_FALSE(main.contains("rId3") || main.contains("altChunk") || rels.contains("rId3") || rels.contains("rId4"))
        << main.toStdString() << rels.toStdString();
    // The shape's preview picture stays, so the page still shows something where the object stood.
    EXPECT_TRUE(main.contains("<v:imagedata r:id=\"rId2\"/>")) << main.toStdString();
    EXPECT_TRUE(hasPart(f.parts, QStringLiteral("word/media/preview.png")));

    // In an ODT the object's frame keeps its replacement picture.
    QList<Part> odt = odtParts("<text:p><draw:frame xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\">"
                               "<draw:object-ole xlink:href=\"./Object 2\"/><draw:image "
                               "xlink:href=\"./ObjectReplacements/Object 2\"/></draw:frame></text:p>");
    odt = withPart(odt, QStringLiteral("Object 2"), compound);
    odt = withPart(odt, QStringLiteral("ObjectReplacements/Object 2"), "replacement picture");
    // Appends a manifest entry for Object 2 with the OLE media type just before the closing tag.
    // The final check expects that entry to be removed together with the object.
    for (Part& p : odt)
        if (p.name == QLatin1String("META-INF/manifest.xml"))
            p.data.replace("</manifest:manifest>", "<manifest:file-entry manifest:full-path=\"Object 2\" "
                                                   "manifest:media-type=\"application/vnd.sun.star.oleobject\"/>"
                                                   "</manifest:manifest>");
    const Filled o = fillParts(dir, "dropped odt", odt, ".odt");
    EXPECT_EQ(lines(o.result.strippedParts), lines({QStringLiteral("Object 2")}));
    const QByteArray content = partData(o.parts, QStringLiteral("content.xml"));
    EXPECT_FALSE(content.contains("object-ole")) << content.toStdString();
    EXPECT_TRUE(content.contains("ObjectReplacements/Object 2")) << content.toStdString();
    EXPECT_FALSE(partData(o.parts, QStringLiteral("META-INF/manifest.xml")).contains("\"Object 2\""));
}
