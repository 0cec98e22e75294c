#pragma once
// A lock that several programs take in turn on one lock file, so that each of them changes a file
// they share (the user store) from what the other one last wrote. The lock lies on the lock file,
// never on the shared file itself: that one is replaced whole by a rename, and a lock on the
// replaced file would guard nothing. It is an flock() lock on an open file description of its own,
// so it belongs to this object alone: another FileLock of the same process waits for it as another
// program does, closing some other descriptor of the file never drops it, and a program that dies
// drops it at once.
#include <QString>

class FileLock
{
public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock of the file at path (made with mode 0600 when missing; its folder must
    // exist), waiting up to waitMs milliseconds while another holder keeps it. False when it was
    // not taken: busy() says whether another holder kept it all that time, else *code holds the
    // errno of the lock file that could not be opened or locked.
    bool take(const QString& path, int waitMs, int* code = nullptr);
    bool busy() const { return m_busy; }
    bool held() const { return m_fd >= 0; }
    // Gives the lock back (nothing when it is not held).
    void release();

private:
    int m_fd = -1;
    bool m_busy = false;
};
