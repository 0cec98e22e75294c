/*
 * Fills bookmarks in DOCX and ODT templates with text, writes the filled copy, and reads bookmark
 * names and paragraph text back out of a document. A fill goes through detectFormat, then
 * readPackage, which loads the whole file into memory and unpacks its entries with libzip under
 * the Limits and the shared UnpackBudget. Next come stripMacrosAndLinks and the pugixml parsing of
 * the parts that may hold bookmarks; each bookmark's content is replaced, the parsed parts are
 * saved back into their Part, and writePackage writes a new zip. fillTemplateBounded runs the same
 * fill in a child process capped by fillBounds, and the result comes back through a QDataStream.
 * File-scope globals let tests replace the bounds and skip the cleaning.
 */
#include "platform/WordProcessor.h"

#include "platform/Files.h"
#include "platform/InstallationSetting.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/WordStrip.h"
#include "platform/WordXml.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace WordProcessor {
namespace {

using namespace WordProcessor::Xml;

const QString kTooLarge = QStringLiteral("模板文件解压后过大或结构异常，为安全起见拒绝处理。");
const QString kDuplicateEntry =
    QStringLiteral("模板文件中有两个同名的部件“%1”，无法确定哪一个有效，为安全起见拒绝处理。");

// The %1 of kFillTooLong is filled with the time limit in seconds; the %1 of kFillTooBig and
// kFillFailed is filled with the memory limit in MB.
const QString kFillTooLong =
    QStringLiteral("填写模板用时超过了 %1 秒的上限，已中止打印。模板文件可能有异常，请在文字处理程序中重新保存后再试。");
const QString kFillTooBig =
    QStringLiteral("填写模板所需的内存超过了 %1 MB 的上限，已中止打印。模板文件可能有异常，请在文字处理程序中重新保存后再试。");
const QString kFillFailed =
    QStringLiteral("填写模板时处理意外中止（可能超过了 %1 MB 的内存上限），已中止打印。请检查模板文件是否完好。");
const QString kFillStopped = QStringLiteral("程序正在退出，打印已中止。");

// Deleter for ZipHandle: zip_discard drops the archive without writing anything back, which suits
// handles opened read-only; a null handle is skipped.
struct ZipCloser {
    void operator()(zip_t* z) const
    {
        if (z)
            zip_discard(z);
    }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

// Returns a null handle when libzip cannot open the file; the libzip error code is dropped, so
// callers know only that the open failed.
ZipHandle openZip(const QString& path)
{
    int error = 0;
    return ZipHandle(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error));
}

// Reads at most limit bytes of one entry; false when it holds more or cannot be read.
bool readEntry(zip_t* z, zip_uint64_t index, qint64 limit, QByteArray* out)
{
    // Each chunk is checked against limit before it is appended, so out never grows past limit.
    // The chunk also has to be taken from the shared UnpackBudget, so one entry can fail even when
    // it is under its own limit. Example: limit 200 and an entry that unpacks to 300 bytes; the
    // first read returns 300, 0 + 300 > 200, and the call returns false. out is cleared first, so
    // on failure it holds only a partial prefix.
    zip_file_t* f = zip_fopen_index(z, index, 0);
    if (!f)
        return false;
    out->clear();
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(f, buffer, sizeof buffer);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (out->size() + n > limit || !UnpackBudget::take(n)) {
            ok = false;
            break;
        }
        out->append(buffer, static_cast<qsizetype>(n));
    }
    zip_fclose(f);
    return ok;
}

// Only the leading bytes are checked (the zip local file header signature); whether the whole
// archive opens is left to libzip.
bool isZip(const QByteArray& head)
{
    return head.startsWith("PK\x03\x04");
}

// Compares against the fixed eight-byte signature of a compound file; fewer than eight bytes never
// match.
bool isCompoundFile(const QByteArray& head)
{
    return head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"));
}

// Entry names of a package are compared in one form: case folded, backslashes as "/", no leading
// "/" or "./". Zip tools and the office suite take these spellings for one entry, so neither the

