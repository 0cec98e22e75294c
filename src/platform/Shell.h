#pragma once
// The desktop shell: opening a file or folder with its default program, starting another
// program, and the end of the program. Tests install a fake that records the calls.
#include <QString>
#include <QStringList>

namespace Shell {

class Backend
{
public:
    virtual ~Backend() = default;
    // Opens path with the desktop's default program; false when that failed.
    virtual bool openWithDefault(const QString& path) = 0;
    // Starts program with an argument list (no shell); false when it could not be started.
    virtual bool startProgram(const QString& program, const QStringList& arguments) = 0;
    // The program ends at once (after the database connection was closed).
    virtual void endProgram(int exitCode) = 0;
};

Backend& backend();
void setBackend(Backend* backend);  // nullptr restores the real shell

bool openWithDefault(const QString& path);
bool startProgram(const QString& program, const QStringList& arguments = {});
// The desktop entry of the program that the desktop's opener (xdg-open) starts for the file at
// path, by the file's type; empty when there is no opener or no program for that type.
QString defaultHandler(const QString& path);

// Ends the program at once, skipping the exit steps, but closing every database connection
// first so the file is left consistent. Under a test backend this returns; callers return
// right after calling it.
void endProgram(int exitCode = 0);
// True once endProgram was called in this run (a test backend keeps the process alive).
bool programEnded();
// The system clipboard's plain text (empty when it holds none) and replacing it by a text.
QString clipboardText();
void setClipboardText(const QString& text);
void resetForTests();

}  // namespace Shell
