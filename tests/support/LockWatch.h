#pragma once
// Another program that watches the lock a writer holds on a database file, as the system tells it:
// a forked copy of the test asks the kernel (fcntl F_GETLK) about the byte that SQLite locks for
// a writer (the reserved byte) again and again, and at each look the test asks for. The kernel
// never tells a process of its own locks, so only another process sees whether this one still
// holds its lock: on POSIX the close of any descriptor of a file lets go of every lock the
// process holds on it, silently, while SQLite goes on as though it held it.
//
// The watch begins with the first look that finds the byte held, and ends when the test ends it or
// when another file takes the name (a compaction's copy replacing the file): from then the
// locks are on a file that no longer has the name, and letting them go is the program's right.
#include "platform/Clock.h"

#include <QString>

#include <memory>
#include <vector>

#include <sys/types.h>

class LockWatch
{
public:
    // The watcher opens the file at path and looks once before this returns.
    explicit LockWatch(const QString& path);
    ~LockWatch();
    LockWatch(const LockWatch&) = delete;
    LockWatch& operator=(const LockWatch&) = delete;

    bool started() const { return m_watcher > 0; }
    // The watcher looks at once: whether another process (this one) holds the byte now.
    bool heldNow();
    // Looks once, ms after this call on the program's clock: a timer, so it fires while a busy
    // step keeps the event loop turning (during the program's pauses). timedLooks() holds what
    // each such look found, in the order they ran.
    void lookAfter(int ms);
    const std::vector<bool>& timedLooks() const { return m_timedLooks; }
    // What the watch found, once it has ended (end).
    struct Report {
        bool held = false;      // some look found the byte held
        bool letGo = false;     // a look after that found it free while the file still had its name
        bool replaced = false;  // another file took the name
        bool heldThroughout() const { return held && !letGo; }
    };
    // Ends the watch with a last look, and the watcher with it.
    Report end();

private:
    char ask(char command);
    pid_t m_watcher = -1;
    int m_commands = -1;
    int m_answers = -1;
    std::vector<std::unique_ptr<Clock::Timer>> m_timers;
    std::vector<bool> m_timedLooks;
};
