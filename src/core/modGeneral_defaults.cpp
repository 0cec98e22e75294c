// The default settings file of a user who has none.
#include "core/SettingsFile.h"
#include "core/modGeneral.h"

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/Shell.h"

namespace modGeneral {
namespace {

// One default setting and how it is stored. Plain goes in as one value cut to 350 characters.
// Chunked is split into numbered 30-character pieces plus a ^Count key. Stamp is never written to
// the settings file.
struct DefaultEntry {
    enum Kind { Plain, Chunked, Stamp };
    Kind kind;
    const char* section;
    const char* key;
    QString value;
};

}  // namespace

// Answering anything but Yes ends the program and gives false. Yes gives true even when the file
// could not be read or saved, so a true result does not mean the defaults are on disk.
bool CreateDefaultIni()
{
    const auto answer = Dialogs::msgBox(QStringLiteral("配置文件错误！\n是否生成默认配置文件？    "),
                                        Dialogs::Style::ExclamationYesNo, QStringLiteral("加载错误"));
    if (answer != Dialogs::Answer::Yes) {
        Shell::endProgram();
        return false;
    }

    // The sample Word templates are documents of the word processor this system uses, in the
    // folder where the first run put them (found in whatever letter case it exists).
    const QString templates = Paths::findCaseInsensitive(Paths::join(UserFolder, QStringLiteral("Template")));
    const QString media = Paths::join(Paths::programFolder(), QStringLiteral("media/new.gif"));
    // The current year as four digits, stored as Load/Phase.
    const QString year = Clock::today().toString(QStringLiteral("yyyy"));
    using E = DefaultEntry;
    const DefaultEntry entries[] = {
        {E::Plain, "Load", "Phase", year},
        {E::Plain, "Load", "LoadingYear", QStringLiteral("ALL")},
        {E::Chunked, "FileType", "InceptType", QStringLiteral("Root1")},
        {E::Chunked, "FileType", "IssueType", QStringLiteral("Root1")},
        {E::Plain, "FileType", "InceptTypeCount", QStringLiteral("1")},
        {E::Plain, "FileType", "IssueTypeCount", QStringLiteral("1")},
        {E::Stamp, "", "UserSN", QStringLiteral("11")},
        {E::Chunked, "FileClass", "In-0", QStringLiteral("Node1")},
        {E::Chunked, "FileClass", "In-1", QStringLiteral("Node1")},
        {E::Chunked, "FileClass", "Out-0", QStringLiteral("Node1")},
        {E::Plain, "No-Rule", "Comp", QStringLiteral("Co.")},
        {E::Plain, "No-Rule", "In-Out", QStringLiteral("I,O")},
        {E::Chunked, "No-Rule", "Type", QStringLiteral("R1")},
        {E::Chunked, "No-Rule", "Class", QStringLiteral("N1")},
        {E::Plain, "No-Rule", "AroundSetNo", QStringLiteral("False")},
        {E::Plain, "No-Rule", "LinkSymbol", QStringLiteral("-")},
        {E::Plain, "No-Rule", "NoEndSymbol", QString()},
        {E::Plain, "No-Rule", "NoDigitsCount", QStringLiteral("3")},
        {E::Plain, "No-Rule", "BoolInsertYear", QStringLiteral("True")},
        {E::Plain, "No-Rule", "Locked", QStringLiteral("True")},
        {E::Plain, "No-Style", "In-0-0", QStringLiteral("Co.-I-R1-N1")},
        {E::Plain, "No-Style", "Out-0-0", QStringLiteral("Co.-O-R1-N1")},
        {E::Plain, "Report", "ReportStyle", QStringLiteral("Manual_Word")},
        {E::Plain, "Report", "In_T", Paths::join(templates, QStringLiteral("kd_in.docx"))},
        {E::Plain, "Report", "Out_T", Paths::join(templates, QStringLiteral("kd_out.docx"))},
        {E::Plain, "Report", "Draw_T", Paths::join(templates, QStringLiteral("kd_draw.docx"))},
        {E::Plain, "Report", "AlwaysPrintLabel", QStringLiteral("True")},
        {E::Plain, "Tips", "Show", QStringLiteral("1")},
        {E::Plain, "Other", "IntervalDate", QStringLiteral("False")},
        {E::Plain, "Other", "DefineTimeForIncept", QStringLiteral("False")},
        {E::Plain, "Other", "DefineTimeForIssue", QStringLiteral("False")},
        {E::Plain, "Other", "AutoCompressDB", QStringLiteral("True")},
        {E::Plain, "Other", "AlarmOnEmptyNo", QStringLiteral("True")},
        {E::Plain, "Other", "nNewRecordDate", QStringLiteral("7")},
        {E::Plain, "Other", "NewRecordImgdir", media},
        {E::Plain, "Other", "TagByImage", QStringLiteral("True")},
        {E::Plain, "Other", "DelayMinutes", QStringLiteral("0")},
        {E::Plain, "Other", "ViewFileWithMe", QStringLiteral("True")},
    };
    // Keeps the table at exactly 38 entries, so any entry added or removed must change this count
    // as well.
    static_assert(sizeof(entries) / sizeof(entries[0]) == 38);

    // The file and the stamp the login compares with its counts ("11") are written together.
    // Write failures are not reported here: the splash's checks find the settings incomplete.
    bool readable = true;
    // When the existing file cannot be read, readable comes back false and neither the defaults
    // nor the stamp are written, so unread content is never replaced.
    IniDocument doc = IniDocument::load(SettingsPath(), &readable);
    if (readable) {
        for (const DefaultEntry& e : entries) {
            // Sections and keys are ASCII literals, which the Latin-1 conversion keeps unchanged.
            const QString section = QString::fromLatin1(e.section);
            const QString key = QString::fromLatin1(e.key);
            switch (e.kind) {
            case E::Plain: SetIniValue(doc, section, key, e.value); break;
            // For example, "Root1" has 5 characters, so it becomes the single piece
            // InceptType^1=Root1, plus InceptType^Count=1.
            case E::Chunked: SetChunkedValue(doc, section, key, e.value); break;
            // UserSN "11" is the stamp that saving derives from the counts. InceptTypeCount "1"
            // joined with IssueTypeCount "1" gives "11", and it goes to the user store, not this
            // file.
            case E::Stamp: break;  // follows the counts in SaveSettingsWithStamp
            }
        }
        // The settings file and the user store's stamp are placed in one commit. The save is
        // refused, writing nothing, while a set of files is left pending or the store cannot be
        // locked.
        SaveSettingsWithStamp(doc);
    }
    // Set in every Yes case, whether or not anything was written.
    FirstRunOptions = true;
    return true;
}

}  // namespace modGeneral
