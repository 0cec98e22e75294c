#pragma once
// Running a helper program (the office suite, the print spooler) to its end from the window
// thread without freezing the windows: the event loop runs meanwhile and the pointer shows that
// the program is busy.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace Process {

enum class Outcome { Finished, FailedToStart, TimedOut };

// Starts program with arguments (an argument list, no shell) in process, which the caller has
// set up (channels, environment) and reads afterwards, and waits for its end while window events
// go on. The program leads a process group of its own; one that runs past limitMs is killed with
// every process it started.
Outcome runToEnd(QProcess& process, const QString& program, const QStringList& arguments, int limitMs);

}  // namespace Process