// Characters that XML 1.0 cannot carry are dropped; every line ending counts as one break.
QStringList valueLines(const QString& value)
{
    // Worked example: "a\r\nb\rc\n" drops nothing, becomes "a\nb\nc\n" and splits into "a", "b",
    // "c", "". An empty value yields one empty line, never an empty list, so callers always write
    // at least one text item.
    QString clean;
    clean.reserve(value.size());
    for (const QChar c : value) {
        const ushort u = c.unicode();
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r')
            continue;
        if (u == 0xFFFE || u == 0xFFFF)
            continue;
        clean.append(c);
    }
    // "\r\n" has to be replaced before the lone "\r"; otherwise it would turn into two breaks and
    // leave an empty line between them.
    clean.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    clean.replace(u'\r', u'\n');
    return clean.split(u'\n');
}

// ---- DOCX ----

bool docxRemovable(pugi::xml_node n)
{
    // Only whole runs, paragraphs and tables count as removable between a bookmark's start and
    // end; the bookmark markers themselves and other elements stay.
    return nameIs(n, "w:r") || nameIs(n, "w:p") || nameIs(n, "w:tbl");
}

// These are parents that hold paragraphs rather than runs; a bookmarkStart directly under one of
// them sits between paragraphs rather than inside one.
bool docxBlockContainer(pugi::xml_node n)
{
    for (const char* name : {"w:body", "w:tc", "w:tbl", "w:tr", "w:hdr", "w:ftr", "w:document"})
        if (nameIs(n, name))
            return true;
    return false;
}

// The formatting for the new run is searched in a fixed order: first the first removed run (or run
// nested in a removed node) that has w:rPr, then the nearest run before the start marker, then the
// nearest run after it. A neighbouring run without w:rPr returns a null node, and the value is
// then written unformatted. This has to run before the removed nodes are deleted.
pugi::xml_node firstRunProperties(const std::vector<pugi::xml_node>& removed, pugi::xml_node start)
{
    for (pugi::xml_node n : removed) {
        if (nameIs(n, "w:r") && n.child("w:rPr"))
            return n.child("w:rPr");
        if (pugi::xml_node r = n.find_node([](pugi::xml_node c) { return nameIs(c, "w:r"); }))
            if (r.child("w:rPr"))
                return r.child("w:rPr");
    }
    for (pugi::xml_node n = start.previous_sibling(); n; n = n.previous_sibling())
        if (nameIs(n, "w:r"))
            return n.child("w:rPr");
    for (pugi::xml_node n = start.next_sibling(); n; n = n.next_sibling())
        if (nameIs(n, "w:r"))
            return n.child("w:rPr");
    return {};
}

void fillDocxBookmark(pugi::xml_node root, pugi::xml_node start, const QString& value)
{
    // The end marker is matched by w:id, not by name; a missing end gives a null end node to
    // nodesBetween.
    const pugi::char_t* id = start.attribute("w:id").value();
    pugi::xml_node end = root.find_node([id](pugi::xml_node n) {
        return nameIs(n, "w:bookmarkEnd") && std::strcmp(n.attribute("w:id").value(), id) == 0;
    });
    std::vector<pugi::xml_node> removed = nodesBetween(start, end, docxRemovable);

    pugi::xml_node run;
    if (docxBlockContainer(start.parent())) {
        // The bookmark stands between paragraphs: the value goes to the start of the next one,
        // which loses its runs but stays.
        pugi::xml_node p = start;
        // Walks forward with nextInto until it reaches a w:p. When no paragraph follows, the
        // function returns before any node is inserted or removed.
        while ((p = nextInto(p)) && !nameIs(p, "w:p")) {
        }
        if (!p)
            return;
        // The target paragraph p is replaced in the removal list by its runs, so its text goes but
        // the paragraph and its w:pPr stay to hold the new run.
        std::vector<pugi::xml_node> kept;
        for (pugi::xml_node n : removed) {
            if (n != p) {
                kept.push_back(n);
                continue;
            }
            for (pugi::xml_node r : p.children("w:r"))
                kept.push_back(r);
        }
        removed.swap(kept);
        // The new run goes right after w:pPr when there is one, because w:pPr must be the first
        // child of a paragraph; otherwise it becomes the first child.
        run = p.child("w:pPr") ? p.insert_child_after("w:r", p.child("w:pPr")) : p.prepend_child("w:r");
    } else {
        // Inside a paragraph the new run is placed right after the bookmarkStart, so it ends up
        // between the start and end markers.
        run = start.parent().insert_child_after("w:r", start);
    }
    if (pugi::xml_node rPr = firstRunProperties(removed, start))
        run.append_copy(rPr);
    // Each line becomes its own w:t, with a w:br before every line but the first. "a\nb" gives
    // t("a"), br, t("b"). xml:space="preserve" keeps leading and trailing spaces.
    const QStringList lines = valueLines(value);
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            run.append_child("w:br");
        pugi::xml_node t = run.append_child("w:t");
        t.append_attribute("xml:space") = "preserve";
        t.append_child(pugi::node_pcdata).set_value(lines[i].toUtf8().constData());
    }
    // The old content is removed last, after the new run is built and its formatting copied from
    // these nodes.
    for (pugi::xml_node n : removed)
        n.parent().remove_child(n);
}

