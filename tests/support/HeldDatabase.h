#pragma once
// Another program that holds a database file: a forked copy of the test opens it with SQLite and
// keeps a lock on it until the holder goes: the exclusive lock a program that writes the file
// takes, or the shared lock of a reader's open transaction, which lets this process read but
// keeps its writes out. While one lives, the program's wait for another program's lock is cut to
// a moment, so a test of a lock that is kept does not sit through the whole wait; a lock held for
// a moment (letGoWhenWaitedFor) is waited for as long as the program waits. The holder counts
// the waits this process begins for a lock meanwhile (waits()), on whichever thread.
#include <QString>

#include <sys/types.h>

class HeldDatabase
{
public:
    enum class Hold {
        Locked,   // the exclusive lock, nothing written
        Reading,  // a reader's open transaction: the shared lock, which no save gets past
        // A save under way: its journal written and some of its pages already in the file, which
        // on its own is then no whole database. When the holder ends, the journal stays beside
        // the file, as after a program killed in the middle of a save.
        MidWrite,
    };
    explicit HeldDatabase(const QString& path, Hold hold = Hold::Locked);
    // The holder ends, and its lock with it; the program's lock wait is its own again.
    ~HeldDatabase();
    HeldDatabase(const HeldDatabase&) = delete;
    HeldDatabase& operator=(const HeldDatabase&) = delete;

    // Whether the holder took the lock (the file must be a database, its header not masked).
    bool held() const { return m_holder > 0; }
    // The holder lets the lock go as soon as this process begins to wait for it (on whichever
    // thread): a lock held for a moment, as by another program's commit.
    void letGoWhenWaitedFor();
    // How many waits for another program's lock this process has begun since the holder took
    // its lock (or since the last reset), each of them one lock wait at most.
    static int waits();
    static void resetWaits();

private:
    pid_t m_holder = -1;
    int m_release = -1;  // closed or written: the holder ends
};
