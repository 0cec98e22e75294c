// SVG pictures inside a template, told by their content: they keep no link out of the package,
// whatever its scheme or spelling; a style sheet that loads from outside refuses the template.
// Links to the picture's own fragments and "data:" links stay.
#include "WordFixtures.h"

#include "platform/WordProcessor.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <vector>

using namespace WordProcessor;
using namespace WordFixtures;

namespace {

// Wraps the given content in a 10×10 SVG root that declares the xlink prefix, then always appends
// a rect with id "keep" whose fill is the fragment link url(#g); the tests look for id="keep"
// afterwards to tell a cleaned picture from a dropped one.
QByteArray svg(const QByteArray& content)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"10\" height=\"10\">" +
           content + "<rect id=\"keep\" width=\"5\" height=\"5\" fill=\"url(#g)\"/></svg>";
}

// A DOCX whose picture part holds the picture (named as a PNG: the content says what it is).
QList<Part> docxWithPicture(const QByteArray& picture)
{
    // The document body holds the text 正文 so each test can check that the template was still
    // filled after its picture was handled.
    return withPart(docxParts("<w:p><w:r><w:t>正文</w:t></w:r></w:p>"), QStringLiteral("word/media/image1.png"), picture);
}

}  // namespace

TEST(WordSvg, LinksOutOfThePictureGoWhateverTheirSpelling)
{
    // Each case gives a link spelling, the text the report must begin with after the part name,
    // and a substring that must be absent from the stored picture. The web case has a leading
    // space in its href that the report leaves out, so reported links are trimmed.
    const struct {
        const char* label;
        QByteArray content;
        const char* link;  // reported
        // Usually the element that held the link; for the prefixed link it is the scheme, and for
        // the style sheet it is the instruction's name.
        const char* gone;
    } cases[] = {
        {"file URL", "<image xlink:href=\"file:///etc/passwd\" width=\"9\" height=\"9\"/>", "file:///etc/passwd", "<image"},
        {"file URL with one slash", "<image xlink:href=\"file:/etc/passwd\"/>", "file:/etc/passwd", "<image"},
        {"file URL of the local host", "<image xlink:href=\"file://localhost/etc/passwd\"/>",
         "file://localhost/etc/passwd", "<image"},
        {"scheme in capitals", "<image xlink:href=\"FILE:///etc/passwd\"/>", "FILE:///etc/passwd", "<image"},
        {"plain href to the web", "<image href=\" http://example.invalid/a.png\"/>", "http://example.invalid/a.png",
         "<image"},
        {"absolute path", "<image href=\"/etc/passwd\"/>", "/etc/passwd", "<image"},
        {"path beside the document", "<use xlink:href=\"other.svg#shape\"/>", "other.svg#shape", "<use"},
        {"link in another prefix", "<a xmlns:l=\"http://www.w3.org/1999/xlink\" l:href=\"smb://server/share\"><text>t</text></a>",
         "smb://server/share", "smb:"},
        {"style sheet instruction", "<?xml-stylesheet type=\"text/css\" href=\"http://example.invalid/s.css\"?>",
         "<?xml-stylesheet type=\"text/css\" href=\"http://example.invalid/s.css\"?>", "xml-stylesheet"},
        {"data picture that is an SVG picture with a file link",
         "<image href=\"data:image/svg+xml;base64," +
             svg("<image href=\"file:///etc/passwd\"/>").toBase64() + "\"/>",
         "data:image/svg+xml;base64,", "<image"},
    };
    QTemporaryDir dir;
    // One temporary folder serves all cases; each case gets its own label for fillParts.
    for (const auto& c : cases) {
        // The picture is put after the prolog when the case is a processing instruction.
        QByteArray picture = svg(c.content.startsWith("<?") ? QByteArray() : c.content);
        // A processing instruction is only valid in the prolog, so the picture is built empty and
        // the instruction is inserted right after the first "?>", the end of the XML declaration.
        if (c.content.startsWith("<?"))
            picture.insert(picture.indexOf("?>") + 2, c.content);
        const Filled f = fillParts(dir, c.label, docxWithPicture(picture), ".docx");
        // Exactly one report per case, even for the data picture that nests an SVG with its own
        // file link: that case reports only the outer data link.
        ASSERT_EQ(f.result.strippedParts.size(), 1) << c.label << ": " << lines(f.result.strippedParts);
        // Reports read "part → link", so a prefix match checks both the part and the link's
        // normalised spelling.
        EXPECT_TRUE(f.result.strippedParts[0].startsWith(QStringLiteral("word/media/image1.png → ") +
                                                         QString::fromUtf8(c.link)))
            << c.label << ": " << lines(f.result.strippedParts);
        const QByteArray kept = partData(f.parts, QStringLiteral("word/media/image1.png"));
        EXPECT_FALSE(kept.contains(c.gone)) << c.label << ": " << kept.toStdString();
        EXPECT_TRUE(kept.contains("id=\"keep\"")) << c.label;
        // The link is taken out while the rest of the picture and the document text stay.
        EXPECT_TRUE(f.texts.contains(QStringLiteral("正文"))) << c.label;
    }
}

