// Pictures are told by their content, as the office suite tells them: an SVG picture is held to
// the SVG rule whatever the name, content type or "data:" type that calls it something else,
// compressed or not, and inside an element of another kind, in a DOCX, an ODT and a document
// embedded in either.
#include "WordFixtures.h"

#include "platform/WordProcessor.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <zlib.h>

using namespace WordProcessor;
using namespace WordFixtures;

namespace {

const QByteArray kSvgHead = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                            "width=\"10\" height=\"10\">";

// An SVG picture showing a file of the clerk's disk beside a shape of its own.
const QByteArray kLeakingSvg =
    kSvgHead +
    "<image xlink:href=\"file:///home/clerk/secret.png\" width=\"9\" height=\"9\"/><rect id=\"keep\"/></svg>";

// The same picture inside an element of another kind, where the office suite finds and draws it.
const QByteArray kWrappedSvg = "<?xml version=\"1.0\"?><x xmlns=\"urn:x\">" + kLeakingSvg + "</x>";

// The bytes as an .svgz file holds them.
QByteArray gzipped(const QByteArray& data)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.truncate(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// A DOCX whose picture part is a PNG by its name and by the type the package gives it.
QList<Part> docxWithPng(const QByteArray& picture)
{
    QList<Part> docx = docxParts("<w:p><w:r><w:t>正文</w:t></w:r></w:p>");
    docx[0].data.replace("<Default Extension=\"xml\"",
                         "<Default Extension=\"png\" ContentType=\"image/png\"/><Default Extension=\"xml\"");
    return withPart(docx, QStringLiteral("word/media/image1.png"), picture);
}

// The same in an ODT, whose manifest calls the picture a PNG.
QList<Part> odtWithPng(const QByteArray& picture)
{
    QList<Part> odt = odtParts("<text:p>正文</text:p>");
    odt[1].data.replace("</manifest:manifest>", "<manifest:file-entry manifest:full-path=\"Pictures/image1.png\" "
                                                "manifest:media-type=\"image/png\"/></manifest:manifest>");
    return withPart(odt, QStringLiteral("Pictures/image1.png"), picture);
}

}  // namespace

TEST(WordPictureContent, DataPicturesAreHeldToTheSvgRuleWhateverTheirType)
{
    const struct {
        const char* label;
        QByteArray link;
    } cases[] = {
        {"typed PNG", "data:image/png;base64," + kLeakingSvg.toBase64()},
        {"typed PNG, compressed", "data:image/png;base64," + gzipped(kLeakingSvg).toBase64()},
        {"without a type", "data:," + kLeakingSvg.toPercentEncoding()},
        {"typed as text, in base64 it does not declare", "data:text/plain," + kLeakingSvg.toBase64()},
        {"inside other XML", "data:image/png;base64," + kWrappedSvg.toBase64()},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QByteArray picture = kSvgHead + "<image href=\"" + c.link + "\"/><rect id=\"keep\"/></svg>";
        const Filled f = fillParts(dir, c.label, docxWithPng(picture), ".docx");
        EXPECT_TRUE(f.result.strippedParts.size() == 1 &&
                    f.result.strippedParts[0].startsWith(QStringLiteral("word/media/image1.png → data:")))
            << c.label << ": " << lines(f.result.strippedParts);
        const QByteArray kept = partData(f.parts, QStringLiteral("word/media/image1.png"));
        EXPECT_FALSE(kept.contains("<image")) << c.label << ": " << kept.toStdString();
        EXPECT_TRUE(kept.contains("id=\"keep\"")) << c.label;
    }

    // A data picture that is an SVG picture keeping to the rule stays, whatever it is called, and
    // so does a real PNG picture.
    const QByteArray ownPicture = kSvgHead + "<rect id=\"inner\"/></svg>";
    const QByteArray picture = kSvgHead + "<image href=\"data:image/png;base64," + ownPicture.toBase64() +
                               "\"/><image href=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUg==\"/></svg>";
    const Filled f = fillParts(dir, "own data pictures", docxWithPng(picture), ".docx");
    EXPECT_TRUE(f.result.strippedParts.isEmpty()) << lines(f.result.strippedParts);
    EXPECT_EQ(partData(f.parts, QStringLiteral("word/media/image1.png")), picture);
}

TEST(WordPictureContent, PicturePartsCalledPngAreHeldToTheSvgRule)
{
    const QList<Part> docx = docxWithPng(kLeakingSvg);
    const QList<Part> odt = odtWithPng(gzipped(kLeakingSvg));
    // A web address in an SVG picture inside other XML: the DOCX rules would keep it as a link.
    QByteArray webInside = kWrappedSvg;
    webInside.replace("file:///home/clerk/secret.png", "http://example.invalid/secret.svg#a").replace("<image", "<use");
    const struct {
        const char* label;
        QList<Part> parts;
        const char* suffix;
        const char* reported;
    } cases[] = {
        {"docx", docx, ".docx", "word/media/image1.png → file:///home/clerk/secret.png"},
        {"odt, compressed", odt, ".odt", "Pictures/image1.png → file:///home/clerk/secret.png"},
        {"docx in a docx",
         withPart(docxParts("<w:p/>"), QStringLiteral("word/embeddings/Document1.docx"), packageBytes(docx)), ".docx",
         "word/embeddings/Document1.docx → word/media/image1.png → file:///home/clerk/secret.png"},
        {"odt in an odt", withPart(odtParts("<text:p/>"), QStringLiteral("Object 1"), packageBytes(odt)), ".odt",
         "Object 1 → Pictures/image1.png → file:///home/clerk/secret.png"},
        {"docx, inside other XML, compressed", docxWithPng(gzipped(kWrappedSvg)), ".docx",
         "word/media/image1.png → file:///home/clerk/secret.png"},
        {"odt, inside other XML, compressed", odtWithPng(gzipped(kWrappedSvg)), ".odt",
         "Pictures/image1.png → file:///home/clerk/secret.png"},
        {"docx, inside other XML", docxWithPng(webInside), ".docx",
         "word/media/image1.png → http://example.invalid/secret.svg#a"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const Filled f = fillParts(dir, c.label, c.parts, c.suffix);
        EXPECT_EQ(lines(f.result.strippedParts), lines({QString::fromUtf8(c.reported)})) << c.label;
        for (const Part& p : f.parts)
            EXPECT_FALSE(p.data.contains("secret")) << c.label << ": " << p.name.toStdString();
    }
}
