#pragma once
// Layout sizes of the windows are given in twips: 1440 to the inch, 567 to the centimetre,
// 15 twips to the pixel at 96 dpi.
#include <QRect>

namespace Twips {

constexpr int kPerPixel = 15;

constexpr int toPixels(int twips)
{
    return twips >= 0 ? (twips + kPerPixel / 2) / kPerPixel : -((-twips + kPerPixel / 2) / kPerPixel);
}
constexpr int fromPixels(int pixels)
{
    return pixels * kPerPixel;
}
inline QRect rect(int left, int top, int width, int height)
{
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

}  // namespace Twips
