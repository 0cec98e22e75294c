#include "shell/WindowPlace.h"

#include <QGuiApplication>
#include <QList>
#include <QScreen>
#include <QWidget>

#include <algorithm>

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
    QScreen* screen = over.isEmpty() ? nullptr : QGuiApplication::screenAt(over.center());
    const QRect target = screen ? over : QRect();
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The window's own area is placed: its frame is the window system's, unknown before it shows.
    QRect placed(QPoint(), window->size());
    placed.moveCenter(target.isEmpty() ? area.center() : target.center());
    placed.moveLeft(std::clamp(placed.left(), area.left(), std::max(area.left(), area.right() + 1 - placed.width())));
    placed.moveTop(std::clamp(placed.top(), area.top(), std::max(area.top(), area.bottom() + 1 - placed.height())));
    window->setGeometry(placed);
}

}  // namespace WindowPlace
