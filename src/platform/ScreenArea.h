#pragma once
// The screen a window is fitted to and placed on: its whole rectangle and its free area (the
// whole less the desktop's panels), and the one rule that keeps a window inside that area.
// Tests stand a screen of their own size in for every screen, so that the rescaling and the
// placing meet the screen sizes the program meets.
#include <QMargins>
#include <QRect>

class QWidget;

namespace ScreenArea {

// The whole rectangle of the screen that shows window, or of the primary screen when window is
// on none (800x600 without any screen).
QRect whole(const QWidget* window);
// The free area of that screen.
QRect available(const QWidget* window);
// The free area of the screen that shows point; empty when no screen shows it.
QRect availableAt(const QPoint& point);

// The outer rectangle (the window with its frame) moved and, where it is larger, made smaller
// so that it lies wholly inside area: a side longer than the area's is cut to the area's, then
// the rectangle is moved in by the least that puts it inside.
QRect keptInside(const QRect& outer, const QRect& area);
// The frame the window system puts around a top-level window, as far as it is known: none for a
// window that is not one, or whose frame the window system has not told yet.
QMargins frameOf(const QWidget* window);
// Moves and sizes a top-level window so that it lies, with its known frame, inside area (the
// free area of its screen when area is empty). A window already inside is left as it is.
void keepInside(QWidget* window, const QRect& area = QRect());

// From now on every window is on one screen of the rectangle whole, whose free area is available
// (the whole when empty); an empty whole gives the real screens back.
void standInForTests(const QRect& whole, const QRect& available = QRect());

}  // namespace ScreenArea
