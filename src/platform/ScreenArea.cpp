/*
 * Finds the rectangle a window may use on screen and moves windows into it. whole, available and
 * availableAt ask Qt's screens, unless standInForTests has set a non-empty whole, in which case
 * all three answer from the pair it stored. keepInside fits the window's frame rectangle into the
 * free area through keptInside. It then takes away the margins from frameOf to get the client size
 * to resize to.
 */
#include "platform/ScreenArea.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace ScreenArea {
namespace {

QRect standInWhole;
QRect standInAvailable;

// A null window, or one on no screen, falls back to the primary screen; the result is null only
// when Qt reports no screen at all.
QScreen* screenOf(const QWidget* window)
{
    QScreen* s = window ? window->screen() : nullptr;
    return s ? s : QGuiApplication::primaryScreen();
}

}  // namespace

QRect whole(const QWidget* window)
{
    if (!standInWhole.isEmpty())
        return standInWhole;
    QScreen* s = screenOf(window);
    return s ? s->geometry() : QRect(0, 0, 800, 600);
}

QRect available(const QWidget* window)
{
    // The switch is standInWhole alone, because standInForTests turns an empty available rectangle
    // into the whole.
    if (!standInWhole.isEmpty())
        return standInAvailable;
    QScreen* s = screenOf(window);
    return s ? s->availableGeometry() : QRect(0, 0, 800, 600);
}

QRect availableAt(const QPoint& point)
{
    if (!standInWhole.isEmpty())
        return standInWhole.contains(point) ? standInAvailable : QRect();
    QScreen* s = QGuiApplication::screenAt(point);
    return s ? s->availableGeometry() : QRect();
}

QRect keptInside(const QRect& outer, const QRect& area)
{
    if (area.isEmpty())
        return outer;
    // The size is cut first, so the clamp ranges below are never inverted. For example, outer
    // 900,100 300x200 in area 0,0 1024x768 keeps its size; left is clamped to [0, 1024-300 = 724]
    // and becomes 724, and top stays 100. The +1 is there because QRect::right() is left+width-1.
    QRect r(outer.topLeft(), outer.size().boundedTo(area.size()));
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() + 1 - r.height()));
    return r;
}

QMargins frameOf(const QWidget* window)
{
    if (!window || !window->isWindow())
        return QMargins();
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    // Each margin is how far frameGeometry reaches past geometry on that side; all four are zero
    // where the two rectangles are equal.
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

void keepInside(QWidget* window, const QRect& area)
{
    if (!window || !window->isWindow())
        return;
    const QRect room = area.isEmpty() ? available(window) : area;
    const QRect outer = window->frameGeometry();
    const QRect inside = keptInside(outer, room);
    if (inside == outer)
        return;
    const QMargins frame = frameOf(window);
    // A window's place is its frame's; its size is its own, without the frame.
    window->move(inside.topLeft());
    // Resizing the client to the fitted size less the margins makes the frame, with its margins,
    // come out at the fitted size.
    window->resize(inside.marginsRemoved(frame).size());
}

void standInForTests(const QRect& whole, const QRect& available)
{
    standInWhole = whole;
    standInAvailable = available.isEmpty() ? whole : available;
}

}  // namespace ScreenArea
