#pragma once
// Another program that works on a database file at the moments a test chooses, in the middle of
// one of the program's steps: a forked copy of the test, started before the program takes a lock
// on the file, opens it with SQLite and runs each statement the test hands it, without waiting for
// a lock. It is started early because SQLite keeps one account of a process's locks on each file:
// a copy forked while this process holds a lock would find that lock in its own memory and be
// refused by it, never by the system's lock that another program meets.
#include <QByteArray>
#include <QString>

#include <sys/types.h>

class AnotherProgram
{
public:
    explicit AnotherProgram(const QString& path);
    // The program ends, and every lock it holds with it.
    ~AnotherProgram();
    AnotherProgram(const AnotherProgram&) = delete;
    AnotherProgram& operator=(const AnotherProgram&) = delete;

    bool started() const { return m_program > 0; }
    // Runs sql (one or more statements) and answers SQLite's result code: SQLITE_BUSY when a lock
    // kept it out, -1 when the program is not there. A transaction that sql leaves open keeps its
    // locks until the next statement or the end ("BEGIN; SELECT …" reads and keeps saves out).
    int run(const QByteArray& sql);

private:
    pid_t m_program = -1;
    int m_commands = -1;
    int m_answers = -1;
};
