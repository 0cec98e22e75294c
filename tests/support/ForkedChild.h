#pragma once
// A forked copy of the test that plays another program: it runs one function with a pipe that
// brings it the test's commands and a pipe that takes its answers back, and it ends with the test
// (it is killed when the test's process goes).
#include <functional>

#include <sys/types.h>

struct ForkedChild {
    pid_t pid = -1;     // -1 when no copy could be started
    int commands = -1;  // the test writes its commands here
    int answers = -1;   // and reads the answers here
};

// Starts the copy, which runs body(its end of the commands, its end of the answers) and then
// ends. When the pipes or the fork fail, nothing is left open and pid is -1.
ForkedChild forkWithPipes(const std::function<void(int commands, int answers)>& body);
