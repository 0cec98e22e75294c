#pragma once
// A kill at one chosen step: a forked copy of the test runs a piece of work and is killed
// (SIGKILL, as by the system) at the file layer's step number `step`, counted from one over
// every rename (just before it) and the moments just before and just after a settled set's
// journal is removed. The work's database connection is the child's own: the caller closes its
// connection before and opens it after.
#include <functional>

#include <sys/types.h>

// True when the child was killed at that step; false when the work ended before reaching it.
bool killedAtStep(int step, const std::function<void()>& work);
// The child stopped (SIGSTOP) at that step instead, alive and holding what it holds there (the
// user store's lock), for a test that kills it at a moment of its own choosing and reaps it: its
// process id, or -1 when the work ended before reaching the step.
pid_t stoppedAtStep(int step, const std::function<void()>& work);
