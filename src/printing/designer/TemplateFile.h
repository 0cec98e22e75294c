#pragma once
// The designed print template file (in_d.fmt, out_d.fmt, drw_d.fmt in the user's template
// folder): a fixed banner head, then INI sections, GBK with CR LF line ends. The main section
// holds the counts and the select list; the caption and value sections one line per label,
// fields joined by "|"; the picture section the picture's visibility, place and file.
// Positions and sizes are twips of the A4 paper (567 to the centimetre).
#include "platform/Profile.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace modPrint {

// The names of one kind's template.
struct TemplateKind {
    QString section;  // main section, also the label table's suffix
    QString prefix;   // object sections' prefix
    QString file;     // file name in the template folder
};
// As the print entry names them: 1 incoming, 2 outgoing, 3 drawings; none for another number.
bool printKind(int kind, TemplateKind* out);
// As the field chooser names them: option 0, 1, 2.
TemplateKind designKind(int option);
// "labelofinfile" … for a main section name (any case).
QString labelTableOf(const QString& section);

inline constexpr double kPaperWidthTwips = 11907.0;
inline constexpr double kPaperHeightTwips = static_cast<float>(29.7 * 567);  // 16839.9 as stored
inline constexpr double kTwipsPerCm = 567.0;

struct TemplateFont {
    QString name = QStringLiteral("宋体");
    double size = 9.75;  // points, fraction kept
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    QColor colour = Qt::black;
};

struct TemplateLabel {
    QString text;   // caption labels: the text; value labels: the column name (stored form)
    QRectF twips;
    TemplateFont font;
    bool wordWrap = false;  // value labels only
};

struct TemplatePicture {
    bool shown = false;
    QRectF twips{600, 600, 1215, 1215};
    QString path;  // empty: the built-in picture
};

struct DesignTemplate {
    QList<TemplateLabel> captions;  // labels 1..n
    QList<TemplateLabel> values;    // labels 1..m
    TemplatePicture picture;
};

// Numbers as stored: at most seven significant digits, "." as separator.
QString numberText(double value);
// Colours as stored: 0x00BBGGRR as signed decimal; system colours (negative) read as black.
// Black, the labels' default, is written as the window-text system colour.
inline constexpr qint32 kWindowTextColour = -2147483640;
QString colourText(const QColor& colour);
QColor colourFromText(const QString& text, const QColor& fallback);

// A caption line (13 fields) or a value line (14 fields, word wrap last); field 9 is empty.
QString labelLine(const TemplateLabel& label, bool valueLine);
// Reads a line over *label: a field that is missing or does not convert keeps its value.
void readLabelLine(const QString& line, bool valueLine, TemplateLabel* label);

// The template folder of the current user (its existing spelling when there is one).
QString TemplateFolder();
// A file of the template folder, found without regard to case.
QString TemplatePath(const QString& file);
// The background picture beside the template: prefix + "back", no extension.
QString BackgroundPath(const QString& prefix);

// Writes list as the keys PrintFields1..k of section and FieldsListCount = k, k being the
// list's length divided by pieceLength (half to even) plus one.
void WritePrintFieldsList(IniDocument& doc, const QString& section, const QString& list, int pieceLength);

// The whole template file for a design, as it is saved.
IniDocument templateDocument(const TemplateKind& kind, const DesignTemplate& design, const QDateTime& now);

// Reads a template for printing. False with a message for the user when the file is missing,
// belongs to another kind, or misses keys or counts. Value labels' texts are the stored column
// names. *columns gets the select list's entries.
bool readTemplate(const TemplateKind& kind, DesignTemplate* design, QStringList* columns, QString* error);

// The message for a missing template file.
QString missingTemplateText();

}  // namespace modPrint

namespace modPrint {

// The background picture as JPEG bytes (Qt's image writer); empty when it cannot be encoded.
QByteArray jpegBytes(const QImage& image);
// Saves a template and its background together: both are written to temporary files first and
// renamed into place only when both are complete, so a failed save leaves the old files as they
// were. False with the reason in *error.
bool saveTemplateFiles(const TemplateKind& kind, const IniDocument& doc, const QByteArray& background,
                       QString* error);

}  // namespace modPrint
