#pragma once
// The start of each of the installation's programs with windows (the program itself and the
// account-setup program kduserset), up to its application object: the command line read before a
// window system is asked for anything (help and version answered on the terminal, what the
// program does not take refused), a start without a graphical session or with a platform that is
// not installed said in one line, the X server preferred on a Wayland desktop; then the look every
// window has and the refusal of a data root that is not an absolute path.
#include "shell/CommandLine.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <span>
#include <vector>

namespace ProgramStart {

// How a program names itself on the terminal and to the toolkit.
struct Identity {
    QByteArray typedName;     // the name the user started it by, for the terminal's answers
    QString applicationName;  // "Ledgerkeeper", "kduserset"
    QString description;      // the help's first line
    QString version;          // "3.1.0"
    // Options of the program's own that take a value, listed by --help; their values are in
    // reading().ownValues.
    std::span<const CommandLine::ToolkitOption> ownOptions = {};
    // Why the program cannot use the value of one of its own options (name without dashes),
    // empty when it can: a value refused is refused as an unknown option is.
    std::function<QByteArray(const QByteArray& name, const QByteArray& value)> ownValueRefusal = {};
};

// The exit status of a command line the program does not take, of a start without a graphical
// session and of one on a platform that cannot be had.
constexpr int kExitNoStart = 1;

// The steps before the application object. The object is made from argc() and argv(), which live
// as long as this; once it is made, applicationMade() hands the toolkit's messages on.
class Start
{
public:
    // Reads the arguments after argv[0]. --help, --help-all and --version are answered on the
    // terminal and end the process (status 0). A refusal is said on stderr; refused() then tells
    // the program to end with kExitNoStart.
    Start(int argc, char** argv, Identity identity);
    Start(const Start&) = delete;
    Start& operator=(const Start&) = delete;

    bool refused() const { return m_refused; }
    const CommandLine::Reading& reading() const { return m_reading; }

    int& argc() { return m_argc; }
    char** argv() { return m_argv.data(); }
    // Hands on the toolkit's messages held while it reached the window system and names the
    // application (name, organisation, version).
    void applicationMade();

private:
    Identity m_identity;
    CommandLine::Reading m_reading;
    bool m_refused = false;
    QList<QByteArray> m_arguments;
    std::vector<char*> m_argv;
    int m_argc = 0;
};

// Qt's Chinese translations, the program's window font and its icon for the application object,
// and the look of a window whose command waits for the user store's lock: it waits beside the
// windows (Process::waitBesideWindows) instead of freezing them (the test runner calls it too, so
// tests see the dialogs and the waits a user sees).
void installLook();

// When LEDGERKEEPER_HOME is set but not an absolute path, says so in a box (the data root must
// not depend on the folder a program was started from) and returns true: the start is refused.
bool refuseRelativeHome();

}  // namespace ProgramStart