bool isDocxFillPart(const QString& name)
{
    // Compared through partKey, so case and slash spelling of the entry name do not matter. Any
    // entry named word/header*.xml or word/footer*.xml is filled along with the body.
    const QString n = partKey(name);
    return n == QLatin1String("word/document.xml") ||
           (n.startsWith(QLatin1String("word/header")) && n.endsWith(QLatin1String(".xml"))) ||
           (n.startsWith(QLatin1String("word/footer")) && n.endsWith(QLatin1String(".xml")));
}

// Returns the first bookmarkStart in document order whose w:name equals name byte for byte.
pugi::xml_node findDocxBookmark(pugi::xml_node root, const QByteArray& name)
{
    return root.find_node([&name](pugi::xml_node n) {
        return nameIs(n, "w:bookmarkStart") && name == n.attribute("w:name").value();
    });
}

// ---- ODT ----

bool odtRemovable(pugi::xml_node n)
{
    // Text and CDATA nodes count as removable here, unlike DOCX, because ODF keeps text directly
    // inside paragraphs and spans.
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
        return true;
    for (const char* name : {"text:span", "text:s", "text:tab", "text:line-break", "text:a", "text:p", "text:h",
                             "table:table", "text:list"})
        if (nameIs(n, name))
            return true;
    return false;
}

void fillOdtBookmark(pugi::xml_node root, pugi::xml_node start, const QString& value)
{
    std::vector<pugi::xml_node> removed;
    // A point bookmark (text:bookmark) has no end, so nothing is removed and the value is only
    // inserted after it. A range is closed by the first text:bookmark-end with the same name.
    if (nameIs(start, "text:bookmark-start")) {
        const pugi::char_t* name = start.attribute("text:name").value();
        pugi::xml_node end = root.find_node([name](pugi::xml_node n) {
            return nameIs(n, "text:bookmark-end") && std::strcmp(n.attribute("text:name").value(), name) == 0;
        });
        removed = nodesBetween(start, end, odtRemovable);
    }
    // Lines go in as siblings after the start marker in its own parent, each after the previously
    // inserted node, so they keep their order. A text:line-break goes between lines; an empty line
    // adds no text node. Example: "a\n\nb" gives "a", break, break, "b", while an empty value
    // inserts nothing.
    pugi::xml_node last = start;
    const QStringList lines = valueLines(value);
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            last = start.parent().insert_child_after("text:line-break", last);
        if (!lines[i].isEmpty()) {
            last = start.parent().insert_child_after(pugi::node_pcdata, last);
            last.set_value(lines[i].toUtf8().constData());
        }
    }
    for (pugi::xml_node n : removed)
        n.parent().remove_child(n);
}

bool isOdtFillPart(const QString& name)
{
    // Only the body (content.xml) and styles.xml, where ODF keeps header and footer content, are
    // searched for bookmarks.
    const QString n = partKey(name);
    return n == QLatin1String("content.xml") || n == QLatin1String("styles.xml");
}

pugi::xml_node findOdtBookmark(pugi::xml_node root, const QByteArray& name)
{
    return root.find_node([&name](pugi::xml_node n) {
        // Both point and range bookmarks match, the first one in document order with that
        // text:name.
        return (nameIs(n, "text:bookmark") || nameIs(n, "text:bookmark-start")) && name == n.attribute("text:name").value();
    });
}


}  // namespace

Limits defaultLimits()
{
    // Default-constructed, so the limit values come from the member defaults of Limits.
    return Limits{};
}

QStringList templateNamePatterns()
{
    // Glob patterns for template file names. The .doc and .dot patterns cover files that
    // detectFormat classes as Doc, which fillInto does not fill.
    return {QStringLiteral("*.docx"), QStringLiteral("*.docm"), QStringLiteral("*.dotx"), QStringLiteral("*.dotm"),
            QStringLiteral("*.odt"),  QStringLiteral("*.ott"),  QStringLiteral("*.doc"),  QStringLiteral("*.dot")};
}

