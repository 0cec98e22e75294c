#pragma once
// The fonts the report layouts name, mapped to faces that Debian packages install
// (scripts/setup.sh installs them):
//
//   宋体         → AR PL UMing CN     (fonts-arphic-uming: a Ming/Song serif face)
//   黑体         → WenQuanYi Zen Hei  (fonts-wqy-zenhei: a Hei sans face)
//   楷体_GB2312  → AR PL UKai CN      (fonts-arphic-ukai: a Kai face)
//   仿宋_GB2312  → AR PL SungtiL GB   (fonts-arphic-gbsn00lp: a light Song face, the nearest
//                                      packaged match to FangSong that covers GB2312)
//   Arial        → Liberation Sans    (fonts-liberation2: metric-compatible)
//   Arial Black  → DejaVu Sans, bold  (fonts-dejavu-core)
//
// Glyphs a face lacks fall back to WenQuanYi Micro Hei, the program's CJK font.
#include "platform/report/Layout.h"

#include <QFont>
#include <QString>

namespace Report {

struct FontSubstitute {
    QString layoutFamily;
    QString installedFamily;
    bool bold;  // the substitute needs bold to look like the original face
};

// The substitution table, in the order above.
const QList<FontSubstitute>& fontSubstitutes();

// The installed face for a layout's family (names compared without regard to case); an unknown
// family is returned unchanged and left to the system's own font matching.
QString substituteFamily(const QString& family);

// The font a report draws with: the substituted face, sized in twips (pixel size = points × 20)
// for painting in twips coordinates, unhinted so that measured line breaks hold at every
// resolution.
QFont reportFont(const FontSpec& face);

}  // namespace Report
