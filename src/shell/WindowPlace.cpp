#include "shell/WindowPlace.h"

#include "platform/ScreenArea.h"

#include <QList>
#include <QMargins>
#include <QWidget>

namespace WindowPlace {

QString argumentOf(const QRect& rect)
{
    return QStringLiteral("--%1=%2,%3,%4,%5")
        .arg(QLatin1String(kPlaceOverOption))
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

std::optional<QRect> fromValue(const QByteArray& value)
{
    const QList<QByteArray> parts = value.split(',');
    if (parts.size() != 4)
        return std::nullopt;
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (numbers[2] <= 0 || numbers[3] <= 0)
        return std::nullopt;
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

void centre(QWidget* window, const QRect& over)
{
    window->adjustSize();
    // The screen that shows the middle of over; a place on no screen (one that was unplugged
    // since) counts as none.
    QRect area = over.isEmpty() ? QRect() : ScreenArea::availableAt(over.center());
    const QRect target = area.isEmpty() ? QRect() : over;
    if (area.isEmpty())
        area = ScreenArea::available(window);
    // The window's own area is placed, with its frame where the window system has told it (a
    // window not shown yet has none).
    const QMargins frame = ScreenArea::frameOf(window);
    QRect placed(QPoint(), window->size().grownBy(frame));
    placed.moveCenter(target.isEmpty() ? area.center() : target.center());
    window->setGeometry(ScreenArea::keptInside(placed, area).marginsRemoved(frame));
}

}  // namespace WindowPlace
