/*
 * Shows local files in a stacked widget that has a LocalTextBrowser page for text and HTML and a
 * scrolling label page for images. showFile classifies a path with contentOf, reads at most
 * kMaxTextBytes, decodes the bytes with decodeHtml or decodeText and switches to the matching
 * page; navigate maps a file URL onto showFile. The browser's loadResource serves only local
 * images and style sheets, and clicked local links go back through showFile, so every shown
 * document passes the same classification. isExecutableFile marks files by suffix, leading bytes
 * or MIME type.
 */
#include "registers/common/window/FileViewer.h"

#include "platform/CodePage.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMimeDatabase>
#include <QPixmap>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStringDecoder>
#include <QTextDocument>

namespace {

// This caps the bytes read from a text file, a page or a style sheet; a larger file is shown cut
// off at this size.
constexpr qint64 kMaxTextBytes = 8 * 1024 * 1024;

bool isUtf8(const QByteArray& bytes)
{
    QStringDecoder d(QStringDecoder::Utf8);
    // Only decoding the whole buffer lets hasError() see an invalid sequence; the decoded text
    // itself is thrown away.
    const QString decoded = d.decode(bytes);  // decoding happens on conversion
    Q_UNUSED(decoded);
    return !d.hasError();
}

}  // namespace

LocalTextBrowser::LocalTextBrowser(QWidget* parent) : QTextBrowser(parent)
{
    // Because the browser opens no link itself, anchorClicked reaches the viewer, which decides
    // what to load.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
}

QVariant LocalTextBrowser::loadResource(int type, const QUrl& name)
{
    QUrl url = name;
    // Relative names resolve against the base URL that showFile sets to the shown file, so
    // "img/a.png" in /d/p.html becomes /d/img/a.png.
    if (url.isRelative())
        url = document()->baseUrl().resolved(name);
    // A name with no scheme after resolving is taken as a plain path. Any scheme other than file
    // is refused and counted.
    if (!url.isLocalFile() && !url.scheme().isEmpty()) {
        ++m_refused;
        return {};
    }
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    // Folders and missing files are refused and counted too.
    if (!QFileInfo(path).isFile()) {
        ++m_refused;
        return {};
    }
    if (type == QTextDocument::ImageResource) {
        QImageReader reader(path);
        return reader.read();
    }
    if (type == QTextDocument::StyleSheetResource) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // A style sheet is read up to the same cap and decoded like a text file.
        return FileViewer::decodeText(f.read(kMaxTextBytes));
    }
    // Documents and anything else are never loaded through the browser itself.
    ++m_refused;
    return {};
}

FileViewer::FileViewer(QWidget* parent) : QStackedWidget(parent)
{
    m_browser = new LocalTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("WebBrowser1Text"));
    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignCenter);
    // The label is created without a parent; setWidget makes the scroll area its owner.
    m_image = new QLabel;
    m_image->setObjectName(QStringLiteral("WebBrowser1Image"));
    m_image->setAlignment(Qt::AlignCenter);
    m_scroll->setWidget(m_image);
    // With the label stretched over the area, the label's own centre alignment places a small
    // picture in the middle.
    m_scroll->setWidgetResizable(true);
    addWidget(m_browser);
    addWidget(m_scroll);
    // A local page the user clicks in the viewer opens there when it is a viewable file.
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        // A relative link resolves against the shown file's URL, just as resources do in
        // loadResource.
        const QUrl url = link.isRelative() ? m_browser->document()->baseUrl().resolved(link) : link;
        if (url.isLocalFile())
            showFile(url.toLocalFile());
    });
}

FileViewer::Content FileViewer::contentOf(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.isFile())
        return Content::Other;
    QImageReader reader(path);
    // Images are tested first, by what QImageReader can read from the file.
    if (reader.canRead())
        return Content::Image;
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(fi);
    if (mime.inherits(QStringLiteral("text/html")) || mime.inherits(QStringLiteral("application/xhtml+xml")))
        return Content::Html;
    // HTML is accepted before this test and plain text only after it, so a script whose MIME type
    // inherits text/plain is never shown as text.
    if (isExecutableFile(path))
        return Content::Other;
    if (mime.inherits(QStringLiteral("text/plain")))
        return Content::Text;
    return Content::Other;
}