Format detectFormat(const QString& path)
{
    // A template whose first bytes cannot be read is of no format it could be filled as.
    QByteArray head;
    if (!Files::readHead(path, 8, &head))
        return Format::Unknown;
    // A compound file is classed as Doc from its signature alone; it is never opened.
    if (isCompoundFile(head))
        return Format::Doc;
    if (!isZip(head))
        return Format::Unknown;
    ZipHandle z = openZip(path);
    if (!z)
        return Format::Unknown;
    // A package that is both an ODT and a DOCX is told as either here; the cleaning refuses it.
    const zip_int64_t mime = zip_name_locate(z.get(), "mimetype", 0);
    QByteArray type;
    if (mime >= 0 && readEntry(z.get(), static_cast<zip_uint64_t>(mime), 200, &type) && isOdtTextType(type))
        return Format::Odt;
    if (zip_name_locate(z.get(), "[Content_Types].xml", 0) >= 0 && zip_name_locate(z.get(), "word/document.xml", 0) >= 0)
        return Format::Docx;
    return Format::Unknown;
}

namespace {

// Reads every entry of an open archive within limits (see readPackage).
bool readZip(zip_t* archive, QList<Part>* parts, QString* error, const Limits& limits)
{
    parts->clear();
    // The handle takes ownership of archive, so it is discarded on every return, including a null
    // archive from a failed open.
    ZipHandle z(archive);
    if (!z) {
        *error = kUnreadable;
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    // A negative count means libzip could not read the directory and is reported as unreadable;
    // too many entries are reported as too large.
    if (count < 0 || count > limits.maxEntries) {
        *error = count < 0 ? kUnreadable : kTooLarge;
        return false;
    }
    qint64 total = 0;
    // Two entries of one name would be read one way here and another way by the writer or the
    // office suite, so a macro part could hide behind its twin: such a package is refused.
    QSet<QString> names;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            *error = kUnreadable;
            return false;
        }
        // The sizes the archive declares are checked first; the reading checks them again, since
        // a crafted archive may declare less than it unpacks to.
        const qint64 size = (st.valid & ZIP_STAT_SIZE) ? static_cast<qint64>(st.size) : 0;
        const qint64 packed = (st.valid & ZIP_STAT_COMP_SIZE) ? static_cast<qint64>(st.comp_size) : 0;
        // A declared size of over 1 MiB is refused when it exceeds maxRatio times the packed size.
        // Example with a maxRatio of 100: 2 MiB packed into 10 KiB is a ratio of about 205 and is
        // refused. max(packed, 1) stops a packed size of 0 from letting every ratio pass.
        if (size > limits.maxEntryBytes || total + size > limits.maxTotalBytes ||
            (size > 1024 * 1024 && size > limits.maxRatio * std::max<qint64>(packed, 1))) {
            *error = kTooLarge;
            return false;
        }
        Part part;
        part.name = QString::fromUtf8(st.name);
        const QString key = partKey(part.name);
        // The duplicate check runs before the entry is read, so a repeated name costs no
        // unpacking.
        if (names.contains(key)) {
            *error = kDuplicateEntry.arg(part.name);
            return false;
        }
        names.insert(key);
        // The read limit is the smaller of the per-entry limit and what is left of the total.
        // Example: maxTotalBytes of 100 MB with 95 MB already read caps this entry at 5 MB
        // whatever it declares.
        if (!readEntry(z.get(), static_cast<zip_uint64_t>(i), std::min(limits.maxEntryBytes, limits.maxTotalBytes - total),
                       &part.data)) {
            *error = UnpackBudget::spent() ? kOverBudget : kTooLarge;
            return false;
        }
        // The same ratio rule as above, now applied to the bytes actually unpacked, in case the
        // declared size was too small.
        if (part.data.size() > 1024 * 1024 && part.data.size() > limits.maxRatio * std::max<qint64>(packed, 1)) {
            *error = kTooLarge;
            return false;
        }
        total += part.data.size();
        parts->append(std::move(part));
    }
    return true;
}

