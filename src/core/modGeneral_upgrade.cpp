// Upgrade of a settings file of an older layout to the current one.
#include "core/SettingsFile.h"
#include "core/modGeneral.h"

#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "shell/frmShowInfo.h"

#include <QFile>
#include <QFileInfo>


namespace modGeneral {
namespace {

const QString kUpdating = QStringLiteral("正在更新配置文件");

// Whether a key of the old file is stored in pieces in the new one.
bool isChunkedKey(const QString& section, const QString& key)
{
    const QString s = section.toLower();
    const QString k = key.toLower();
    if (s == u"filetype")
        return k == u"incepttype" || k == u"issuetype";
    if (s == u"fileclass")
        return k.size() <= 5;
    if (s == u"no-rule")
        return k == u"type" || k == u"class";
    if (s == u"drawing")
        return k != u"drawingrequisitionnostyle";
    return s == u"autofillitem";
}

QString progressMark(int k)
{
    static const char* const marks[] = {"::::::: ->", "::::: ->>", ":::: ->>>", "::: ->>>>", ":: ->>>>>", ": ->>>>>>"};
    return QString::fromLatin1(marks[k % 6]);
}

// Writes key=value into the new file exactly as the old file held it (cut to the 350
// characters a settings value keeps).
bool copyLine(const QString& ini, const QString& section, const QString& key, const QString& value)
{
    bool readable = true;
    IniDocument doc = IniDocument::load(ini, &readable);
    if (!readable)
        return false;
    QString cut = value.left(350);
    if (cut.size() < value.size() && cut.back().isHighSurrogate())
        cut.chop(1);
    doc.setLineAsWritten(section, key, cut);
    return doc.save(ini);
}

void reportFailure(const QString& text = QStringLiteral("更新配置文件时出错，原配置文件未被更改！    "))
{
    Dialogs::msgBox(text, Dialogs::Style::Exclamation, QStringLiteral("错误"));
}

}  // namespace

bool UpgradeIniFile()
{
    const QString ini = SettingsPath();
    const QString folder = QFileInfo(ini).absolutePath();
    const QString backup = Paths::join(folder, QStringLiteral("kd.bak"));
    const QString aside = Paths::join(folder, QStringLiteral("~~kd.ini"));

    // A file left aside by an interrupted upgrade may be the only copy of the old settings:
    // it is never overwritten.
    if (QFileInfo::exists(aside)) {
        reportFailure();
        return false;
    }
    // Only the whole file is upgraded: a part of it would become the new settings and kd.bak.
    QByteArray old;
    if (!Files::readWhole(ini, &old)) {
        reportFailure(Files::lastFailureText(QStringLiteral("配置文件未更新，原配置文件保持不变")));
        return false;
    }

    // kd.bak keeps the file as it was, from the first step on.
    if (!Profile::writeFileAtomically(backup, old) || !Files::replace(ini, aside)) {
        reportFailure();
        return false;
    }
    auto restore = [&] {
        Files::replace(aside, ini);
        frmShowInfo::unload();
        reportFailure();
        return false;
    };
    if (!Profile::writeFileAtomically(ini, CodePage::fromUnicode(IniVersionLine) + "\r\n"))
        return restore();

    frmShowInfo& info = frmShowInfo::instance();
    info.setTip(kUpdating);
    info.show();

    QStringList lines = CodePage::toUnicode(old).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString section;
    int k = 0;
    for (QString line : lines) {
        ++k;
        info.setTip(kUpdating + u' ' + progressMark(k));
        Clock::doEvents();
        Clock::pause(100);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.left(4).toLower() == u"#ver")
            continue;
        if (line.startsWith(u'[')) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        // A line without "=" holds no value to carry over.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        // Key and value as they stand, blanks around "=" included.
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (key.isEmpty() || value.isEmpty())
            continue;
        const bool written = isChunkedKey(section, key) ? WriteChunkedIni(section, key, value, ini)
                                                        : copyLine(ini, section, key, value);
        if (!written)
            return restore();
    }

    info.setTip(QStringLiteral("更新完成。"));
    Clock::doEvents();
    Clock::pause(400);
    frmShowInfo::unload();
    QFile::remove(aside);
    return true;
}

}  // namespace modGeneral
