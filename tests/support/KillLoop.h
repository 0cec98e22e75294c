#pragma once
// A kill loop: a forked copy of the test runs a piece of work over and over and is killed
// with SIGKILL after a random delay; after each kill the test plays the next start and checks
// what the files look like. The child never returns into the test.
#include <functional>

struct KillLoopStats {
    int kills = 0;
    int childFailures = 0;  // children that ended by themselves (their work failed)
};

// round counts the child's passes of work, from 0; the first pass of each child is never killed
// (the delay counts from its end).
KillLoopStats killLoop(int kills, int maxDelayMicroseconds, const std::function<void(int round)>& work,
                       const std::function<void()>& afterKill);
