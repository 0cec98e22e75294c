#pragma once
// The program's small emblem that the page headers of the built-in report layouts show:
// 80 × 81 pixels, a white 文 on a blue field inside a yellow and then a red frame.
#include <QImage>

namespace Report {

QImage logoPicture();

}  // namespace Report
