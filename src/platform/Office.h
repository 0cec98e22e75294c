#pragma once
// The office suite (LibreOffice) that converts documents and serves as the template editor.
// It is always started with an argument list (no shell), a private profile of ours in which
// macros are disabled, and a time limit; a conversion that runs past it is killed with all the
// processes it started. A conversion runs in a sandbox (OfficeSandbox.h) that sees nothing but
// its input, its output folder and the system's read-only parts, and none runs without one. A
// template opened for the clerk to edit is not converted: the editor runs as any program of the
// clerk's. Tests install a fake (tests/support/FakeOffice.h).
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

namespace Office {

// A document open in the editor that we started; follows that process, not a window.
class Editor
{
public:
    virtual ~Editor() = default;
    virtual bool isRunning() = 0;
};

class Backend
{
public:
    virtual ~Backend() = default;
    // Converts input into outDir as format ("pdf", or "docx" for an old binary document); the
    // path of the new file in *output. What the suite leaves there is taken only as an ordinary
    // file it made in outDir and is replaced by a copy of the program's own (Files::adoptFile),
    // so a link it left never hands another file to the print. False with a message for the
    // user in *error.
    virtual bool convert(const QString& input, const QString& format, const QString& outDir, QString* output,
                         QString* error) = 0;
    // Opens a new, untitled document based on document in the word processor's editor, so that
    // saving asks for a name (the save dialog starts in saveFolder); nullptr with a message when
    // it cannot start (also when the installed suite is the conversion-only build, which has no
    // windows).
    virtual std::unique_ptr<Editor> startEditor(const QString& document, const QString& saveFolder,
                                                QString* error) = 0;
};

Backend& backend();
void setBackend(Backend* backend);  // nullptr restores the real office suite

bool convert(const QString& input, const QString& format, const QString& outDir, QString* output, QString* error);
std::unique_ptr<Editor> startEditor(const QString& document, const QString& saveFolder, QString* error);

// ---- the real suite ----
// The program: the installation setting "OfficeProgram" when set, else "soffice" on the PATH.
// Empty when none is found.
QString program();
// The largest result of a conversion that is taken. What the suite converts is a filled template,
// which unpacks to at most 160 MiB (the bounds of a template's work); its PDF or DOCX holds that
// content compressed again, with the fonts and the page structure beside it. A result beyond
// 256 MiB is no conversion of such a document, and copying it would only fill the disk.
constexpr qint64 kMaxConversionBytes = qint64(256) << 20;
// How long one conversion may take before it is killed (milliseconds).
int timeoutMs();
void setTimeoutMs(int ms);
// The arguments of one headless conversion.
QStringList conversionArguments(const QString& profileFolder, const QString& format, const QString& outDir,
                                 const QString& input);
// The arguments that open a new, untitled document based on document in the editor.
QStringList editorArguments(const QString& profileFolder, const QString& document);
// A file as the suite is given it on its command line: a file URL, percent-encoded, which it
// reads whatever the locale it runs under.
QString documentArgument(const QString& path);
// Writes the settings of a private profile (macros never run, no first-start questions, Chinese
// menus under any locale) into profileFolder, which the suite then uses as its user installation;
// a workFolder, when given, is where its file dialogs start.
bool writeProfileSettings(const QString& profileFolder, const QString& workFolder = QString());
// Writes the settings of a conversion's profile: those of writeProfileSettings, and a suite that
// reads nothing beyond the files it is given. No address a document names is fetched or looked
// up outside this machine, and a document embedded in another stays unloaded, so the local
// files its links name are not read either.
bool writeConversionSettings(const QString& profileFolder);
// Writes fonts.conf into profileFolder: the font configuration of the conversions, in which
// the Chinese faces with CFF outlines are hidden, so a printed document keeps its text.
bool writeConversionFonts(const QString& profileFolder);
// The environment a conversion is given: this process's, with the font configuration of
// writeConversionFonts. Of it, the sandbox lets only the language, time zone and font
// configuration through.
QProcessEnvironment conversionEnvironment(const QString& profileFolder);
// The private profile of this process's conversions (a 0700 folder removed at exit), with the
// settings of writeConversionSettings and its font configuration. The suite never runs on it:
// each conversion runs on a copy of its own, made in it and removed after the conversion.
QString conversionProfile();

}  // namespace Office