// Writes the entries into an archive opened for writing, and closes it; false when that fails.
bool writeZip(zip_t* z, const QList<Part>& parts)
{
    // Ownership of z passes here: it is closed on success and discarded on every failure, so
    // callers must not touch it afterwards.
    if (!z)
        return false;
    // The mimetype entry of an OpenDocument package comes first and uncompressed.
    QList<const Part*> order;
    // The mimetype entry is moved to the front and, further down, stored uncompressed. The other
    // entries keep their order and are deflated.
    for (const Part& p : parts)
        if (p.name == QLatin1String("mimetype"))
            order.append(&p);
    for (const Part& p : parts)
        if (p.name != QLatin1String("mimetype"))
            order.append(&p);
    for (const Part* p : order) {
        // zip_source_buffer with freep 0 does not copy the data, so each part's bytes must stay
        // alive until zip_close below. They do, because parts is held by the caller for the whole
        // call.
        zip_source_t* source = zip_source_buffer(z, p->data.constData(), static_cast<zip_uint64_t>(p->data.size()), 0);
        const QByteArray name = p->name.toUtf8();
        const zip_int64_t index = source ? zip_file_add(z, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            // zip_file_add did not take the source, so it is freed here before the archive is
            // dropped.
            if (source)
                zip_source_free(source);
            zip_discard(z);
            return false;
        }
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index),
                                 p->name == QLatin1String("mimetype") ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(z) != 0) {
        zip_discard(z);
        return false;
    }
    return true;
}

}  // namespace

bool readPackage(const QString& path, QList<Part>* parts, QString* error, const Limits& limits)
{
    // The file comes whole through the file layer, so a disk that fails to read it is told as
    // what it is, never as a damaged or an oversized template; its entries are read from memory.
    QByteArray data;
    // On a read failure the error text comes from Files::readWhole, and parts is cleared so
    // callers never see parts from an earlier call.
    if (!Files::readWhole(path, &data, error)) {
        parts->clear();
        return false;
    }
    return Xml::readPackageData(data, parts, error, limits);
}

bool writePackage(const QString& path, const QList<Part>& parts, QString* error)
{
    int code = 0;
    // ZIP_TRUNCATE replaces an existing file. When zip_open fails it returns null, writeZip
    // returns false, and the message names only the file, not the libzip code.
    if (writeZip(zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code), parts))
        return true;
    *error = QStringLiteral("无法写入文件“%1”。").arg(QFileInfo(path).fileName());
    return false;
}

namespace Xml {

bool readPackageData(const QByteArray& data, QList<Part>* parts, QString* error, const Limits& limits)
{
    zip_error_t code;
    zip_error_init(&code);
    // The buffer source does not copy data, so data must outlive the archive; readZip reads every
    // entry and discards the archive before returning.
    zip_source_t* source = zip_source_buffer_create(data.constData(), static_cast<zip_uint64_t>(data.size()), 0, &code);
    zip_t* z = source ? zip_open_from_source(source, ZIP_RDONLY, &code) : nullptr;
    // When the open succeeds the archive owns the source; only a failed open leaves it to be freed
    // here.
    if (source && !z)
        zip_source_free(source);
    zip_error_fini(&code);
    return readZip(z, parts, error, limits);
}

bool writePackageData(const QList<Part>& parts, QByteArray* data)
{
    zip_error_t code;
    zip_error_init(&code);
    zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &code);
    zip_error_fini(&code);
    if (!source)
        return false;
    // The archive is written into the source, which outlives it to be read back.
    zip_source_keep(source);
    zip_error_init(&code);
    zip_t* z = zip_open_from_source(source, ZIP_TRUNCATE, &code);
    zip_error_fini(&code);
    bool ok = z && writeZip(z, parts);
    // The open failed, so the reference the archive would have dropped is dropped here; the source
    // is then freed at the end.
    if (!z)
        zip_source_free(source);
    if (ok && zip_source_open(source) == 0) {
        // The written size is found by seeking to the end, and the whole buffer is read in one
        // call; any short read makes the result false.
        zip_source_seek(source, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(source);
        zip_source_seek(source, 0, SEEK_SET);
        data->resize(size > 0 ? static_cast<qsizetype>(size) : 0);
        ok = size >= 0 && zip_source_read(source, data->data(), static_cast<zip_uint64_t>(data->size())) == size;
        zip_source_close(source);
    } else {
        ok = false;
    }
    zip_source_free(source);
    return ok;
}

bool isPackage(const QByteArray& data)
{
    return isZip(data);
}

bool isCompoundDocument(const QByteArray& data)
{
    return isCompoundFile(data);
}

}  // namespace Xml

