#pragma once
// Small templates that once kept the filler busy for minutes, for ever or past a gigabyte, made
// part by part; the tests and the benchmark of the filler share them.
#include "WordFixtures.h"

#include <QByteArray>
#include <QList>

#include <zlib.h>

namespace WordHostile {

// data compressed as gzip does it (one member, with its trailer).
inline QByteArray gzipped(const QByteArray& data)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.truncate(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

inline QByteArray svgWith(const QByteArray& content)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">" + content +
           "</svg>";
}

inline QList<WordProcessor::Part> docxWith(const QString& name, const QByteArray& data)
{
    return WordFixtures::withPart(WordFixtures::docxParts("<w:p><w:r><w:t>正文</w:t></w:r></w:p>"), name, data);
}

// A part with two document type declarations, the second never ended.
inline QList<WordProcessor::Part> twoDoctypes()
{
    return docxWith(QStringLiteral("customXml/item1.xml"), "<!DOCTYPE a SYSTEM \"a.dtd\"><!DOCTYPE b");
}

// One style attribute of an SVG picture with 20,000 "data:" links.
inline QList<WordProcessor::Part> manyCssLinks()
{
    return docxWith(QStringLiteral("word/media/image1.svg"),
                    svgWith("<rect style=\"" + QByteArray("fill:url(data:,);").repeated(20000) + "\"/>"));
}

// 100 parts that start like gzip and unpack to that many MiB of zeros each (65 in the template
// first reported: past what a part may unpack to).
inline QList<WordProcessor::Part> manyGzipParts(int mebibytes = 65)
{
    const QByteArray zeros = gzipped(QByteArray(mebibytes * 1024 * 1024, '\0'));
    QList<WordProcessor::Part> parts = WordFixtures::docxParts("<w:p><w:r><w:t>正文</w:t></w:r></w:p>");
    for (int i = 0; i < 100; ++i)
        parts.append({QStringLiteral("word/media/image%1.png").arg(i), zeros});
    return parts;
}

// An .svgz picture of an SVG picture of that many MiB (60 in the template first reported).
inline QList<WordProcessor::Part> bigSvgzPicture(int mebibytes = 60)
{
    return docxWith(QStringLiteral("word/media/image1.svgz"), gzipped(svgWith(QByteArray(mebibytes * 1024 * 1024, ' '))));
}

// The same picture inside a document inside a document inside the template.
inline QList<WordProcessor::Part> bigSvgzEmbedded(int mebibytes = 60)
{
    const QByteArray inner = WordFixtures::packageBytes(bigSvgzPicture(mebibytes));
    const QByteArray middle = WordFixtures::packageBytes(docxWith(QStringLiteral("word/embeddings/inner.docx"), inner));
    return docxWith(QStringLiteral("word/embeddings/middle.docx"), middle);
}

// An ODT whose manifest names 100,000 embedded documents (none of them there).
inline QList<WordProcessor::Part> manyObjectFolders()
{
    QByteArray entries;
    for (int i = 0; i < 100000; ++i)
        entries += "<manifest:file-entry manifest:full-path=\"Object " + QByteArray::number(i) +
                   "/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>";
    return WordFixtures::withPart(
        WordFixtures::odtParts("<text:p>正文</text:p>"), QStringLiteral("META-INF/manifest.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
        "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>" +
            entries + "</manifest:manifest>");
}

}  // namespace WordHostile
