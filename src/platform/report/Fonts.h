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
//
// Printed and PDF output (the reports, their previews and printed designed templates) takes
// 宋体 and 黑体 from AR PL UMing and WenQuanYi Zen Hei first: the PDF writer maps each glyph
// back to the lowest character that the face draws with it, and the Noto CJK faces draw the
// Kangxi radicals (U+2F00…) with the glyphs of the common ideographs and swap in other glyphs
// for digits next to a hyphen, so their text in a PDF file could not be copied or searched
// (一 would come back as ⼀, "2004" after "TZ-" as nothing). The windows keep Noto.
#include "platform/report/Layout.h"

#include <QFont>
#include <QString>

namespace Report {

struct FontSubstitute {
    QString layoutFamily;
    QStringList faces;             // in order of preference
    bool bold;                     // the substitute needs bold to look like the original face
    QStringList outputFaces = {};  // the order for printed and PDF output, when it differs
};

// The substitution table, in the order above.
const QList<FontSubstitute>& fontSubstitutes();

// The face a row stands for on this machine: its first installed face, else its first face.
QString installedFace(const FontSubstitute& substitute);

// The face a row stands for in printed and PDF output.
QString installedOutputFace(const FontSubstitute& substitute);

// The installed face for a layout's family (names compared without regard to case); an unknown
// family is returned unchanged and left to the system's own font matching.
QString substituteFamily(const QString& family);
// The same for printed and PDF output.
QString outputFamily(const QString& family);

// Whether two family names stand for the same face: the same name without regard to case, or
// two names of one installed face. A face may carry names in several languages (文泉驿正黑 is
// WenQuanYi Zen Hei), and the font database and the font dialog give the one of the desktop's
// language, so names are never compared as text alone.
bool sameFamily(const QString& a, const QString& b);

// The font a report draws with (on paper, in a PDF file and in its preview alike): the
// substituted output face, sized in twips (pixel size = points × 20)
// for painting in twips coordinates, unhinted so that measured line breaks hold at every
// resolution.
QFont reportFont(const FontSpec& face);

// The font the program's windows are laid out for, whatever the desktop's font: 宋体 9 pt,
// as the windows' twips were measured in it.
QFont windowFont();

}  // namespace Report