namespace {
// Test switch: when set, stripMacrosAndLinks returns success without looking at the parts.
bool g_cleaningSkipped = false;
}  // namespace

void setCleaningSkippedForTests(bool skipped)
{
    g_cleaningSkipped = skipped;
}

bool stripMacrosAndLinks(Format format, QList<Part>* parts, QStringList* removed, QString* error)
{
    removed->clear();
    // The removed list is already cleared, so a skipped cleaning reports nothing removed.
    if (g_cleaningSkipped)
        return true;
    // A package that is both an ODT and a DOCX is refused before either cleaning runs;
    // detectFormat could have classed it as either.
    if (holdsBothFormats(*parts)) {
        *error = kBothFormats;
        return false;
    }
    // Parts given without their file are held to the largest budget a template may have.
    std::optional<UnpackBudget> budget;
    // The temporary budget lives until the function returns and covers both the strip call and the
    // spent() check.
    if (!UnpackBudget::active())
        budget.emplace(defaultLimits().maxTotalBytes);
    bool ok = true;
    // Formats other than Docx and Odt are passed through with ok left true and nothing removed.
    if (format == Format::Docx)
        ok = Strip::stripDocx(parts, removed, error, 0);
    else if (format == Format::Odt)
        ok = Strip::stripOdt(parts, removed, error, 0);
    // A step that ran out of budget may have taken the part for something harmless (or an
    // embedded document for one to drop); the template is refused whatever it went on to do.
    if (UnpackBudget::spent()) {
        *error = kOverBudget;
        return false;
    }
    return ok;
}

namespace {

// The fill itself, wherever it runs.
FillResult fillInto(const QString& templatePath, const QString& target, const QList<Field>& fields)
{
    FillResult result;
    const Format format = detectFormat(templatePath);
    if (format != Format::Docx && format != Format::Odt) {
        result.error = QStringLiteral("模板文件不是可识别的 DOCX 或 ODT 文档。");
        return result;
    }
    const Limits limits = defaultLimits();
    // The budget is scaled from the template's file size, and this RAII object stays active for
    // the reading and the cleaning below.
    UnpackBudget budget(UnpackBudget::forTemplate(QFileInfo(templatePath).size(), limits));
    QList<Part> parts;
    if (!readPackage(templatePath, &parts, &result.error, limits))
        return result;
    if (!stripMacrosAndLinks(format, &parts, &result.strippedParts, &result.error))
        return result;

    const bool docx = format == Format::Docx;
    // Each parsed part keeps a pointer into parts, so parts must not gain or lose elements while
    // loaded is in use, or the pointers would dangle.
    struct Loaded {
        Part* part;
        std::unique_ptr<XmlPart> xml;
    };
    std::vector<Loaded> loaded;
    for (Part& p : parts) {
        // Parts that cannot hold bookmarks are never parsed and are written back byte for byte.
        if (docx ? !isDocxFillPart(p.name) : !isOdtFillPart(p.name))
            continue;
        auto xml = std::make_unique<XmlPart>();
        // One part that fails to parse stops the whole fill with the parser's message.
        if (!xml->load(p.data)) {
            result.error = xml->loadError();
            return result;
        }
        loaded.push_back({&p, std::move(xml)});
    }
    // Reached when no entry has a fill-part name, which the DOCX check in detectFormat does not
    // exclude for headers and footers alone.
    if (loaded.empty()) {
        result.error = kUnreadable;
        return result;
    }
    for (const Field& field : fields) {
        const QByteArray name = field.bookmark.toUtf8();
        bool found = false;
        // Each field fills only the first bookmark of its name, in the first loaded part (in
        // archive order) that has one. A name found in no part is reported in missing, and the
        // fill still succeeds.
        for (Loaded& l : loaded) {
            pugi::xml_node root = l.xml->doc;
            pugi::xml_node start = docx ? findDocxBookmark(root, name) : findOdtBookmark(root, name);
            if (!start)
                continue;
            if (docx)
                fillDocxBookmark(root, start, field.value);
            else
                fillOdtBookmark(root, start, field.value);
            found = true;
            break;
        }
        if (!found)
            result.missing.append(field.bookmark);
    }
    // Every loaded part is serialised again, changed or not.
    for (Loaded& l : loaded)
        l.part->data = l.xml->save();
    if (!writePackage(target, parts, &result.error))
        return result;
    result.ok = true;
    return result;
}

// Set by tests to replace the bounds read from the installation settings.
std::optional<FillBounds> g_testBounds;

// A whole number above 0 from the installation settings, else fallback.
qint64 boundSetting(const char* key, qint64 fallback)
{
    bool ok = false;
    const qint64 value = Paths::installationSetting(QLatin1String(key)).trimmed().toLongLong(&ok);
    // Leading and trailing spaces are trimmed before parsing. "0", a negative number, text or a
    // missing setting all give fallback.
    return ok && value > 0 ? value : fallback;
}

}  // namespace

