#pragma once
// Start of the program: the application object, the platform it runs on and the first window,
// the program's version, and the lock that keeps a second copy of the program from running.
#include "shell/ProgramStart.h"

#include <QString>

namespace Application {

int run(int argc, char** argv);
// The look of every window and the refusal of a relative data root, shared with kduserset.
using ProgramStart::installLook;
using ProgramStart::refuseRelativeHome;

// The program's version, shown by the splash and About windows.
constexpr int kVersionMajor = 3;
constexpr int kVersionMinor = 1;
constexpr int kVersionRevision = 0;
// The file description that starts the version texts.
QString fileDescription();
// major "." minor "." revision
inline QString versionNumber()
{
    return QString::number(kVersionMajor) + u'.' + QString::number(kVersionMinor) + u'.' +
           QString::number(kVersionRevision);
}

// Takes the installation's instance lock for this process: an advisory lock on a file in the
// data root, held on an open descriptor for the process's life (the system drops it when the
// process ends, however it ends). True when this process holds it (also when it already did).
// False when another running copy holds it (whyNoLock left empty), or when no lock can be had
// at all (whyNoLock says why, for the clerk): either way this copy must not run. A refusal is
// logged.
bool claimSingleInstance(QString* whyNoLock = nullptr);
// Gives the lock up (tests; the end of the program releases it by itself).
void releaseSingleInstance();

// The exit status of a start that is refused: another copy runs on the data root, no instance
// lock can be had there, LEDGERKEEPER_HOME is not an absolute path, or a set of files left half
// replaced can be neither finished nor undone. (1 stands for a command
// line the program does not take, for a start without a graphical session and for one on a
// Wayland display alone without the toolkit's Wayland plugin: ProgramStart::kExitNoStart.)
constexpr int kExitStartRefused = 2;

// The environment variable by which the installed launcher passes the name the user typed, so
// the program's answers on the terminal name the command the user knows.
inline constexpr char kLauncherNameVariable[] = "LEDGERKEEPER_LAUNCHER";

}  // namespace Application
