/*
 * Draws the report emblem once into a static image on first call and hands out that same image on
 * every later call. It paints a red square, a yellow inset, a blue inset and a bold white
 * character centred on the blue field.
 */
#include "platform/report/Logo.h"

#include "platform/report/Fonts.h"

#include <QPainter>

namespace Report {

QImage logoPicture()
{
    // Drawn once; every layout shares the same picture.
    static const QImage picture = [] {
        QImage image(80, 81, QImage::Format_RGB888);
        image.fill(QColor(200, 0, 0));
        QPainter p(&image);
        // Each inset is 5 pixels smaller on every side, so the red and yellow bands are each 5
        // pixels wide: yellow spans 5–75, blue spans 10–70.
        p.fillRect(QRect(5, 5, 70, 71), QColor(255, 204, 0));
        p.fillRect(QRect(10, 10, 60, 61), QColor(0, 51, 153));
        QFont font = reportFont({QStringLiteral("黑体"), 0});
        font.setPixelSize(48);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.drawText(QRect(10, 10, 60, 61), Qt::AlignCenter, QStringLiteral("文"));
        return image;
    }();
    return picture;
}

}  // namespace Report