FillBounds fillBounds()
{
    if (g_testBounds)
        return *g_testBounds;
    const FillBounds defaults;
    FillBounds bounds;
    // Example: a FillTimeLimit of "30" gives 30 * 1000 = 30000 ms. The setting is capped at 24 *
    // 3600 seconds, so the millisecond value (86,400,000 at most) fits in an int.
    bounds.timeoutMs = static_cast<int>(std::min<qint64>(boundSetting("FillTimeLimit", defaults.timeoutMs / 1000), 24 * 3600) * 1000);
    // The setting is in MB and shifted left by 20 into bytes; "512" gives 536870912. The cap of
    // 2^30 MB keeps the shift within qint64.
    bounds.memoryBytes = std::min<qint64>(boundSetting("FillMemoryLimit", defaults.memoryBytes >> 20), 1LL << 30) << 20;
    return bounds;
}

void setFillBoundsForTests(const FillBounds& bounds)
{
    g_testBounds = bounds;
}

void resetFillBoundsForTests()
{
    g_testBounds.reset();
}

FillResult fillTemplate(const QString& templatePath, const QString& target, const QList<Field>& fields)
{
    // Runs in this process with no time or memory cap.
    return fillInto(templatePath, target, fields);
}

FillResult fillTemplateBounded(const QString& templatePath, const QString& target, const QList<Field>& fields)
{
    const FillBounds bounds = fillBounds();
    QByteArray answer;
    const Process::ChildOutcome outcome = Process::runInChild(
        [&] {
            // Runs in the child. Only the result fields are passed back, as bytes in a fixed order
            // that the parent reads below.
            const FillResult result = fillInto(templatePath, target, fields);
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << result.ok << result.error << result.missing << result.strippedParts;
            return bytes;
        },
        bounds.timeoutMs, bounds.memoryBytes, &answer);
    FillResult result;
    // A child stopped after it wrote the copy, but before it said so, leaves no copy either.
    if (outcome != Process::ChildOutcome::Finished)
        QFile::remove(target);
    switch (outcome) {
    case Process::ChildOutcome::Finished:
        break;
    case Process::ChildOutcome::TimedOut:
        // The time is shown in seconds as a decimal, for example 30000 / 1000.0 = 30.
        result.error = kFillTooLong.arg(bounds.timeoutMs / 1000.0);
        return result;
    case Process::ChildOutcome::OutOfMemory:
        result.error = kFillTooBig.arg(bounds.memoryBytes >> 20);
        return result;
    case Process::ChildOutcome::Failed:
        result.error = kFillFailed.arg(bounds.memoryBytes >> 20);
        return result;
    case Process::ChildOutcome::Stopped:
        result.error = kFillStopped;
        return result;
    }
    QDataStream in(answer);
    in >> result.ok >> result.error >> result.missing >> result.strippedParts;
    if (in.status() != QDataStream::Ok) {
        result = FillResult{};
        result.error = kFillFailed.arg(bounds.memoryBytes >> 20);
    }
    return result;
}

