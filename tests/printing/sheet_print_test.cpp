// Print geometry on a recording printer: every text and picture at its place on the sheet,
// the printer's unprintable margins taken off, fonts (underline included) and colours kept.
#include "printing/designer/SheetPrinting.h"
#include "support/RecordingPrinter.h"

#include <QFontMetricsF>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace modPrint;

namespace {

// One resolution serves as the recording printer's dots per inch and as both x and y resolutions
// given to paintSheet, so centimetre positions convert to the same dots that the device records.
constexpr int kDpi = 600;

// Centimetres become inches (divide by 2.54) and then dots; for example 1.5 cm gives 1.5 / 2.54 *
// 600 ≈ 354.3 dots.
double cmToDots(double cm)
{
    return cm / 2.54 * kDpi;
}

// Builds a sheet text placed by centimetres from the paper's top left corner, with a fixed box
// size in twips.
SheetText text(const QString& s, double leftCm, double topCm)
{
    SheetText t;
    t.text = s;
    // 567 twips make about one centimetre (1440 per inch divided by 2.54), so a left of 3.17 cm
    // becomes about 1797 twips.
    t.twips = QRectF(leftCm * 567, topCm * 567, 1860, 210);
    return t;
}

}  // namespace

TEST(SheetPrintingTest, EveryTextAndPictureLandsAtItsPlaceWithTheMarginsTakenOff)
{
    PrintSheet sheet;
    sheet.background = QImage(794, 1123, QImage::Format_RGB32);
    sheet.background.fill(Qt::white);
    sheet.pictureShown = true;
    sheet.picture = QImage(40, 30, QImage::Format_RGB32);
    sheet.pictureTwips = QRectF(2 * 567, 4 * 567, 3 * 567, 2 * 567);
    SheetText caption = text(QStringLiteral("文件名称："), 3.17, 2.54);
    caption.font.underline = true;
    caption.font.strikeout = true;
    caption.font.colour = QColor(255, 0, 0);
    caption.font.size = 10.5;
    sheet.texts << caption << text(QStringLiteral("甲方\r\n乙方"), 6, 10);

    // A printable area of 20.0 by 28.7 cm: half a centimetre off each edge.
    RecordingPrinter device(QSizeF(200, 287), kDpi);
    QPainter p(&device);
    // The printable area starts half a centimetre in from each paper edge, so every sheet position
    // is drawn 0.5 cm up and left of where it stands on the paper, and the paper itself starts at
    // -0.5 cm and spans 20 + 2 × 0.5 = 21 cm.
    paintSheet(p, sheet, QSizeF(20.0, 28.7), kDpi, kDpi);
    p.end();

    // The indexes below depend on drawing order: the background is recorded first and the picture
    // second.
    ASSERT_EQ(device.images.size(), 2);
    const QRectF paper = device.images[0].target;
    EXPECT_NEAR(paper.left(), cmToDots(-0.5), 1);
    EXPECT_NEAR(paper.top(), cmToDots(-0.5), 1);
    EXPECT_NEAR(paper.width(), cmToDots(21), 1);
    const QRectF picture = device.images[1].target;
    // The picture was placed 2 cm from the left and 4 cm from the top, so after the margin it
    // lands at 1.5 and 3.5 cm, and its 3 by 2 cm size is unchanged.
    EXPECT_NEAR(picture.left(), cmToDots(1.5), 1);
    EXPECT_NEAR(picture.top(), cmToDots(3.5), 1);
    EXPECT_NEAR(picture.width(), cmToDots(3), 1);
    EXPECT_NEAR(picture.height(), cmToDots(2), 1);

    const QList<RecordingPrinter::Text> captions = device.textsContaining(QStringLiteral("文件名称"));
    ASSERT_EQ(captions.size(), 1);
    const RecordingPrinter::Text& c = captions.first();
    // The recorder gives baseline points, so subtracting the ascent measured on this device gives
    // the top of the text for comparison with its top in twips.
    const double ascent = QFontMetricsF(c.font, &device).ascent();
    // 3.17 cm minus the 0.5 cm margin is 2.67 cm, and 2.54 minus 0.5 is 2.04 cm; at 600 dpi, 2 to
    // 3 dots of tolerance is about a tenth of a millimetre.
    EXPECT_NEAR(c.baseline.x(), cmToDots(2.67), 2);
    EXPECT_NEAR(c.baseline.y() - ascent, cmToDots(2.04), 3);
    EXPECT_TRUE(c.font.underline());
    EXPECT_TRUE(c.font.strikeOut());
    EXPECT_EQ(c.font.pointSizeF(), 10.5);
    EXPECT_EQ(c.colour, QColor(255, 0, 0));

    // A value with a line break prints on two lines, both starting at the label's left edge.
    const QList<RecordingPrinter::Text> first = device.textsContaining(QStringLiteral("甲方"));
    const QList<RecordingPrinter::Text> second = device.textsContaining(QStringLiteral("乙方"));
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    // The value was placed at 6 cm by 10 cm, so its first line starts at 5.5 cm across and its top
    // is at 9.5 cm.
    EXPECT_NEAR(first[0].baseline.x(), cmToDots(5.5), 2);
    EXPECT_NEAR(second[0].baseline.x(), first[0].baseline.x(), 1);
    // Only the order of the two lines is checked, not the spacing between them.
    EXPECT_GT(second[0].baseline.y(), first[0].baseline.y());
    EXPECT_NEAR(first[0].baseline.y() - QFontMetricsF(first[0].font, &device).ascent(), cmToDots(9.5), 3);
}

