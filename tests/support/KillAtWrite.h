#pragma once
// A kill at one of SQLite's page writes: a forked copy of the test runs a piece of work and is
// killed (SIGKILL, as by the system) right before write number `write`, counted from one over
// every write and truncation SQLite makes to a database file, every write of a rollback journal's
// header and every removal of a rollback journal (FailingDisk::setWriteStep), on the connections
// the work opens. SQLite's syncs in the child return at once (a killed process loses nothing the system
// holds). The work's database connection is the child's own: the caller closes its connection
// before and opens it after, and the work opens the one it uses.
#include <functional>

#include <sys/types.h>

// True when the child was killed at that write; false when the work ended before reaching it.
bool killedAtWrite(int write, const std::function<void()>& work);
// The child stopped (SIGSTOP) right before that write instead, alive and holding what it holds
// there (the user store's lock, the database's locks), for a test that kills it at a moment of
// its own choosing and reaps it: its process id, or -1 when the work ended before the write.
pid_t stoppedAtWrite(int write, const std::function<void()>& work);
// How many such writes the work makes when nothing kills it (in a forked copy as well; what it
// writes stays, so the caller puts its files back before the kill). A kill at the last one, the
// journal's removal, leaves the whole save written and its journal hot.
int writesMadeBy(const std::function<void()>& work);
