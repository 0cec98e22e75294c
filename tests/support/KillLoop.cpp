#include "support/KillLoop.h"

#include <QRandomGenerator>

#include <chrono>
#include <csignal>
#include <thread>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

KillLoopStats killLoop(int kills, int maxDelayMicroseconds, const std::function<void(int)>& work,
                       const std::function<void()>& afterKill)
{
    KillLoopStats stats;
    for (int i = 0; i < kills; ++i) {
        // The child says when its first pass is done: a fresh child is slow on its first pass
        // while it faults its memory in, so the delay counts from there and the kills spread
        // over passes at full speed.
        int ready[2];
        if (::pipe(ready) != 0)
            break;
        const pid_t child = ::fork();
        if (child < 0)
            break;
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(ready[0]);
            work(0);
            const char go = 1;
            [[maybe_unused]] const ssize_t written = ::write(ready[1], &go, 1);
            for (int round = 1;; ++round)
                work(round);
        }
        ::close(ready[1]);
        char go = 0;
        [[maybe_unused]] const ssize_t read = ::read(ready[0], &go, 1);
        ::close(ready[0]);
        const int delay = static_cast<int>(QRandomGenerator::global()->bounded(maxDelayMicroseconds + 1));
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFSIGNALED(status))
            ++stats.kills;
        else
            ++stats.childFailures;
        afterKill();
    }
    return stats;
}
