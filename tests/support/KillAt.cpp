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

void countStep()
{
    if (++g_seen == g_step)
        ::kill(::getpid(), SIGKILL);
}

int renameCounted(const char* from, const char* to)
{
    countStep();
    return std::rename(from, to);
}

}  // namespace

bool killedAtStep(int step, const std::function<void()>& work)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        g_step = step;
        g_seen = 0;
        Files::setRenameForTests(&renameCounted);
        Files::setFinishStepForTests(&countStep);
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