namespace {

// The main text part of a DOCX or ODT document, parsed; false when unreadable.
bool loadBody(const QString& path, XmlPart* xml, bool* docx)
{
    // Only the body part is parsed, so bookmarks and paragraphs in DOCX headers and footers, or in
    // ODT styles.xml, are not seen by the callers.
    const Format format = detectFormat(path);
    if (format != Format::Docx && format != Format::Odt)
        return false;
    *docx = format == Format::Docx;
    QList<Part> parts;
    QString error;
    if (!readPackage(path, &parts, &error))
        return false;
    Part* body = findPart(parts, *docx ? QStringLiteral("word/document.xml") : QStringLiteral("content.xml"));
    return body && xml->load(body->data);
}

// Text is gathered depth-first. In DOCX only character data inside w:t counts, while field
// instructions, deleted text and property elements are skipped. Every other element, a nested
// paragraph included, is descended into, so its text appears in the outer paragraph too.
QString runText(pugi::xml_node node, bool docx)
{
    QString text;
    for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
            if (!docx || nameIs(n.parent(), "w:t"))
                text += QString::fromUtf8(n.value());
        } else if (nameIs(n, "w:br") || nameIs(n, "w:cr") || nameIs(n, "text:line-break")) {
            text += u'\n';
        } else if (nameIs(n, "w:tab") || nameIs(n, "text:tab")) {
            text += u'\t';
        } else if (nameIs(n, "text:s")) {
            // text:s gives text:c spaces, at least one: c="3" gives three spaces, while a missing
            // or "0" value gives one.
            text += QString(std::max(1, n.attribute("text:c").as_int(1)), u' ');
        } else if (!nameIs(n, "w:instrText") && !nameIs(n, "w:delText") && !nameIs(n, "w:pPr") && !nameIs(n, "w:rPr")) {
            text += runText(n, docx);
        }
    }
    return text;
}

}  // namespace

QStringList bookmarkNames(const QString& path)
{
    XmlPart xml;
    bool docx = false;
    QStringList names;
    if (!loadBody(path, &xml, &docx))
        return names;
    // Names are returned in document order with no deduplication.
    for (pugi::xpath_node n : xml.doc.select_nodes(docx ? "//w:bookmarkStart" : "//text:bookmark | //text:bookmark-start"))
        names.append(QString::fromUtf8(n.node().attribute(docx ? "w:name" : "text:name").value()));
    return names;
}

QStringList paragraphTexts(const QString& path)
{
    XmlPart xml;
    bool docx = false;
    QStringList texts;
    if (!loadBody(path, &xml, &docx))
        return texts;
    // Each paragraph found anywhere in the body, table cells included, becomes one entry, and
    // empty paragraphs give empty strings.
    for (pugi::xpath_node n : xml.doc.select_nodes(docx ? "//w:p" : "//text:p | //text:h"))
        texts.append(runText(n.node(), docx));
    return texts;
}

bool writeDocx(const QString& path, const QList<Paragraph>& paragraphs, QString* error)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    QList<Part> parts;
    // Only the minimal package is written: content types, the root relationship and the main
    // document, with no styles or settings parts.
    parts.append({QStringLiteral("[Content_Types].xml"),
                  head + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                         "<Override PartName=\"/word/document.xml\" ContentType=\"" + QByteArray(kDocxMain) + "\"/>"
                         "</Types>"});
    parts.append({QStringLiteral("_rels/.rels"),
                  head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                         "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>"});
    pugi::xml_document doc;
    pugi::xml_node document = doc.append_child("w:document");
    document.append_attribute("xmlns:w") = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    pugi::xml_node body = document.append_child("w:body");
    for (const Paragraph& para : paragraphs) {
        pugi::xml_node p = body.append_child("w:p");
        // An empty text gives an empty paragraph with no run, so the paragraph count always
        // matches the input.
        if (para.text.isEmpty())
            continue;
        pugi::xml_node r = p.append_child("w:r");
        pugi::xml_node rPr = r.append_child("w:rPr");
        if (para.bold)
            rPr.append_child("w:b");
        // Word sizes are in half points, so the point size is doubled and rounded: 10.5 pt gives
        // 21, 12 pt gives 24. w:szCs sets the same size for complex-script text.
        const QByteArray halfPoints = QByteArray::number(qRound(para.points * 2));
        rPr.append_child("w:sz").append_attribute("w:val") = halfPoints.constData();
        rPr.append_child("w:szCs").append_attribute("w:val") = halfPoints.constData();
        const QStringList lines = valueLines(para.text);
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                r.append_child("w:br");
            pugi::xml_node t = r.append_child("w:t");
            t.append_attribute("xml:space") = "preserve";
            t.append_child(pugi::node_pcdata).set_value(lines[i].toUtf8().constData());
        }
    }
    XmlPart xml;
    // The built document is copied into an XmlPart so its save() produces the part bytes, which
    // head is placed in front of.
    xml.doc.reset(doc);
    parts.append({QStringLiteral("word/document.xml"), head + xml.save()});
    return writePackage(path, parts, error);
}

}  // namespace WordProcessor
