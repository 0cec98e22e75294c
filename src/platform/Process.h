#pragma once
// Running a helper program (the office suite, the print spooler) to its end from the window
// thread without freezing the windows: the event loop runs meanwhile and the pointer shows that
// the program is busy.
#include <QByteArray>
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

// Waits for another program on a worker thread in the same way (wait only waits and takes what it
// waited for, touching nothing of the windows), while the windows show that the program is
// working: the pointer is busy, the windows' controls are disabled (the one whose command waits
// among them), they go on drawing themselves, and none takes a key, a click or a close until the
// wait ends; then the focus is back where it was. Called off the window thread, or in a program
// without windows, wait runs where it stands.
void waitBesideWindows(const std::function<void()>& wait);

enum class ChildOutcome { Finished, TimedOut, OutOfMemory, Failed, Stopped };

// Runs a step of our own in a child process (a fork of this one: the same code, nothing to
// install or find) and waits for its end, at most limitMs; the calling thread waits, so call it
// from a worker thread (runInBackground) where windows must keep answering. The child may take
// memoryBytes of memory on top of what this process holds when it starts, and no more: past it
// allocations fail and the step ends as OutOfMemory. A step that runs past the limit is
// killed. work's answer comes back as bytes in *answer. The child ends with _exit, without exit
// handlers, so it changes nothing of this process; of this process's threads only the calling
// one lives on in it, so work must only compute and read files (no windows, no event loop, no
// database, no logging). Under the address sanitizer, whose allocator a fork of a process with
// other threads may leave locked, the step runs in this process instead, without the bounds.
ChildOutcome runInChild(const std::function<QByteArray()>& work, int limitMs, qint64 memoryBytes, QByteArray* answer);
// Whether runInChild holds the child to its memory ceiling. Not under the address sanitizer,
// whose shadow memory no ceiling of a child's own could allow for.
bool childMemoryBounded();
// Kills the children of runInChild that run now and every one started later: the program ends.
// With false, children run again (for tests that end the program and go on).
void stopChildren(bool stop = true);

}  // namespace Process
