#pragma once
// A kill at one chosen step: a forked copy of the test runs a piece of work and is killed
// (SIGKILL, as by the system) at the file layer's step number `step`, counted from one over
// every rename (just before it) and the moments just before and just after a settled set's
// journal is removed. The work's database connection is the child's own: the caller closes its
// connection before and opens it after.
#include <functional>

// True when the child was killed at that step; false when the work ended before reaching it.
bool killedAtStep(int step, const std::function<void()>& work);
