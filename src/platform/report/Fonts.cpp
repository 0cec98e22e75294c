#include "platform/report/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

#include <cmath>

namespace Report {
namespace {

const QString kFallback = QStringLiteral("WenQuanYi Micro Hei");

const FontSubstitute* find(const QString& family)
{
    for (const FontSubstitute& s : fontSubstitutes())
        if (s.layoutFamily.compare(family.trimmed(), Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

// Whether a face of that name is installed, by any of its names. The font database learns the
// names a face has besides the one in the desktop's language (WenQuanYi Zen Hei beside 文泉驿正黑)
// only as it reads the fonts, and its first question about a name can come before that: so the
// fonts are read first.
bool fontsInstalled(const QString& family)
{
    (void)QFontDatabase::families();
    return QFontDatabase::hasFamily(family);
}

QString firstInstalled(const QStringList& faces)
{
    for (const QString& face : faces)
        if (fontsInstalled(face))
            return face;
    return faces.value(0);
}

const QStringList& outputFaces(const FontSubstitute& s)
{
    return s.outputFaces.isEmpty() ? s.faces : s.outputFaces;
}

}  // namespace

const QList<FontSubstitute>& fontSubstitutes()
{
    static const QList<FontSubstitute> table = {
        {QStringLiteral("宋体"),
         {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN")},
         false,
         {QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC")}},
        {QStringLiteral("黑体"),
         {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")},
         false,
         {QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC")}},
        {QStringLiteral("楷体_GB2312"), {QStringLiteral("AR PL UKai CN")}, false},
        {QStringLiteral("仿宋_GB2312"), {QStringLiteral("AR PL SungtiL GB")}, false},
        {QStringLiteral("Arial"), {QStringLiteral("Liberation Sans")}, false},
        {QStringLiteral("Arial Black"), {QStringLiteral("DejaVu Sans")}, true},
    };
    return table;
}

QString installedFace(const FontSubstitute& substitute)
{
    return firstInstalled(substitute.faces);
}

QString installedOutputFace(const FontSubstitute& substitute)
{
    return firstInstalled(outputFaces(substitute));
}

QString substituteFamily(const QString& family)
{
    const FontSubstitute* s = find(family);
    return s ? installedFace(*s) : family;
}

QString outputFamily(const QString& family)
{
    const FontSubstitute* s = find(family);
    return s ? installedOutputFace(*s) : family;
}

bool sameFamily(const QString& a, const QString& b)
{
    if (a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0)
        return true;
    if (!fontsInstalled(a) || !fontsInstalled(b))
        return false;
    // The font database knows a face by one name and the others as its aliases: each name
    // resolves to the face's own.
    return QFontInfo(QFont(a)).family() == QFontInfo(QFont(b)).family();
}

QFont reportFont(const FontSpec& face)
{
    const FontSubstitute* s = find(face.family);
    QFont font;
    font.setFamilies((s ? outputFaces(*s) : QStringList{face.family}) + QStringList{kFallback});
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(face.points * 20.0))));
    font.setBold(face.bold || (s && s->bold));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

QFont windowFont()
{
    QFont font;
    font.setFamilies(find(QStringLiteral("宋体"))->faces + QStringList{kFallback});
    font.setPointSize(9);
    return font;
}

}  // namespace Report
