#pragma once
// Running a helper program (the office suite, the print spooler) to its end from the window
// thread without freezing the windows: the event loop runs meanwhile and the pointer shows that
// the program is busy.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace Process {

enum class Outcome { Finished, FailedToStart, TimedOut };

// Starts program with arguments (an argument list, no shell) in process, which the caller has
// set up (channels, environment) and reads afterwards, and waits for its end while window events
// go on. The program leads a process group of its own; one that runs past limitMs is killed with
// every process it started.
Outcome runToEnd(QProcess& process, const QString& program, const QStringList& arguments, int limitMs);

// Runs a long step of our own on a worker thread and waits for its end the same way: window
// events go on and the pointer shows that the program is busy. The step may only work on values
// it owns or that the caller keeps alive (files, parsed documents), never on windows, timers or
// the database connection, which belong to the window thread.
void runInBackground(const std::function<void()>& work);

}  // namespace Process
