#pragma once
// Printing one filled template page. The printer's printable area (W by H cm) is taken to lie
// centred on the A4 sheet, so a point at (x, y) cm of the designer's paper prints at
// (x - (21 - W) / 2, y - (29.7 - H) / 2) in the printer's coordinates: the background, the
// picture, every caption and every value, each with its font (underline included) and colour.
#include "platform/Printer.h"
#include "printing/designer/TemplateFile.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QSizeF>

class QPainter;
class QPrinter;

namespace modPrint {

struct SheetText {
    QString text;  // as printed; line breaks start new lines
    QRectF twips;
    TemplateFont font;
    bool wordWrap = false;
};

struct PrintSheet {
    QImage background;  // the paper's picture, A4 at its own resolution
    bool pictureShown = false;
    QImage picture;
    QRectF pictureTwips;
    QList<SheetText> texts;  // captions first, then values
};

// The printer position of a point of the paper, both in cm; sets PrinterOffsetY.
QPointF SetPrinterXY(const QPointF& paperCm, const QSizeF& printableCm);
// The screen or printer font of a template font (the face substituted as the reports do).
QFont fontOf(const TemplateFont& font);
// The same in the given face (the printed sheet takes the output face of the reports).
QFont fontOf(const TemplateFont& font, const QString& face);
// Paints the sheet; the painter's origin is the printable area's top-left corner.
void paintSheet(QPainter& painter, const PrintSheet& sheet, const QSizeF& printableCm, double dpiX, double dpiY);
// Prints one page on the printer; false with the error set when the job cannot start.
bool printSheet(QPrinter& printer, const PrintSheet& sheet, Printer::Error* error);

}  // namespace modPrint

namespace modPrint {

// The largest picture side accepted, in pixels; larger files are refused before decoding.
inline constexpr int kMaxPictureSide = 10000;
// Reads a JPEG, BMP or other picture file (by content); false with a message when the file is
// missing, is no picture, or is larger than the limit.
bool readPictureFile(const QString& path, QImage* image, QString* error);

}  // namespace modPrint
