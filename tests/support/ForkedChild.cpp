/*
 * Forks the test into a child that runs a body over two pipes, and returns the parent's ends; each
 * failure path closes whatever pipe ends it had opened.
 */
#include "support/ForkedChild.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

ForkedChild forkWithPipes(const std::function<void(int commands, int answers)>& body)
{
    int commands[2];
    int answers[2];
    if (::pipe(commands) != 0)
        return {};
    if (::pipe(answers) != 0) {
        ::close(commands[0]);
        ::close(commands[1]);
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(commands[1]);
        ::close(answers[0]);
        body(commands[0], answers[1]);
        ::_exit(0);
    }
    ::close(commands[0]);
    ::close(answers[1]);
    // The fork failed: the child's ends were already closed above, so ours go too.
    if (child < 0) {
        ::close(commands[1]);
        ::close(answers[0]);
        return {};
    }
    return {child, commands[1], answers[0]};
}
