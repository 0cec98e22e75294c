#pragma once
// Start of the program: the application object, the platform it runs on and the first window,
// the program's version, and the lock that keeps a second copy of the program from running.
#include <QString>

namespace Application {

int run(int argc, char** argv);
// Qt's Chinese translations and the program's icon for the application object (the test runner
// calls it too, so tests see the dialogs a user sees).
void installLook();

// The program's version, shown by the splash and About windows.
constexpr int kVersionMajor = 3;
constexpr int kVersionMinor = 1;
constexpr int kVersionRevision = 0;
// The file description that starts the version texts.
QString fileDescription();
// major "." minor "." revision
QString versionNumber();

// Takes the installation's instance lock for this process. True when this process holds it
// (also when it already did); false when another running copy of the program holds it.
bool claimSingleInstance();
// Gives the lock up (tests; the end of the program releases it by itself).
void releaseSingleInstance();

}  // namespace Application
