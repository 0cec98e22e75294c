/*
 * Converts between a DesignTemplate and the template file's INI document, and finds and saves the
 * files in the user's template folder. templateDocument writes the banner, the counts in the main
 * section, one pipe-joined line per caption and value, the select list cut into PrintFields
 * pieces, and the picture section. readTemplate reads those keys back: it checks the kind's
 * section and each count before reading any label. labelLine and readLabelLine, numberText and the
 * colour helpers define the field encoding that both directions share. saveTemplateFiles stages
 * the background and the template through one Files::Commit so that the two are replaced together.
 */
#include "printing/designer/TemplateFile.h"

#include "platform/Files.h"

#include "core/WindowUtils.h"
#include "core/modGeneral.h"
#include "platform/Paths.h"

#include <QFileInfo>

#include <cmath>

namespace modPrint {
namespace {

const QString kBannerIndent(14, u' ');
const char* const kBanner[] = {
    "#########################################",
    "#                                       #",
    "#    Ledgerkeeper Print Designer        #",
    "#    Base on Ledgerkeeper 2.1           #",
    "#    Version 1.0                        #",
    "#                                       #",
    "#########################################",
};

// The most labels of one kind a template may declare; more is a damaged file.
constexpr int kMaxLabels = 2000;

QString truthText(bool v)
{
    // Booleans are stored as True and False; readTruth accepts either word in any case.
    return v ? QStringLiteral("True") : QStringLiteral("False");
}

void readTruth(const QStringList& f, int index, bool* out)
{
    // A missing index or any other word leaves *out unchanged, so the label keeps its earlier
    // value.
    if (index >= f.size())
        return;
    const QString t = f[index].trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        *out = true;
    else if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        *out = false;
}

void readNumber(const QStringList& f, int index, double* out)
{
    if (index >= f.size())
        return;
    bool ok = false;
    const double v = f[index].trimmed().toDouble(&ok);
    // Only a field that parses fully to a finite number replaces *out; text, NaN, infinity and
    // absent fields keep the old value.
    if (ok && std::isfinite(v))
        *out = v;
}

// A count key: a whole number from 0 to the limit.
bool readCount(const IniDocument& doc, const QString& section, const QString& key, int* out, QString* error)
{
    const std::optional<QString> v = doc.value(section, key);
    bool ok = false;
    const int n = v ? v->toInt(&ok) : 0;
    // The key must exist and hold a whole number from 0 to kMaxLabels: "-1", "3.5" and "2001" all
    // fail, with the key and its text in the message, and an absent key fails with its name alone.
    if (!v || !ok || n < 0 || n > kMaxLabels) {
        *error = v ? QStringLiteral("模板文件已损坏：“%1”的值“%2”不是有效的数目，无法打印。").arg(key, *v)
                   : QStringLiteral("模板文件已损坏：缺少“%1”，无法打印。").arg(key);
        return false;
    }
    *out = n;
    return true;
}

}  // namespace

bool printKind(int kind, TemplateKind* out)
{
    switch (kind) {
    case 1:
        *out = {QStringLiteral("Infile"), QStringLiteral("IN-"), QStringLiteral("in_d.fmt")};
        return true;
    case 2:
        *out = {QStringLiteral("Outfile"), QStringLiteral("OUT-"), QStringLiteral("out_d.fmt")};
        return true;
    case 3:
        *out = {QStringLiteral("drawing"), QStringLiteral("DRW-"), QStringLiteral("drw_d.fmt")};
        return true;
    // Any other number returns false and leaves *out untouched.
    default:
        return false;
    }
}

TemplateKind designKind(int option)
{
    switch (option) {
    case 1:
        return {QStringLiteral("outfile"), QStringLiteral("out-"), QStringLiteral("out_d.fmt")};
    case 2:
        return {QStringLiteral("drawing"), QStringLiteral("drw-"), QStringLiteral("drw_d.fmt")};
    // Option 0 and any unknown option give the incoming kind.
    default:
        return {QStringLiteral("Infile"), QStringLiteral("in-"), QStringLiteral("in_d.fmt")};
    }
}

QString labelTableOf(const QString& section)
{
    // The section is lowered first, so "Infile" and "infile" both give "labelofinfile".
    return QStringLiteral("labelof") + section.toLower();
}

QString numberText(double value)
{
    // The value is rounded to float and printed with at most seven significant digits; 16839.9
    // stored as a float prints as "16839.9" rather than its full binary expansion.
    return QString::number(static_cast<float>(value), 'g', 7);
}

QString colourText(const QColor& colour)
{
    // Black is the labels' default colour, which the file format writes as the window-text
    // system colour.
    if (colour.rgb() == QColor(Qt::black).rgb())
        return QString::number(kWindowTextColour);
    // Red goes in the low byte and blue in the high byte: pure red is 255, pure blue 16711680.
    const qint32 v = colour.red() | (colour.green() << 8) | (colour.blue() << 16);
    return QString::number(v);
}

QColor colourFromText(const QString& text, const QColor& fallback)
{
    bool ok = false;
    // Text that is not an integer keeps the fallback. Values below 0 or above 0xFFFFFF read as
    // black, so kWindowTextColour written for black reads back as black.
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return fallback;
    if (v < 0 || v > 0xFFFFFF)
        return Qt::black;  // a system colour: the labels' window-text colour
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

QString labelLine(const TemplateLabel& l, bool valueLine)
{
    // Field order is text, left, top, width, height, face, size, bold, an empty field, italic,
    // underline, strikeout, colour; readLabelLine reads the same indices.
    QStringList f{l.text,
                  numberText(l.twips.left()),
                  numberText(l.twips.top()),
                  numberText(l.twips.width()),
                  numberText(l.twips.height()),
                  l.font.name,
                  numberText(l.font.size),
                  truthText(l.font.bold),
                  QString(),
                  truthText(l.font.italic),
                  truthText(l.font.underline),
                  truthText(l.font.strikeout),
                  colourText(l.font.colour)};
    if (valueLine)
        f << truthText(l.wordWrap);
    return f.join(u'|');
}

void readLabelLine(const QString& line, bool valueLine, TemplateLabel* l)
{
    // Reading starts from the label's current values, so a short or damaged line keeps whatever it
    // lacks.
    const QStringList f = line.split(u'|');
    if (!f.isEmpty())
        l->text = f[0];
    double left = l->twips.left(), top = l->twips.top(), width = l->twips.width(), height = l->twips.height();
    readNumber(f, 1, &left);
    readNumber(f, 2, &top);
    readNumber(f, 3, &width);
    readNumber(f, 4, &height);
    // A negative width or height is clamped to zero.
    l->twips = QRectF(left, top, std::max(0.0, width), std::max(0.0, height));
    // A blank face keeps the current name.
    if (f.size() > 5 && !f[5].trimmed().isEmpty())
        l->font.name = f[5].trimmed();
    double size = l->font.size;
    readNumber(f, 6, &size);
    // Sizes of zero or less and those above 1638 points are ignored; index 8, the empty field, is
    // never read.
    if (size > 0 && size <= 1638)
        l->font.size = size;
    readTruth(f, 7, &l->font.bold);
    readTruth(f, 9, &l->font.italic);
    readTruth(f, 10, &l->font.underline);
    readTruth(f, 11, &l->font.strikeout);
    if (f.size() > 12)
        l->font.colour = colourFromText(f[12], l->font.colour);
    if (valueLine)
        readTruth(f, 13, &l->wordWrap);
}

QString TemplateFolder()
{
    return Paths::findCaseInsensitive(Paths::join(modGeneral::UserFolder, QStringLiteral("template")));
}

QString TemplatePath(const QString& file)
{
    return Paths::findCaseInsensitive(Paths::join(TemplateFolder(), file));
}

QString BackgroundPath(const QString& prefix)
{
    // The prefix is lowered: "IN-" gives the file "in-back".
    return TemplatePath(prefix.toLower() + QStringLiteral("back"));
}

void WritePrintFieldsList(IniDocument& doc, const QString& section, const QString& list, int pieceLength)
{
    const qsizetype length = list.size();
    // k rounds length / pieceLength to the nearest integer, ties to even, then adds one. With
    // 50-character pieces, 120 characters give 2.4 → 3 pieces; 125 give 2.5 → 2 + 1 = 3; 175 give
    // 3.5 → 4 + 1 = 5, the last one empty. An empty list gives one empty piece.
    const int k = int(std::nearbyint(double(length) / pieceLength)) + 1;  // half to even
    for (int i = 1; i <= k; ++i)
        doc.setValue(section, QStringLiteral("PrintFields") + QString::number(i),
                     list.mid(qsizetype(i - 1) * pieceLength, pieceLength));
    // readTemplate reads exactly this many PrintFields keys back and joins them.
    doc.setValue(section, QStringLiteral("FieldsListCount"), QString::number(k));
}

IniDocument templateDocument(const TemplateKind& kind, const DesignTemplate& design, const QDateTime& now)
{
    IniDocument doc;
    for (const char* line : kBanner)
        doc.lines << kBannerIndent + QLatin1String(line);
    // A blank line, the timestamp line and two more blank lines come between the banner and the
    // first section.
    doc.lines << QString()
              << QStringLiteral("Created or modified in ") + now.toString(QStringLiteral("yyyy-M-d H:mm:ss"))
              << QString() << QString();

    doc.setValue(kind.section, QStringLiteral("FieldCount"), QString::number(design.captions.size()));
    doc.setValue(kind.section, QStringLiteral("ValueCount"), QString::number(design.values.size()));
    // ImgCount is written as 0; the picture is described by the IMG section's own keys instead.
    doc.setValue(kind.section, QStringLiteral("ImgCount"), QStringLiteral("0"));
    const QString fieldSection = kind.prefix + QStringLiteral("Field");
    for (int i = 0; i < design.captions.size(); ++i)
        doc.setValue(fieldSection, QString::number(i + 1), labelLine(design.captions[i], false));
    const QString valueSection = kind.prefix + QStringLiteral("Value");
    QStringList selectList;
    for (int i = 0; i < design.values.size(); ++i) {
        // The select list is the value labels' texts, their column names, joined by commas in
        // label order.
        selectList << design.values[i].text;
        doc.setValue(valueSection, QString::number(i + 1), labelLine(design.values[i], true));
    }
    WritePrintFieldsList(doc, kind.section, selectList.join(u','), 50);
    const QString imgSection = kind.prefix + QStringLiteral("IMG");
    const TemplatePicture& p = design.picture;
    doc.setValue(imgSection, QStringLiteral("showpictrue"), p.shown ? QStringLiteral("1") : QStringLiteral("0"));
    // Key 0 holds a leading 0 followed by left, top, width and height; readTemplate skips field 0.
    doc.setValue(imgSection, QStringLiteral("0"),
                 QStringList{QStringLiteral("0"), numberText(p.twips.left()), numberText(p.twips.top()),
                             numberText(p.twips.width()), numberText(p.twips.height())}
                     .join(u'|'));
    // No PicPath is written for the built-in picture, so it reads back as an empty path.
    if (!p.path.isEmpty())
        doc.setValue(imgSection, QStringLiteral("PicPath"), p.path);
    return doc;
}

QString missingTemplateText()
{
    return QStringLiteral("未找到模板文件，确定模板已创建！") + modGeneral::Blanks(5);
}

bool readTemplate(const TemplateKind& kind, DesignTemplate* design, QStringList* columns, QString* error)
{
    const QString path = TemplatePath(kind.file);
    // A missing file and a path that is a folder both give the missing-template message.
    if (!QFileInfo(path).isFile()) {
        *error = missingTemplateText();
        return false;
    }
    bool readable = true;
    const IniDocument doc = IniDocument::load(path, &readable);
    // When no cause can be told, a plain cannot-read message naming the path is used instead.
    if (!readable) {
        // The read's cause (a disk that fails to read it, a missing permission), as every failed
        // read of a settings file is told.
        const QString told = Profile::readFailureText(path, QStringLiteral("未打印"));
        *error = told.isEmpty() ? QStringLiteral("无法读取模板文件“%1”。").arg(path) : told;
        return false;
    }
    // The main section must be present, case ignored, so a template of another kind is refused
    // before any count is read.
    if (!doc.sectionNames().contains(kind.section, Qt::CaseInsensitive)) {
        *error = QStringLiteral("模板文件“%1”不是本类记录的打印模板，无法打印。").arg(kind.file);
        return false;
    }
    int n = 0, m = 0, k = 0;
    // The counts are checked in order, and only the first failure's message is kept.
    if (!readCount(doc, kind.section, QStringLiteral("FieldCount"), &n, error) ||
        !readCount(doc, kind.section, QStringLiteral("ValueCount"), &m, error) ||
        !readCount(doc, kind.section, QStringLiteral("FieldsListCount"), &k, error))
        return false;

    // Labels go into a fresh DesignTemplate and *design is replaced only at the end, so any
    // failure leaves the caller's design untouched.
    DesignTemplate out;
    const auto readLabels = [&](const QString& section, int count, bool values, QList<TemplateLabel>* labels) {
        for (int i = 1; i <= count; ++i) {
            // Keys must run from 1 to count without gaps; the first missing one aborts with its
            // section and number.
            const std::optional<QString> line = doc.value(section, QString::number(i));
            if (!line) {
                *error = QStringLiteral("模板文件已损坏：缺少“%1”中的第 %2 项，无法打印。").arg(section).arg(i);
                return false;
            }
            TemplateLabel l;
            readLabelLine(*line, values, &l);
            // Value texts are trimmed because they name columns; captions keep their spaces.
            if (values)
                l.text = l.text.trimmed();
            labels->append(l);
        }
        return true;
    };
    if (!readLabels(kind.prefix + QStringLiteral("field"), n, false, &out.captions) ||
        !readLabels(kind.prefix + QStringLiteral("value"), m, true, &out.values))
        return false;

    QString list;
    // The pieces are joined with no separator, undoing WritePrintFieldsList's cut; a missing piece
    // adds nothing.
    for (int i = 1; i <= k; ++i)
        list += doc.value(kind.section, QStringLiteral("printfields") + QString::number(i)).value_or(QString());
    QStringList names;
    // Empty entries are dropped and each name trimmed, so "a, b,,c" gives a, b and c.
    for (const QString& name : list.split(u',', Qt::SkipEmptyParts))
        names << name.trimmed();
    if (columns)
        *columns = names;

    const QString imgSection = kind.prefix + QStringLiteral("img");
    TemplatePicture& p = out.picture;
    // Without key 0 the picture keeps its default place, 600,600 with sides of 1215 twips.
    if (const std::optional<QString> place = doc.value(imgSection, QStringLiteral("0"))) {
        const QStringList f = place->split(u'|');
        double left = p.twips.left(), top = p.twips.top(), width = p.twips.width(), height = p.twips.height();
        readNumber(f, 1, &left);
        readNumber(f, 2, &top);
        readNumber(f, 3, &width);
        readNumber(f, 4, &height);
        p.twips = QRectF(left, top, std::max(0.0, width), std::max(0.0, height));
    }
    // Only the exact text "1" shows the picture.
    p.shown = doc.value(imgSection, QStringLiteral("showpictrue")).value_or(QString()) == u"1";
    p.path = doc.value(imgSection, QStringLiteral("picpath")).value_or(QString());
    *design = out;
    return true;
}

}  // namespace modPrint

#include <QBuffer>
#include <QDir>
#include <QImageWriter>

namespace modPrint {

QByteArray jpegBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(90);
    // The image is encoded in memory at quality 90; a failed write returns an empty array, which
    // saveTemplateFiles refuses.
    if (!writer.write(image))
        return {};
    return bytes;
}

bool saveTemplateFiles(const TemplateKind& kind, const IniDocument& doc, const QByteArray& background, QString* error)
{
    // An empty background means encoding failed, so nothing on disk is touched.
    if (background.isEmpty()) {
        *error = QStringLiteral("无法生成模板背景图片。");
        return false;
    }
    const QString folder = TemplateFolder();
    const QString notSaved = QStringLiteral("模板未保存，原模板保持不变");
    // The folder is created when needed before anything is staged; failure reports the platform's
    // reason with the not-saved text.
    if (!Files::makePrivateFolder(folder)) {
        *error = Files::lastFailureText(notSaved);
        return false;
    }
    // The picture and the template are one pair: both are staged in full, then placed together,
    // so that a failure or a kill leaves the old pair or the new one (the next start finishes a
    // placing that a kill interrupted).
    Files::Commit pair(folder);
    // The background is staged first, then the template's bytes, then both are committed; the
    // first failure stops the chain with its reason in *error. A commit stopped part way (pending)
    // yields the message that the next start finishes or undoes the save, with the reason
    // appended; otherwise the text says the old template is kept.
    if (!pair.stageBytes(BackgroundPath(kind.prefix), background, error) ||
        !pair.stageBytes(TemplatePath(kind.file), doc.toBytes(), error) || !pair.commit(error)) {
        *error = pair.pending()
                     ? QStringLiteral("模板与背景图片尚未全部替换，程序下次启动时将完成或撤销这次保存。\r原因：%1")
                           .arg(*error)
                     : Files::lastFailureText(notSaved);
        return false;
    }
    return true;
}

}  // namespace modPrint
