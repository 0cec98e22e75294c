// Sample document templates: small, valid DOCX packages (a title and a table of the fields that
// the template receives) that a word processor opens as they are. Each value cell holds a
// bookmark named by the caption of its field, for the fields that the sample field list of the
// same kind names, so that a new user prints with the document-template style at once.
#include "SampleTemplates.h"

#include "printing/word/WordBookmarks.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QStringDecoder>

#include <zip.h>

#include <cstdio>
#include <utility>

namespace {

// One table row of a template: a bold caption on the left and, on the right, an empty cell that
// carries a bookmark.
struct Row {
    QString label;     // what the row shows
    QString bookmark;  // the bookmark in its value cell
};

// Everything needed to write one template. file is the DOCX name inside the template folder,
// fieldList and section locate the entries that fill rows, and title becomes both the heading
// paragraph and the package's title property. rows starts empty and is filled before any package
// is written.
struct Sample {
    const char* file;
    const char* fieldList;  // the sample field list of the kind
    QString section;
    QString title;
    QList<Row> rows;
};

// The comma list of column names stored under "Fields" of the field list file (GB18030, INI
// pieces "Fields^1" … "Fields^n").
QStringList fieldListEntries(const QString& path, const QString& section)
{
    QFile file(path);
    // A missing or unreadable file gives an empty list, which the caller reports as an error.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    auto decode = QStringDecoder("GB18030");
    const QString text = decode(file.readAll());
    bool inSection = false;
    QMap<int, QString> pieces;
    int count = 0;
    // Fields^Count gives how many pieces to join, and each Fields^n holds one chunk of the comma
    // list. Keys match without regard to case, and a later duplicate of a key replaces the earlier
    // one.
    static const QRegularExpression piece(QStringLiteral("^Fields\\^(\\d+)=(.*)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression countKey(QStringLiteral("^Fields\\^Count=\\s*(\\d+)"), QRegularExpression::CaseInsensitiveOption);
    // Splitting on an optional carriage return accepts both CRLF and LF files; trimming lets
    // indented keys and headers match.
    for (QString line : text.split(QRegularExpression(QStringLiteral("\r?\n")))) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            // Each header switches the section, so only keys under the wanted one count; headers
            // compare case-insensitively, e.g. [INFILE] matches section Infile.
            inSection = line.compare(u'[' + section + u']', Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        if (auto m = countKey.match(line); m.hasMatch())
            count = m.captured(1).toInt();
        else if (auto m2 = piece.match(line); m2.hasMatch())
            pieces[m2.captured(1).toInt()] = m2.captured(2).trimmed();
    }
    // Pieces are joined in number order with no separator, so a comma between entries must sit
    // inside a piece: Count=2, ^1="a,b", ^2=",c" gives "a,b,c" and the list a, b, c. Numbers above
    // Count are ignored, missing numbers add nothing, and with no Count line the result is empty.
    QString joined;
    for (int i = 1; i <= count; ++i)
        joined += pieces.value(i);
    QStringList entries;
    // Empty entries from doubled or trailing commas are dropped, and the kept ones are trimmed.
    for (const QString& e : joined.split(u','))
        if (!e.trimmed().isEmpty())
            entries << e.trimmed();
    return entries;
}

QByteArray xmlEscape(const QString& text)
{
    // Escapes &, <, > and double quotes, so the text can go into element content and into
    // double-quoted attributes.
    return text.toHtmlEscaped().toUtf8();
}

const QByteArray kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The overrides name the document, styles and both property parts; the rels parts use the rels
// default, and any other .xml part would fall back to the generic application/xml default.
QByteArray contentTypes()
{
    return kXmlHead +
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/word/document.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
           "<Override PartName=\"/word/styles.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
           "<Override PartName=\"/docProps/core.xml\" "
           "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
           "<Override PartName=\"/docProps/app.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
           "</Types>";
}

// Package relationships: rId1 marks word/document.xml as the main document, which is how a reader
// finds the body; the other two point at the property parts.
QByteArray packageRels()
{
    return kXmlHead +
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
           "Target=\"word/document.xml\"/>"
           "<Relationship Id=\"rId2\" "
           "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
           "Target=\"docProps/core.xml\"/>"
           "<Relationship Id=\"rId3\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" "
           "Target=\"docProps/app.xml\"/>"
           "</Relationships>";
}

// Relationships of the main document itself. Only the styles part is linked, so the body refers to
// nothing else, such as numbering or images.
QByteArray documentRels()
{
    return kXmlHead +
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
           "Target=\"styles.xml\"/>"
           "</Relationships>";
}

// The default run size of 24 half-points is 12 pt, and an East Asian font is set apart from the
// Latin one for the CJK titles and labels. The Title style centers and bolds its text at 36
// half-points, 18 pt, and the first paragraph of the body uses it.
QByteArray styles()
{
    return kXmlHead +
           "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
           "<w:docDefaults><w:rPrDefault><w:rPr>"
           "<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" w:eastAsia=\"SimSun\"/>"
           "<w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/><w:lang w:val=\"en-US\" w:eastAsia=\"zh-CN\"/>"
           "</w:rPr></w:rPrDefault><w:pPrDefault/></w:docDefaults>"
           "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
           "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/>"
           "<w:basedOn w:val=\"Normal\"/><w:pPr><w:jc w:val=\"center\"/><w:spacing w:after=\"240\"/></w:pPr>"
           "<w:rPr><w:b/><w:sz w:val=\"36\"/><w:szCs w:val=\"36\"/></w:rPr></w:style>"
           "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/>"
           "<w:tblPr><w:tblCellMar><w:left w:w=\"108\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/>"
           "</w:tblCellMar></w:tblPr></w:style>"
           "</w:styles>";
}

QByteArray coreProperties(const QString& title)
{
    return kXmlHead +
           "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
           "<dc:title>" + xmlEscape(title) + "</dc:title>"
           "<dc:creator>Ledgerkeeper</dc:creator>"
           "</cp:coreProperties>";
}

QByteArray appProperties()
{
    return kXmlHead +
           "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
           "<Application>Ledgerkeeper</Application>"
           "</Properties>";
}

// Widths are in dxa, twentieths of a point, and must match the grid columns that document()
// declares.
QByteArray cellHead(int width)
{
    return "<w:tc><w:tcPr><w:tcW w:w=\"" + QByteArray::number(width) + "\" w:type=\"dxa\"/></w:tcPr>";
}

QByteArray labelCell(const QString& text, int width)
{
    return cellHead(width) + "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>" + xmlEscape(text) + "</w:t></w:r></w:p></w:tc>";
}

// The bookmark spans no text. Its start and end sit together in an otherwise empty paragraph and
// are paired by the same id, which must be unique within the document.
QByteArray bookmarkCell(const QString& bookmark, int id, int width)
{
    const QByteArray n = QByteArray::number(id);
    return cellHead(width) + "<w:p><w:bookmarkStart w:id=\"" + n + "\" w:name=\"" + xmlEscape(bookmark) +
           "\"/><w:bookmarkEnd w:id=\"" + n + "\"/></w:p></w:tc>";
}

// The body is the Title paragraph, a bordered two-column table with one row per Row, then the
// section properties. The columns 2400 + 6600 equal the 9000 table width, which fits the 11906 − 2
// × 1440 = 9026 twips between the A4 margins.
QByteArray document(const Sample& sample)
{
    // Border attributes shared by all six edges; sz counts eighths of a point, so 4 gives a
    // half-point line.
    const QByteArray border = "w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"";
    QByteArray body = "<w:p><w:pPr><w:pStyle w:val=\"Title\"/></w:pPr><w:r><w:t>" + xmlEscape(sample.title) +
                      "</w:t></w:r></w:p>";
    body += "<w:tbl><w:tblPr><w:tblW w:w=\"9000\" w:type=\"dxa\"/><w:tblBorders>"
            "<w:top " + border + "/><w:left " + border + "/><w:bottom " + border + "/><w:right " + border +
            "/><w:insideH " + border + "/><w:insideV " + border + "/></w:tblBorders></w:tblPr>"
            "<w:tblGrid><w:gridCol w:w=\"2400\"/><w:gridCol w:w=\"6600\"/></w:tblGrid>";
    // Bookmark ids count up from 0 in row order, so each start/end pair gets its own id.
    int id = 0;
    for (const Row& row : sample.rows)
        body += "<w:tr><w:trPr><w:trHeight w:val=\"480\"/></w:trPr>" + labelCell(row.label, 2400) +
                bookmarkCell(row.bookmark, id++, 6600) + "</w:tr>";
    body += "</w:tbl><w:p/>";
    // Page size and margins are in twips: 11906 × 16838 is A4, and 1440 is one inch.
    body += "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
            "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" "
            "w:footer=\"720\" w:gutter=\"0\"/></w:sectPr>";
    return kXmlHead + "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                      "<w:body>" + body + "</w:body></w:document>";
}

// Writes the parts into a new ZIP at path in the given order, deflating each one. On any failure
// the archive is discarded and false is returned.
bool writePackage(const QString& path, const QList<std::pair<const char*, QByteArray>>& parts)
{
    // Removing the file first means a failed write leaves no older package at path.
    QFile::remove(path);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const auto& [name, data] : parts) {
        // libzip reads the buffers at zip_close; parts outlives it.
        zip_source_t* source = zip_source_buffer(archive, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        if (!source) {
            zip_discard(archive);
            return false;
        }
        const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            // A source that zip_file_add rejects stays owned by the caller, so it is freed here
            // before the archive is discarded.
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
        // Compression is set per entry after the entry is added, because the call needs the
        // entry's index.
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
    }
    // Nothing reaches disk until zip_close, which reads every buffer at this point, so a write
    // error shows up only here.
    return zip_close(archive) == 0;
}

}  // namespace

int makeSampleTemplates(const QString& programFolder)
{
    const QString folder = programFolder + QStringLiteral("/sample template");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "lk_buildtool: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    // Row labels where the caption of the column reads oddly for the kind.
    const QMap<QString, QString> drawingLabels{{QStringLiteral("inceptunit"), QStringLiteral("发往单位")},
                                               {QStringLiteral("issueman"), QStringLiteral("发图人")}};
    // Each sample gives its DOCX file, its field list file, the INI section within that file, and
    // its title; rows start empty.
    QList<Sample> samples{
        {"kd_in.docx", "in_W.fmt", QStringLiteral("Infile"), QStringLiteral("收文处理单"), {}},
        {"kd_out.docx", "out_W.fmt", QStringLiteral("outfile"), QStringLiteral("发文处理单"), {}},
        {"kd_draw.docx", "drw_W.fmt", QStringLiteral("drawing"), QStringLiteral("图纸发放通知单"), {}},
    };
    for (Sample& s : samples) {
        const QString listPath = folder + u'/' + QLatin1String(s.fieldList);
        const QStringList entries = fieldListEntries(listPath, s.section);
        if (entries.isEmpty()) {
            std::fprintf(stderr, "lk_buildtool: no field list in %s\n", qPrintable(listPath));
            return 1;
        }
        for (const QString& entry : entries) {
            // From each entry come the bookmark name and a lower-cased key, so the drawingLabels
            // lookup ignores case. Apart from those drawing keys, the row label is the bookmark
            // name itself.
            const QString bookmark = WordBookmarks::bookmarkOf(entry);
            const QString key = WordBookmarks::unbracketed(entry).toLower();
            const bool drawing = s.section == QLatin1String("drawing");
            s.rows.append({drawing && drawingLabels.contains(key) ? drawingLabels.value(key) : bookmark, bookmark});
        }
    }
    // Every package gets the same seven parts except for the title in core.xml and the body in
    // word/document.xml.
    for (const Sample& s : samples) {
        const QList<std::pair<const char*, QByteArray>> parts{
            {"[Content_Types].xml", contentTypes()},
            {"_rels/.rels", packageRels()},
            {"docProps/core.xml", coreProperties(s.title)},
            {"docProps/app.xml", appProperties()},
            {"word/document.xml", document(s)},
            {"word/styles.xml", styles()},
            {"word/_rels/document.xml.rels", documentRels()},
        };
        const QString path = folder + u'/' + QLatin1String(s.file);
        if (!writePackage(path, parts)) {
            std::fprintf(stderr, "lk_buildtool: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
