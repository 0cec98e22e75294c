#pragma once
// Another program that holds a database file: a forked copy of the test opens it with SQLite and
// takes its exclusive lock, as a program that writes the file does, and keeps it until the holder
// goes. While one lives, the program's wait for another program's lock is cut to a moment, so a
// test of a lock that is kept does not sit through the whole wait; a lock held for a moment
// (letGoWhenWaitedFor) is waited for as long as the program waits.
#include <QString>

#include <sys/types.h>

class HeldDatabase
{
public:
    enum class Hold {
        Locked,  // the exclusive lock, nothing written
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

private:
    pid_t m_holder = -1;
    int m_release = -1;  // closed or written: the holder ends
};
