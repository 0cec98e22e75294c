/*
 * Runs work in a forked child whose file layer counts every rename and finish step and signals
 * itself when the count reaches step; the parent reads from the wait status whether the child died
 * or stopped.
 */
#include "support/KillAt.h"

#include "platform/Files.h"

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int g_step = 0;
int g_seen = 0;
int g_signal = SIGKILL;

void countStep()
{
    // With step 3, the third counted call sends the signal; step 0 never matches, so the work runs
    // to its end.
    if (++g_seen == g_step)
        ::kill(::getpid(), g_signal);
}

int renameCounted(const char* from, const char* to)
{
    // Counted before renaming, so a kill at this step leaves the rename undone.
    countStep();
    return std::rename(from, to);
}

// Forks the child that runs work and signals itself at step.
pid_t childSignalledAt(int step, int signal, const std::function<void()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        g_step = step;
        g_seen = 0;
        g_signal = signal;
        Files::setRenameForTests(&renameCounted);
        Files::setFinishStepForTests(&countStep);
        work();
        ::_exit(0);
    }
    return child;
}

}  // namespace

bool killedAtStep(int step, const std::function<void()>& work)
{
    const pid_t child = childSignalledAt(step, SIGKILL, work);
    if (child < 0)
        return false;
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

pid_t stoppedAtStep(int step, const std::function<void()>& work)
{
    const pid_t child = childSignalledAt(step, SIGSTOP, work);
    if (child < 0)
        return -1;
    int status = 0;
    ::waitpid(child, &status, WUNTRACED);
    return WIFSTOPPED(status) ? child : -1;
}
