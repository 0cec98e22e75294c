#pragma once
// The fonts the report layouts name, mapped to faces that Debian packages install
// (scripts/setup.sh installs them), the first installed face of a row taken:
//
//   宋体         → Noto Serif CJK SC, AR PL UMing CN
//                  (fonts-noto-cjk, fonts-arphic-uming: Ming/Song serif faces; Noto's Latin
//                   letters are proportional, UMing's are fixed-width)
//   黑体         → Noto Sans CJK SC, WenQuanYi Zen Hei
//                  (fonts-noto-cjk, fonts-wqy-zenhei: Hei sans faces)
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
    QStringList faces;  // in order of preference
    bool bold;          // the substitute needs bold to look like the original face
};

// The substitution table, in the order above.
const QList<FontSubstitute>& fontSubstitutes();

// The face a row stands for on this machine: its first installed face, else its first face.
QString installedFace(const FontSubstitute& substitute);

// The installed face for a layout's family (names compared without regard to case); an unknown
// family is returned unchanged and left to the system's own font matching.
QString substituteFamily(const QString& family);

// The font a report draws with: the substituted face, sized in twips (pixel size = points × 20)
// for painting in twips coordinates, unhinted so that measured line breaks hold at every
// resolution.
QFont reportFont(const FontSpec& face);

// The font the program's windows are laid out for, whatever the desktop's font: 宋体 9 pt,
// as the windows' twips were measured in it.
QFont windowFont();

}  // namespace Report