// A sheet printed to a PDF file keeps its texts as text: the Song and Hei faces, ideographs
// and numbers alike, can be copied and searched in it.
TEST(SheetPrintingTest, APdfOfTheSheetKeepsItsTextsAsText)
{
    PrintSheet sheet;
    SheetText song = text(QStringLiteral("一层结构平面图 TZ-2004-001"), 2, 2);
    // 6000 twips, about 10.6 cm, replaces the width set by text() so that the long line gets a
    // wider box.
    song.twips.setWidth(6000);
    SheetText hei = text(QStringLiteral("收图日期 人员 2004-03-07"), 2, 4);
    hei.twips.setWidth(6000);
    // Only this text names a face; the other keeps the face SheetText starts with.
    hei.font.name = QStringLiteral("黑体");
    sheet.texts << song << hei;

    QTemporaryDir dir;
    const QString pdf = dir.path() + QStringLiteral("/sheet.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    Printer::Error error;
    ASSERT_TRUE(printSheet(printer, sheet, &error));

    QProcess extract;
    // The test needs the pdftotext tool installed; the "-" argument sends the extracted text to
    // standard output, and up to 30 seconds are allowed for it to finish.
    extract.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(extract.waitForFinished(30000));
    const QString content = QString::fromUtf8(extract.readAllStandardOutput());
    // Each text must appear whole in the extracted content; on failure, the full extraction is
    // printed to show what came out instead.
    for (const SheetText& t : sheet.texts)
        EXPECT_TRUE(content.contains(t.text)) << content.toStdString();
}

TEST(SheetPrintingTest, OversizedOrUndecodablePicturesAreRefusedBeforeUse)
{
    QTemporaryDir dir;
    const QString big = dir.path() + QStringLiteral("/big.png");
    // One pixel wider than kMaxPictureSide is the smallest width that must be refused.
    ASSERT_TRUE(QImage(kMaxPictureSide + 1, 2, QImage::Format_RGB32).save(big));
    const QString junk = dir.path() + QStringLiteral("/junk.jpg");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Bytes that no image decoder accepts, saved under a .jpg name.
    f.write("not a picture");
    f.close();
    const QString good = dir.path() + QStringLiteral("/good.jpg");
    ASSERT_TRUE(QImage(20, 10, QImage::Format_RGB32).save(good, "JPG"));

    QImage image;
    QString error;
    // The file is too large, is undecodable, or does not exist; error is cleared each time so that
    // a message left by an earlier case cannot satisfy the check.
    for (const QString& bad : {big, junk, dir.path() + QStringLiteral("/missing.jpg")}) {
        error.clear();
        EXPECT_FALSE(readPictureFile(bad, &image, &error)) << bad.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_TRUE(readPictureFile(good, &image, &error));
    // The accepted file is read into image at its stored size.
    EXPECT_EQ(image.size(), QSize(20, 10));
}