TEST(WordSvg, ACompressedPictureIsReadThrough)
{
    // An .svgz picture: the SVG picture compressed as gzip does it.
    const QByteArray picture = svg("<image xlink:href=\"file:///etc/passwd\"/>");
    // qCompress output is a 4-byte size followed by a zlib stream (2-byte header, deflate, 4-byte
    // checksum), so the next line keeps only the raw deflate bytes: for N bytes of output, mid(6,
    // N - 10).
    QByteArray zipped = qCompress(picture);  // zlib: 4 bytes of size, 2 of header, deflate, 4 of checksum
    // A 10-byte gzip header replaces the stripped framing.
    zipped = QByteArray("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10) + zipped.mid(6, zipped.size() - 10);
    // Bitwise CRC-32 over the uncompressed picture; 0 - (crc & 1) is all ones when the low bit is
    // set, so the polynomial is XORed in only then.
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : picture) {
        crc ^= static_cast<uchar>(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    crc = ~crc;
    // The gzip trailer is the CRC, then the uncompressed size, each written as 4 bytes with the
    // low byte first.
    for (const quint32 word : {crc, static_cast<quint32>(picture.size())})
        for (int k = 0; k < 4; ++k)
            zipped.append(static_cast<char>((word >> (8 * k)) & 0xFF));
    QTemporaryDir dir;
    const Filled f = fillParts(dir, "svgz", withPart(docxParts("<w:p/>"), QStringLiteral("word/media/a.svgz"), zipped), ".docx");
    // The link is found inside the compressed data and reported against the .svgz part.
    EXPECT_EQ(lines(f.result.strippedParts), lines({reference("word/media/a.svgz", "file:///etc/passwd")}));
    const QByteArray kept = partData(f.parts, QStringLiteral("word/media/a.svgz"));
    // The cleaned part is written back still compressed, and it differs from the input because the
    // link was removed.
    EXPECT_TRUE(kept.startsWith("\x1F\x8B"));
    EXPECT_NE(kept, zipped);
}

TEST(WordSvg, FragmentAndDataLinksStay)
{
    // The fragment links have a leading space or are quoted with spaces inside url( ), and none of
    // them counts as outside.
    const QByteArray picture =
        svg("<defs><linearGradient id=\"g\"/></defs><use xlink:href=\" #keep\"/>"
            "<image href=\"data:image/png;base64,iVBORw0KGgo=\"/><style>rect { fill: url( '#g' ) }</style>");
    QTemporaryDir dir;
    const Filled f = fillParts(dir, "own links", docxWithPicture(picture), ".docx");
    EXPECT_TRUE(f.result.strippedParts.isEmpty()) << lines(f.result.strippedParts);
    // When nothing is stripped, the picture is stored byte for byte as given.
    EXPECT_EQ(partData(f.parts, QStringLiteral("word/media/image1.png")), picture);
}

// These pictures make refusal return an error text instead of a filled template; the text must
// name the part and the offending construct.
TEST(WordSvg, StyleSheetsThatLoadFromOutsideAndHiddenLinksAreRefused)
{
    const struct {
        const char* label;
        QByteArray picture;
        const char* says;
    } cases[] = {
        {"import", svg("<style>@import url(http://example.invalid/s.css);</style>"), "@import"},
        {"import spelled with an escape", svg("<style>@\\69mport 'file:///etc/x.css';</style>"), "@import"},
        {"url in a style attribute", svg("<rect style=\"fill: url(file:///etc/passwd#g)\"/>"), "url(file:///etc/passwd#g)"},
        {"url spelled with escapes and a comment",
         svg("<style>rect { background: \\75 r\\6c/**/(FILE:///etc/passwd) }</style>"), "url(file:///etc/passwd)"},
        {"url in a presentation attribute", svg("<rect fill=\"url(http://example.invalid/p.svg#g)\"/>"),
         "url(http://example.invalid/p.svg#g)"},
        {"entity from an internal subset",
         "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY f \"file:///etc/passwd\">]><svg "
         "xmlns=\"http://www.w3.org/2000/svg\"><image href=\"&f;\"/></svg>",
         "内部文档类型定义"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QString error = refusal(dir, c.label, docxWithPicture(c.picture), ".docx");
        EXPECT_TRUE(error.contains(QStringLiteral("word/media/image1.png")) && error.contains(QString::fromUtf8(c.says)))
            << c.label << ": " << error.toStdString();
    }
}

TEST(WordSvg, OdtPicturesAndAPageBackgroundWrittenIntoTheStylesAreCleaned)
{
    // The same picture goes both into a Pictures part and, base64-encoded, into styles.xml, so
    // both must be reported.
    const QByteArray picture = svg("<image xlink:href=\"file:///home/clerk/secret.png\"/>");
    const QByteArray styles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\"><office:styles><draw:fill-image "
        "draw:name=\"page\"><office:binary-data>" +
        picture.toBase64() + "</office:binary-data></draw:fill-image></office:styles></office:document-styles>";
    QList<Part> odt = odtParts("<text:p>正文</text:p>");
    odt = withPart(odt, QStringLiteral("Pictures/logo.svg"), picture);
    odt = withPart(odt, QStringLiteral("styles.xml"), styles);
    QTemporaryDir dir;
    const Filled f = fillParts(dir, "odt", odt, ".odt");
    EXPECT_EQ(lines(f.result.strippedParts), lines({reference("Pictures/logo.svg", "file:///home/clerk/secret.png"),
                                                    reference("styles.xml", "file:///home/clerk/secret.png")}));
    EXPECT_FALSE(partData(f.parts, QStringLiteral("Pictures/logo.svg")).contains("secret"));
    const QByteArray keptStyles = partData(f.parts, QStringLiteral("styles.xml"));
    // 20 is the length of "<office:binary-data>", so from is the first byte of the base64 text,
    // which ends at the next '<'.
    const qsizetype from = keptStyles.indexOf("<office:binary-data>") + 20;
    const QByteArray background = QByteArray::fromBase64(keptStyles.mid(from, keptStyles.indexOf('<', from) - from));
    // The background is decoded again: it must still be the picture, without the link.
    EXPECT_TRUE(background.contains("id=\"keep\"")) << background.toStdString();
    EXPECT_FALSE(background.contains("secret")) << background.toStdString();
}
