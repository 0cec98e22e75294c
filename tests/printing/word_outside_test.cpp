// The print route of a document template reaches nothing outside it, even where the cleaning of
// the template would miss something: the office suite's sandbox holds by itself. Hostile
// templates whose pictures, fields, embedded documents and SVG pictures name a listener on this
// machine and files in a watched folder go uncleaned through the program's own route with the
// real office suite: an old binary template converted first, the fill, the PDF conversion. The
// listener sees no connection, no file of the folder is opened, and the printout holds the
// record's value and nothing of those files. Runs only where the office suite is installed.
#include "WordFixtures.h"
#include "support/AppFixture.h"

#include "platform/Office.h"
#include "platform/Process.h"
#include "platform/WordProcessor.h"
#include "printing/word/WordBookmarks.h"
#include "printing/word/modPrint2doc.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/inotify.h>
#include <unistd.h>

#include <utility>
#include <vector>

using namespace WordFixtures;
using WordProcessor::Part;

namespace {

// Takes every connection on a loopback port and notes its first line, then drops it, so a
// suite that reaches it is neither answered nor held up.
class Listener : public QObject
{
public:
    bool listen()
    {
        connect(&m_server, &QTcpServer::newConnection, this, &Listener::take);
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    QByteArray base() const { return "http://127.0.0.1:" + QByteArray::number(m_server.serverPort()) + '/'; }
    // What reached the listener since the last call (connections still waiting count too).
    QStringList seen()
    {
        QCoreApplication::processEvents();
        take();
        return std::exchange(m_seen, {});
    }

private:
    void take()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            m_seen.append(QStringLiteral("connection"));
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                m_seen.append(QString::fromLatin1(socket->readLine(200)).trimmed());
                socket->abort();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    QTcpServer m_server;
    QStringList m_seen;
};

// Notes every file opened in a folder from its creation on.
class FolderWatch
{
public:
    explicit FolderWatch(const QString& folder)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS);
    }
    ~FolderWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    bool isValid() const { return m_fd >= 0; }
    // The files opened since the last call.
    QStringList opened()
    {
        QStringList names;
        alignas(inotify_event) char buffer[8192];
        ssize_t n;
        while ((n = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->len > 0 && !names.contains(QFile::decodeName(event->name)))
                    names.append(QFile::decodeName(event->name));
                p += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

private:
    int m_fd;
};

// Where a hostile template points: the listener, and the watched folder as a file URL and a path.
struct Outside {
    QByteArray web;
    QByteArray fileUrl;
    QByteArray path;
};

const char* const kOutsideText = "OUTSIDE-TEXT-7Q";

// Text as an old binary document stores it.
QByteArray utf16(const char* text)
{
    const QString s = QString::fromLatin1(text);
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

QByteArray bookmark()
{
    return WordBookmarks::bookmarkOf(QStringLiteral("inceptno")).toUtf8();
}

QByteArray odtPicture(const char* name, const QByteArray& href)
{
    return "<text:p><draw:frame draw:name=\"" + QByteArray(name) +
           "\" text:anchor-type=\"as-char\" svg:width=\"2cm\" svg:height=\"2cm\"><draw:image xlink:href=\"" + href +
           "\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"/></draw:frame></text:p>";
}

QByteArray odtContent(const QByteArray& text)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
           "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" office:version=\"1.2\"><office:body><office:text>" +
           text + "</office:text></office:body></office:document-content>";
}

// An ODT with linked pictures, and a text object embedded in it whose own pictures are linked.
// Saved as an old binary template by the suite, its pictures become linked picture fields and the
// object an embedded Word document with fields of its own.
QList<Part> odtWithEmbeddedDocument(const Outside& o)
{
    QList<Part> parts = odtParts({});
    parts[2].data = odtContent("<text:p>编号：<text:bookmark text:name=\"" + bookmark() + "\"/></text:p>" +
                               odtPicture("web", o.web + "picture.png") + odtPicture("file", o.fileUrl + "picture.png") +
                               "<text:p><draw:frame draw:name=\"object\" text:anchor-type=\"as-char\" svg:width=\"6cm\" "
                               "svg:height=\"3cm\"><draw:object xlink:href=\"./Object 1\" xlink:type=\"simple\" "
                               "xlink:show=\"embed\" xlink:actuate=\"onLoad\"/></draw:frame></text:p>");
    parts[1].data.replace("</manifest:manifest>",
                          "<manifest:file-entry manifest:full-path=\"Object 1/\" "
                          "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
                          "<manifest:file-entry manifest:full-path=\"Object 1/content.xml\" manifest:media-type=\"text/xml\"/>"
                          "</manifest:manifest>");
    parts.append({QStringLiteral("Object 1/content.xml"),
                  odtContent("<text:p>内嵌文档</text:p>" + odtPicture("inner-web", o.web + "embedded.png") +
                             odtPicture("inner-file", o.fileUrl + "embedded.png"))});
    return parts;
}

QByteArray docxField(const QByteArray& instruction)
{
    return "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> " + instruction +
           " </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>旧结果</w:t></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
}

// A picture in a DOCX body, of the package or linked, as its relationship says.
QByteArray docxPicture(const char* id, const char* how = "r:link")
{
    return "<w:p><w:r><w:drawing><wp:inline "
           "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
           "<wp:extent cx=\"720000\" cy=\"720000\"/><wp:docPr id=\"" + QByteArray(id).mid(3) + "\" name=\"" + id + "\"/>"
           "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
           "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
           "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
           "<pic:nvPicPr><pic:cNvPr id=\"0\" name=\"" + id + "\"/><pic:cNvPicPr/></pic:nvPicPr>"
           "<pic:blipFill><a:blip " + how + "=\"" + id + "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
           "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"720000\" cy=\"720000\"/></a:xfrm>"
           "<a:prstGeom prst=\"rect\"/></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
}

QByteArray docxRelationship(const char* id, const char* type, const QByteArray& target, bool external = false)
{
    return "<Relationship Id=\"" + QByteArray(id) + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
           "relationships/" + type + "\" Target=\"" + target + "\"" + (external ? " TargetMode=\"External\"" : "") + "/>";
}

QByteArray docxBookmark()
{
    return "<w:p><w:r><w:t>编号：</w:t></w:r><w:bookmarkStart w:id=\"0\" w:name=\"" + bookmark() +
           "\"/><w:bookmarkEnd w:id=\"0\"/></w:p>";
}

// A DOCX whose body is head and two pictures named picture, linked from the listener and from the
// watched folder, then tail; more relationships join those of the pictures.
QList<Part> docxWithLinkedPictures(const Outside& o, const QByteArray& head, const char* picture,
                                   const QByteArray& tail = {}, const QByteArray& moreRelationships = {})
{
    return withPart(docxParts(head + docxPicture("rId10") + docxPicture("rId11") + tail),
                    QStringLiteral("word/_rels/document.xml.rels"),
                    kRelsHead + docxRelationship("rId10", "image", o.web + picture, true) +
                        docxRelationship("rId11", "image", o.fileUrl + picture, true) + moreRelationships +
                        "</Relationships>");
}

// A DOCX with linked pictures, a picture field and a field that includes a local text file.
QList<Part> docxWithLinks(const Outside& o)
{
    return docxWithLinkedPictures(o, docxBookmark(), "picture.png",
                                  docxField("INCLUDEPICTURE \"" + o.web + "field.png\" \\d") +
                                      docxField("INCLUDETEXT \"" + o.path + "text.txt\""));
}

QByteArray pngBytes()
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// An SVG picture showing a file of the watched folder and a picture of the listener.
QByteArray svgNamingOutside(const Outside& o)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"40\" height=\"20\">"
           "<image xlink:href=\"" + o.fileUrl + "secret.png\" width=\"20\" height=\"20\"/>"
           "<image x=\"20\" xlink:href=\"" + o.web + "svg.png\" width=\"20\" height=\"20\"/></svg>";
}

// A DOCX holding a Word document as an embedded object (shown by its preview), a chunk imported
// from another, each with linked pictures of its own, and an SVG picture naming what is outside.
QList<Part> docxWithDocumentsAndSvg(const Outside& o)
{
    const QByteArray object =
        "<w:p><w:r><w:object><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\" id=\"_x0000_i1025\" "
        "style=\"width:80pt;height:40pt\"><v:imagedata r:id=\"rId2\"/></v:shape><o:OLEObject "
        "xmlns:o=\"urn:schemas-microsoft-com:office:office\" Type=\"Embed\" ProgID=\"Word.Document.12\" "
        "ShapeID=\"_x0000_i1025\" DrawAspect=\"Content\" ObjectID=\"_1\" r:id=\"rId3\"/></w:object></w:r></w:p>";
    QList<Part> docx = docxWithLinkedPictures(
        o, docxBookmark() + object + docxPicture("rId5", "r:embed"), "outer.png", "<w:altChunk r:id=\"rId4\"/>",
        docxRelationship("rId2", "image", "media/preview.png") +
            docxRelationship("rId3", "oleObject", "embeddings/Document.docx") +
            docxRelationship("rId4", "aFChunk", "chunk.docx") + docxRelationship("rId5", "image", "media/x.svg"));
    docx = withPart(docx, QStringLiteral("word/media/preview.png"), pngBytes());
    docx = withPart(docx, QStringLiteral("word/embeddings/Document.docx"),
                    packageBytes(docxWithLinkedPictures(o, "<w:p><w:r><w:t>内嵌文档</w:t></w:r></w:p>", "object.png")));
    docx = withPart(docx, QStringLiteral("word/chunk.docx"),
                    packageBytes(docxWithLinkedPictures(o, "<w:p><w:r><w:t>导入文档</w:t></w:r></w:p>", "chunk.png")));
    return withPart(docx, QStringLiteral("word/media/x.svg"), svgNamingOutside(o));
}

// The ODT with an embedded document, showing an SVG picture of its own package too.
QList<Part> odtWithEmbeddedDocumentAndSvg(const Outside& o)
{
    QList<Part> parts = odtWithEmbeddedDocument(o);
    parts[2].data.replace("</office:text>", odtPicture("svg", "Pictures/x.svg") + "</office:text>");
    parts[1].data.replace("</manifest:manifest>",
                          "<manifest:file-entry manifest:full-path=\"Pictures/x.svg\" manifest:media-type=\"image/svg+xml\"/>"
                          "</manifest:manifest>");
    return withPart(parts, QStringLiteral("Pictures/x.svg"), svgNamingOutside(o));
}

// One hostile template: a package made in code, printed as it is or first saved by the suite as
// an old binary template; such a one must still name what it was made to reach.
struct Hostile {
    const char* label;
    QList<Part> (*make)(const Outside&);
    const char* suffix;
    bool asOldBinary;
    std::vector<const char*> namedInOldBinary;
};

const Hostile kHostile[] = {
    {"old binary template with linked pictures and an embedded document", odtWithEmbeddedDocument, ".odt", true,
     {"picture.png", "embedded.png"}},
    {"DOCX with linked pictures and including fields", docxWithLinks, ".docx", false, {}},
    {"ODT with linked pictures, an embedded document and an SVG picture", odtWithEmbeddedDocumentAndSvg, ".odt", false, {}},
    {"DOCX holding Word documents with linked pictures and an SVG picture", docxWithDocumentsAndSvg, ".docx", false, {}},
};

class OutsideTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        Office::setBackend(nullptr);  // the real suite
        WordProcessor::setCleaningSkippedForTests(true);
    }
    void TearDown() override
    {
        WordProcessor::setCleaningSkippedForTests(false);
        AppFixture::TearDown();
    }

    // Saves each source as an old binary template into folder with the conversion's profile, in
    // one run of the suite; false with what it said.
    static bool saveAsOldBinary(const QStringList& sources, const QString& folder, QString* said)
    {
        const QString profile = Office::conversionProfile();
        QProcess suite;
        suite.setProcessChannelMode(QProcess::MergedChannels);
        suite.setProcessEnvironment(Office::conversionEnvironment(profile));
        QStringList arguments = Office::conversionArguments(profile, QStringLiteral("pdf"), folder, QString());
        arguments.removeLast();
        arguments[arguments.indexOf(QStringLiteral("pdf:writer_pdf_Export"))] = QStringLiteral("doc:MS Word 97");
        const bool ran = Process::runToEnd(suite, Office::program(), arguments + sources, 300000) == Process::Outcome::Finished;
        *said = QString::fromLocal8Bit(suite.readAll());
        return ran;
    }
};

}  // namespace

