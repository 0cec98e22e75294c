#pragma once
// Where a program started from the main window opens: over the main window that started it,
// which passes its place on the command line ("--place-over=x,y,width,height"); started by hand,
// in the middle of the screen. Never partly off the screen.
#include <QByteArray>
#include <QRect>
#include <QString>

#include <optional>

class QWidget;

namespace WindowPlace {

// The option's name, without dashes.
inline constexpr char kPlaceOverOption[] = "place-over";

// The argument that asks a program to open over rect.
QString argumentOf(const QRect& rect);
// The rectangle of the option's value "x,y,width,height" (whole numbers, width and height above
// 0); none for any other value.
std::optional<QRect> fromValue(const QByteArray& value);

// Sizes window to its layout and moves it to the middle of over, or of its screen's free area
// when over is empty, then inside that screen's free area.
void centre(QWidget* window, const QRect& over = {});

}  // namespace WindowPlace
