/*
 * Maps the designer's paper, measured in twips, onto a printer page and paints a filled sheet
 * there. printSheet sets A4 portrait, opens a painter and passes the printable area in centimetres
 * together with the printer's dpi to paintSheet. paintSheet converts each rectangle through
 * deviceRect: twips to centimetres, shifted by SetPrinterXY's centring offsets, then to device
 * pixels. It paints the background first, then the picture, then the texts in list order.
 * readPictureFile loads a picture file and checks its size before decoding.
 */
#include "printing/designer/SheetPrinting.h"

#include "platform/report/Fonts.h"
#include "printing/designer/DesignerState.h"

#include <QPainter>
#include <QPrinter>

namespace modPrint {
namespace {

constexpr double kCmPerInch = 2.54;

QRectF deviceRect(const QRectF& twips, const QSizeF& printableCm, double dpiX, double dpiY)
{
    // Only the top-left corner is shifted by the centring offset; the size scales straight from
    // twips to pixels, so 567 twips (1 cm) at 600 dpi is about 236.2 pixels.
    const QPointF at = SetPrinterXY(twips.topLeft() / kTwipsPerCm, printableCm);
    return QRectF(at.x() / kCmPerInch * dpiX, at.y() / kCmPerInch * dpiY, twips.width() / kTwipsPerCm / kCmPerInch * dpiX,
                  twips.height() / kTwipsPerCm / kCmPerInch * dpiY);
}

}  // namespace

QPointF SetPrinterXY(const QPointF& paperCm, const QSizeF& printableCm)
{
    // Half the margin left when the printable area is centred on a 21 × 29.7 cm sheet: a printable
    // width of 20 cm gives 0.5, so paper x 3 cm prints at 2.5 cm.
    const double dx = (21.0 - printableCm.width()) / 2;
    // Only the vertical offset goes to the shared state, overwritten on every call.
    PrinterOffsetY = (29.7 - printableCm.height()) / 2;
    return QPointF(paperCm.x() - dx, paperCm.y() - PrinterOffsetY);
}

QFont fontOf(const TemplateFont& f)
{
    return fontOf(f, Report::substituteFamily(f.name));
}

QFont fontOf(const TemplateFont& f, const QString& face)
{
    QFont font(face);
    // A size of zero or less falls back to 9.75 points, the template default.
    font.setPointSizeF(f.size > 0 ? f.size : 9.75);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeout);
    return font;
}

void paintSheet(QPainter& p, const PrintSheet& sheet, const QSizeF& printableCm, double dpiX, double dpiY)
{
    if (!sheet.background.isNull()) {
        // The background is stretched over the whole A4 paper rectangle and shifted like every
        // other element.
        const QRectF paper(0, 0, kPaperWidthTwips, kPaperHeightTwips);
        p.drawImage(deviceRect(paper, printableCm, dpiX, dpiY), sheet.background);
    }
    if (sheet.pictureShown && !sheet.picture.isNull())
        p.drawImage(deviceRect(sheet.pictureTwips, printableCm, dpiX, dpiY), sheet.picture);
    for (const SheetText& t : sheet.texts) {
        // Empty texts are skipped before any font or pen is set.
        if (t.text.isEmpty())
            continue;
        QRectF r = deviceRect(t.twips, printableCm, dpiX, dpiY);
        // TextDontClip lets text run past its rectangle; without word wrap the width is held at
        // one device pixel or more.
        int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip;
        if (t.wordWrap)
            flags |= Qt::TextWordWrap;
        else
            r.setWidth(std::max(r.width(), 1.0));
        // The printed sheet takes the reports' output face, not the screen substitute that
        // fontOf(f) uses.
        p.setFont(fontOf(t.font, Report::outputFamily(t.font.name)));
        p.setPen(t.font.colour);
        QString text = t.text;
        // Stored CR LF pairs become single line breaks, so each one starts exactly one new line.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        p.drawText(r, flags, text);
    }
}

bool printSheet(QPrinter& printer, const PrintSheet& sheet, Printer::Error* error)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    QPainter p;
    if (!p.begin(&printer)) {
        Printer::setError(error, Printer::kJobFailed, QStringLiteral("无法开始打印作业"));
        return false;
    }
    // The paint rectangle comes in millimetres; dividing by ten gives the printable size in
    // centimetres that the centring needs.
    const QRectF printableMm = printer.pageLayout().paintRect(QPageLayout::Millimeter);
    paintSheet(p, sheet, printableMm.size() / 10.0, printer.logicalDpiX(), printer.logicalDpiY());
    return p.end();
}

}  // namespace modPrint

#include <QFileInfo>
#include <QImageReader>

namespace modPrint {

bool readPictureFile(const QString& path, QImage* image, QString* error)
{
    // A missing path or a folder is refused with a message naming the path.
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("未找到图片文件“%1”。").arg(path);
        return false;
    }
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    // The size comes from the file's header before decoding; an unknown (invalid) size is not
    // refused here, and the read below decides.
    if (size.isValid() && (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)) {
        *error = QStringLiteral("图片“%1”过大（%2×%3 像素），无法使用。").arg(path).arg(size.width()).arg(size.height());
        return false;
    }
    // Unreadable or unsupported content gives a null image, reported as unreadable; *image is
    // written only after a successful read, so on failure the caller's image is untouched.
    QImage read = reader.read();
    if (read.isNull()) {
        *error = QStringLiteral("无法读取图片“%1”。").arg(path);
        return false;
    }
    *image = read;
    return true;
}

}  // namespace modPrint
