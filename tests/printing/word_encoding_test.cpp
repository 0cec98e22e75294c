// Template parts read in the encoding they declare, as the office suite reads them: UTF-16 parts
// are cleaned and filled like any other, and a part whose bytes are no text of its encoding is
// refused for that, not for its structure.
#include "WordFixtures.h"

#include "platform/WordProcessor.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace WordProcessor;
using namespace WordFixtures;

namespace {

// Text in UTF-16 big-endian behind its byte order mark.
QByteArray utf16be(const QString& text)
{
    QByteArray out("\xFE\xFF", 2);
    for (const QChar c : text) {
        out.append(static_cast<char>(c.unicode() >> 8));
        out.append(static_cast<char>(c.unicode() & 0xFF));
    }
    return out;
}

// A part's UTF-8 text put in UTF-16 (encode) under a declaration that says so.
QByteArray redeclared(const QByteArray& utf8, QByteArray (*encode)(const QString&))
{
    QString text = QString::fromUtf8(utf8);
    if (text.startsWith(QLatin1String("<?xml")))
        text.remove(0, text.indexOf(QLatin1String("?>")) + 2);
    return encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>") + text);
}

}  // namespace

TEST(WordEncoding, Utf16PartsAreCleanedAndFilled)
{
    const QByteArray docxBody =
        "<w:p><w:r><w:t>编号：</w:t></w:r><w:bookmarkStart w:id=\"0\" w:name=\"接收号\"/><w:r><w:t>占位</w:t></w:r>"
        "<w:bookmarkEnd w:id=\"0\"/></w:p><w:p><w:r><w:pict><v:imagedata xmlns:v=\"urn:schemas-microsoft-com:vml\" "
        "r:id=\"rId5\"/></w:pict></w:r></w:p>";
    QList<Part> docx = docxParts(docxBody);
    docx = withPart(docx, QStringLiteral("word/document.xml"), redeclared(docxDocument(docxBody), &utf16));
    docx = withPart(docx, QStringLiteral("word/_rels/document.xml.rels"),
                    redeclared(kRelsHead +
                                   "<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                                   "2006/relationships/image\" Target=\"file:///etc/passwd\" TargetMode=\"External\"/>"
                                   "</Relationships>",
                               &utf16));
    const QList<Part> odt = odtParts("<text:p>编号：<text:bookmark text:name=\"接收号\"/></text:p>");
    const struct {
        const char* label;
        QList<Part> parts;
        const char* suffix;
        const char* body;
        QStringList reported;
    } cases[] = {
        {"docx in UTF-16 little-endian", docx, ".docx", "word/document.xml",
         {reference("word/_rels/document.xml.rels", "file:///etc/passwd")}},
        {"odt in UTF-16 big-endian",
         withPart(odt, QStringLiteral("content.xml"), redeclared(partData(odt, QStringLiteral("content.xml")), &utf16be)),
         ".odt", "content.xml", {}},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const Filled f = fillParts(dir, c.label, c.parts, c.suffix, {{QStringLiteral("接收号"), QStringLiteral("2024-17")}});
        EXPECT_EQ(lines(f.result.strippedParts), lines(c.reported)) << c.label;
        EXPECT_TRUE(f.texts.contains(QStringLiteral("编号：2024-17"))) << c.label << ": " << lines(f.texts);
        // The filled part is written in UTF-8 and says so, as every part we write.
        const QByteArray body = partData(f.parts, QLatin1String(c.body));
        EXPECT_TRUE(body.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"")) << c.label << ": " << body.left(60).toStdString();
        EXPECT_FALSE(partData(f.parts, QStringLiteral("word/_rels/document.xml.rels")).contains("passwd")) << c.label;
    }
}

TEST(WordEncoding, APartLabelledUtf16InEightBitBytesIsReadAsItsBytes)
{
    // A writer's slip: the declaration says UTF-16, the bytes are UTF-8. The part is read as its
    // bytes, cleaned, filled, and written back under a declaration that says what it is, as is
    // every such part, so that the copy reads alike in any reader.
    const auto mislabelled = [](QByteArray part, const char* label) {
        return part.replace("<?xml version=\"1.0\"", "<?xml version=\"1.0\" encoding=\"" + QByteArray(label) + "\"")
            .replace("encoding=\"UTF-8\"", "");
    };
    const QByteArray body = "<w:p><w:r><w:t>编号：</w:t></w:r><w:bookmarkStart w:id=\"0\" w:name=\"接收号\"/>"
                            "<w:bookmarkEnd w:id=\"0\"/></w:p>";
    QTemporaryDir dir;
    for (const char* label : {"UTF-16", "utf-16le"}) {
        QList<Part> docx = docxParts(body);
        docx = withPart(docx, QStringLiteral("word/document.xml"), mislabelled(docxDocument(body), label));
        docx = withPart(
            docx, QStringLiteral("word/_rels/document.xml.rels"),
            mislabelled(kRelsHead + "<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                                    "2006/relationships/image\" Target=\"file:///etc/passwd\" TargetMode=\"External\"/>"
                                    "</Relationships>",
                        label));
        // A part the cleaning leaves as it is, and which some readers refuse for its label.
        docx = withPart(
            docx, QStringLiteral("docProps/core.xml"),
            mislabelled("<?xml version=\"1.0\"?><cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/"
                        "package/2006/metadata/core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                        "<dc:title>收文</dc:title></cp:coreProperties>",
                        label));
        ASSERT_TRUE(partData(docx, QStringLiteral("word/document.xml")).contains(label)) << label;
        const Filled f = fillParts(dir, label, docx, ".docx", {{QStringLiteral("接收号"), QStringLiteral("2024-17")}});
        EXPECT_EQ(lines(f.result.strippedParts),
                  lines({reference("word/_rels/document.xml.rels", "file:///etc/passwd")}))
            << label;
        EXPECT_TRUE(f.texts.contains(QStringLiteral("编号：2024-17"))) << label << ": " << lines(f.texts);
        for (const char* name : {"word/document.xml", "docProps/core.xml"}) {
            const QByteArray part = partData(f.parts, QLatin1String(name));
            EXPECT_TRUE(part.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\""))
                << label << ": " << part.toStdString();
        }
        EXPECT_TRUE(partData(f.parts, QStringLiteral("docProps/core.xml")).contains("<dc:title>收文</dc:title>"))
            << label;
    }
}

TEST(WordEncoding, APartThatIsNoTextOfItsEncodingIsRefusedForItsEncoding)
{
    // GB2312 has no character for the bytes FF FF.
    QByteArray document = docxDocument("<w:p><w:r><w:t>\xB1\xE0\xBA\xC5\xFF\xFF</w:t></w:r></w:p>");
    document.replace("encoding=\"UTF-8\"", "encoding=\"GB2312\"");
    QTemporaryDir dir;
    const QString error =
        refusal(dir, "broken", withPart(docxParts("<w:p/>"), QStringLiteral("word/document.xml"), document), ".docx");
    EXPECT_TRUE(error.contains(QStringLiteral("字符编码"))) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("宏"))) << error.toStdString();
}