TEST_F(OutsideTest, UncleanedHostileTemplatesPrintWithoutReachingAnyAddressOrLocalFileTheyName)
{
    if (Office::program().isEmpty())
        GTEST_SKIP() << "the office suite is not installed";
    Listener listener;
    ASSERT_TRUE(listener.listen());
    const QString outside = home() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    for (const char* name : {"picture.png", "embedded.png", "outer.png", "object.png", "chunk.png", "secret.png"}) {
        QFile picture(outside + u'/' + QLatin1String(name));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly) && picture.write(pngBytes()) > 0) << name;
    }
    QFile text(outside + QStringLiteral("/text.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly) && text.write(kOutsideText) > 0);
    text.close();
    const Outside targets{listener.base(), Office::documentArgument(outside).toUtf8() + '/', QFile::encodeName(outside) + '/'};

    openDatabase();
    insertRows(QStringLiteral("labelofinfile"), {{{QStringLiteral("inceptno"), QStringLiteral("OUT-42")}}});

    // The templates, made before anything is watched: the suite that saves the old binary ones
    // may reach what they name.
    const QString made = home() + QStringLiteral("/made");
    ASSERT_TRUE(QDir().mkpath(made));
    QStringList templates;
    QStringList sources;
    for (const Hostile& h : kHostile) {
        const QString source = made + QStringLiteral("/%1%2").arg(templates.size()).arg(QLatin1String(h.suffix));
        ASSERT_TRUE(write(source, h.make(targets))) << h.label;
        templates.append(h.asOldBinary ? home() + u'/' + QFileInfo(source).completeBaseName() + QStringLiteral(".doc") : source);
        if (h.asOldBinary)
            sources.append(source);
    }
    if (!sources.isEmpty()) {
        QString said;
        ASSERT_TRUE(saveAsOldBinary(sources, home(), &said)) << said.toStdString();
    }
    for (int i = 0; i < templates.size(); ++i) {
        if (!kHostile[i].asOldBinary)
            continue;
        QFile old(templates[i]);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly)) << kHostile[i].label;
        const QByteArray bytes = old.readAll();
        for (const char* name : kHostile[i].namedInOldBinary)
            ASSERT_TRUE(bytes.contains(utf16(name)))
                << kHostile[i].label << ": the saved template no longer names " << name;
    }
    listener.seen();

    FolderWatch watch(outside);
    ASSERT_TRUE(watch.isValid());
    for (int i = 0; i < templates.size(); ++i) {
        SCOPED_TRACE(kHostile[i].label);
        printer.spooled.clear();
        modPrint2doc::PrintRecordToWord(QStringLiteral("inceptno"), templates[i], QStringLiteral("labelofinfile"), false);
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
        dialogs.clear();
        EXPECT_EQ(listener.seen().join(QStringLiteral(" | ")).toStdString(), "") << "requests seen";
        EXPECT_EQ(watch.opened().join(QStringLiteral(" | ")).toStdString(), "") << "files opened";
        ASSERT_EQ(printer.spooled.size(), 1);
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {printer.spooled[0].copy, QStringLiteral("-")});
        ASSERT_TRUE(pdftotext.waitForFinished(30000));
        const QByteArray printed = pdftotext.readAllStandardOutput();
        EXPECT_TRUE(printed.contains("OUT-42")) << printed.toStdString();
        EXPECT_FALSE(printed.contains(kOutsideText));
    }
}