bool FileViewer::isExecutableFile(const QString& path)
{
    static const QStringList kSuffixes = {
        QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("msi"), QStringLiteral("scr"), QStringLiteral("pif"), QStringLiteral("cpl"),
        QStringLiteral("vbs"), QStringLiteral("vbe"), QStringLiteral("js"), QStringLiteral("jse"),
        QStringLiteral("wsf"), QStringLiteral("wsh"), QStringLiteral("hta"), QStringLiteral("ps1"),
        QStringLiteral("lnk"), QStringLiteral("reg"), QStringLiteral("jar"), QStringLiteral("sh"),
        QStringLiteral("bash"), QStringLiteral("csh"), QStringLiteral("ksh"), QStringLiteral("zsh"),
        QStringLiteral("run"), QStringLiteral("bin"), QStringLiteral("appimage"), QStringLiteral("desktop"),
        QStringLiteral("py"), QStringLiteral("pl"), QStringLiteral("rb"), QStringLiteral("elf"),
        QStringLiteral("deb"), QStringLiteral("rpm"), QStringLiteral("so"), QStringLiteral("dll"),
        QStringLiteral("sys"), QStringLiteral("ocx"), QStringLiteral("application"), QStringLiteral("xbap"),
        QStringLiteral("inf"), QStringLiteral("msc"), QStringLiteral("gadget"), QStringLiteral("url"),
    };
    const QFileInfo fi(path);
    // The suffix is compared in lower case, so "Setup.EXE" matches "exe".
    if (kSuffixes.contains(fi.suffix().toLower()))
        return true;
    QFile f(path);
    // A file that cannot be opened skips this byte test and goes on to the MIME test.
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray head = f.read(4);
        // These leading bytes catch programs under any name: "MZ" for Windows executables, the ELF
        // mark, and "#!" for scripts.
        if (head.startsWith("MZ") || head.startsWith("\x7f" "ELF") || head.startsWith("#!"))
            return true;
    }
    static const QStringList kMimes = {
        QStringLiteral("application/x-executable"), QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-pie-executable"), QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/x-ms-dos-executable"), QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/x-desktop"), QStringLiteral("application/x-java-archive"),
        QStringLiteral("application/x-msi"), QStringLiteral("application/x-ms-shortcut"),
        QStringLiteral("application/javascript"), QStringLiteral("application/x-perl"),
        QStringLiteral("text/x-python"), QStringLiteral("application/x-python"),
    };
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(fi);
    // inherits also matches any subtype of each listed type.
    for (const QString& m : kMimes)
        if (mime.inherits(m))
            return true;
    return false;
}

QString FileViewer::decodeText(const QByteArray& bytes)
{
    // A UTF-8 byte order mark decides the encoding at once and is dropped from the text.
    if (bytes.startsWith("\xef\xbb\xbf"))
        return QString::fromUtf8(bytes.mid(3));
    // Bytes that are not valid UTF-8 fall back to CodePage::toUnicode.
    return isUtf8(bytes) ? QString::fromUtf8(bytes) : CodePage::toUnicode(bytes);
}

QString FileViewer::decodeHtml(const QByteArray& bytes)
{
    static const QRegularExpression re(QStringLiteral("charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:-]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    // Only the first 4096 bytes are searched. They are read as Latin-1, so each byte maps to one
    // character; for example, <meta charset="gb2312"> captures "gb2312".
    const auto m = re.match(QString::fromLatin1(bytes.left(4096)));
    if (m.hasMatch()) {
        const QString cs = m.captured(1).toLower();
        // Names of the GB family (gb2312, gbk, gb18030, all starting with "gb") and their aliases
        // go to CodePage.
        if (cs.startsWith(QLatin1String("gb")) || cs == QLatin1String("cp936") || cs == QLatin1String("x-gbk"))
            return CodePage::toUnicode(bytes);
        QStringDecoder d(cs.toLatin1().constData());
        // A UTF-8 label, a name the decoder does not know, or no charset at all falls through to
        // decodeText, which still honours a byte order mark.
        if (d.isValid() && cs != QLatin1String("utf-8") && cs != QLatin1String("utf8"))
            return d.decode(bytes);
    }
    return decodeText(bytes);
}

bool FileViewer::showFile(const QString& path)
{
    const Content kind = contentOf(path);
    if (kind == Content::Other)
        return false;
    if (kind == Content::Image) {
        QImageReader reader(path);
        // Auto transform applies the orientation stored in the image, so a rotated photo shows
        // upright.
        reader.setAutoTransform(true);
        const QImage img = reader.read();
        // An image that canRead accepted but that fails to decode leaves the viewer unchanged.
        if (img.isNull())
            return false;
        m_image->setPixmap(QPixmap::fromImage(img));
        setCurrentWidget(m_scroll);
    } else {
        QFile f(path);
        // Like the image branch, a file that fails to open returns before anything in the viewer
        // changes.
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = f.read(kMaxTextBytes);
        m_browser->clear();
        // Relative images of a page resolve against the page's folder; the browser itself
        // never loads a document.
        m_browser->document()->setBaseUrl(QUrl::fromLocalFile(path));
        if (kind == Content::Html)
            m_browser->setHtml(decodeHtml(bytes));
        else
            m_browser->setPlainText(decodeText(bytes));
        setCurrentWidget(m_browser);
    }
    // The path and kind change only after a successful show, so a refused file leaves them on the
    // previous file.
    m_path = path;
    m_content = kind;
    return true;
}

bool FileViewer::navigate(const QUrl& url)
{
    if (!url.isLocalFile())
        return false;
    QString path = url.toLocalFile();
    // File URLs of this program end in "/" after the file name.
    while (path.endsWith(u'/') && path.size() > 1 && !QFileInfo(path).isDir())
        path.chop(1);
    // Such URLs may come lower-cased; names here match without regard to case.
    return showFile(Paths::findCaseInsensitive(path));
}
