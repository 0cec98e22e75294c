#pragma once
// The end of the program when the desktop or the terminal asks for it: SIGTERM (logout,
// shutdown, `kill`), SIGHUP (the terminal went away) and SIGINT (Ctrl+C in the terminal the
// program was started from). The signal only wakes the event loop; the program then takes
// the ordinary exit steps of the main window without asking anything (unsaved typing in a
// register window is dropped, no message box waits for an answer), so the database is closed,
// backed up and noted as left cleanly, and the event loop ends. Before the main window is up
// (the start-up check already took the database file in hand), the file is left as an exit
// leaves it all the same.
namespace Termination {

// Catches SIGTERM, SIGHUP and SIGINT for the rest of the process's life (once an application object
// exists).
void install();

// True once a signal asked the program to end: the exit steps ask nothing then.
bool requested();
// The signal that asked (0 when none did).
int signalNumber();

// Forgets a request, gives the dialogs back and leaves the signals to their default (tests).
void resetForTests();

}  // namespace Termination
