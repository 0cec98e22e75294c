#pragma once
// Small DOCX and ODT documents with bookmarks, written part by part, for the filler's tests.
#include "platform/WordProcessor.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <string>

namespace WordFixtures {

inline const QByteArray kRelsHead =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

inline QByteArray docxDocument(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>" +
           body + "</w:body></w:document>";
}

// A DOCX package around body; with macros it is a macro-enabled document with a project part.
inline QList<WordProcessor::Part> docxParts(const QByteArray& body, bool macros = false)
{
    const QByteArray main = macros ? "application/vnd.ms-word.document.macroEnabled.main+xml"
                                   : "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
    QList<WordProcessor::Part> parts{
        {QStringLiteral("[Content_Types].xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
             QByteArray(macros ? "<Default Extension=\"bin\" ContentType=\"application/vnd.ms-office.vbaProject\"/>" : "") +
             "<Override PartName=\"/word/document.xml\" ContentType=\"" + main + "\"/></Types>"},
        {QStringLiteral("_rels/.rels"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
         "Target=\"word/document.xml\"/></Relationships>"},
        {QStringLiteral("word/document.xml"), docxDocument(body)},
    };
    if (macros) {
        parts.append({QStringLiteral("word/_rels/document.xml.rels"),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId9\" Type=\"http://schemas.microsoft.com/office/2006/relationships/vbaProject\" "
                      "Target=\"vbaProject.bin\"/></Relationships>"});
        parts.append({QStringLiteral("word/vbaProject.bin"), QByteArray("Sub AutoOpen() Shell \"rm -rf ~\" End Sub")});
    }
    return parts;
}

// An ODT package around the body of office:text; with macros it carries a Basic library, its
// manifest entries and an event binding.
inline QList<WordProcessor::Part> odtParts(const QByteArray& text, bool macros = false)
{
    const QByteArray ns = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                          "xmlns:script=\"urn:oasis:names:tc:opendocument:xmlns:script:1.0\" "
                          "xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
    const QByteArray scripts = macros ? "<office:scripts><office:event-listeners><script:event-listener "
                                        "script:language=\"ooo:script\" script:event-name=\"dom:load\" "
                                        "xlink:href=\"vnd.sun.star.script:Standard.Module1.Main?language=Basic\"/>"
                                        "</office:event-listeners></office:scripts>"
                                      : "";
    QList<WordProcessor::Part> parts{
        {QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
        {QStringLiteral("META-INF/manifest.xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
         "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
         "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
         "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>" +
             QByteArray(macros ? "<manifest:file-entry manifest:full-path=\"Basic/Standard/Module1.xml\" manifest:media-type=\"text/xml\"/>" : "") +
             "</manifest:manifest>"},
        {QStringLiteral("content.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content " + ns +
                                            " office:version=\"1.2\">" + scripts + "<office:body><office:text>" + text +
                                            "</office:text></office:body></office:document-content>"},
    };
    if (macros)
        parts.append({QStringLiteral("Basic/Standard/Module1.xml"), QByteArray("<module>Sub Main : Shell(\"rm\") : End Sub</module>")});
    return parts;
}

// The parts with the one named replaced by data, or with it added.
inline QList<WordProcessor::Part> withPart(QList<WordProcessor::Part> parts, const QString& name,
                                           const QByteArray& data)
{
    for (WordProcessor::Part& p : parts)
        if (p.name == name) {
            p.data = data;
            return parts;
        }
    parts.append({name, data});
    return parts;
}

inline QList<WordProcessor::Part> readBack(const QString& path)
{
    QList<WordProcessor::Part> parts;
    QString error;
    EXPECT_TRUE(WordProcessor::readPackage(path, &parts, &error)) << error.toStdString();
    return parts;
}

inline QByteArray partData(const QList<WordProcessor::Part>& parts, const QString& name)
{
    for (const WordProcessor::Part& p : parts)
        if (p.name == name)
            return p.data;
    return {};
}

inline bool hasPart(const QList<WordProcessor::Part>& parts, const QString& prefix)
{
    for (const WordProcessor::Part& p : parts)
        if (p.name.startsWith(prefix))
            return true;
    return false;
}

inline bool write(const QString& path, const QList<WordProcessor::Part>& parts)
{
    QString error;
    return WordProcessor::writePackage(path, parts, &error);
}

// A package as the bytes of a part of another.
inline QByteArray packageBytes(const QList<WordProcessor::Part>& parts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("inner.zip"));
    EXPECT_TRUE(write(path, parts));
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the parts, then gives the entry named stand-in the name of another entry: a package with
// two entries of one name, which no zip library writes on purpose. The two names have one length,
// so only the headers change.
inline bool writeWithTwin(const QString& path, const QList<WordProcessor::Part>& parts, const QByteArray& standIn,
                          const QByteArray& name)
{
    if (standIn.size() != name.size() || !write(path, parts))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = f.readAll();
    bytes.replace(standIn, name);
    return f.seek(0) && f.write(bytes) == bytes.size();
}

// How the filler reports a reference taken out of a part that stays.
inline QString reference(const char* part, const char* target)
{
    return QString::fromUtf8(part) + QStringLiteral(" → ") + QString::fromUtf8(target);
}

// A report as one line per entry, so a failure shows it readably.
inline std::string lines(const QStringList& report)
{
    return report.join(u'\n').toStdString();
}

// Text in UTF-16 (little-endian) behind its byte order mark.
inline QByteArray utf16(const QString& text)
{
    return QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Fills the template made of parts and gives what the copy holds; the fill must succeed.
struct Filled {
    WordProcessor::FillResult result;
    QList<WordProcessor::Part> parts;
    QStringList texts;
};

inline Filled fillParts(const QTemporaryDir& dir, const char* label, const QList<WordProcessor::Part>& parts,
                        const char* suffix, const QList<WordProcessor::Field>& fields = {})
{
    const QString source = dir.filePath(QLatin1String(label) + QLatin1String(suffix));
    const QString target = dir.filePath(QLatin1String(label) + QLatin1String("-filled") + QLatin1String(suffix));
    EXPECT_TRUE(write(source, parts)) << label;
    Filled filled;
    filled.result = WordProcessor::fillTemplate(source, target, fields);
    EXPECT_TRUE(filled.result.ok) << label << ": " << filled.result.error.toStdString();
    filled.parts = readBack(target);
    filled.texts = WordProcessor::paragraphTexts(target);
    return filled;
}

// Fills the template made of parts, which must be refused: the message, and no copy left.
inline QString refusal(const QTemporaryDir& dir, const char* label, const QList<WordProcessor::Part>& parts,
                       const char* suffix)
{
    const QString source = dir.filePath(QLatin1String(label) + QLatin1String(suffix));
    const QString target = dir.filePath(QLatin1String(label) + QLatin1String("-filled") + QLatin1String(suffix));
    EXPECT_TRUE(write(source, parts)) << label;
    const WordProcessor::FillResult r = WordProcessor::fillTemplate(source, target, {});
    EXPECT_FALSE(r.ok) << label;
    EXPECT_FALSE(QFile::exists(target)) << label;
    return r.error;
}

}  // namespace WordFixtures
