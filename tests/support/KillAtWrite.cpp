#include "support/KillAtWrite.h"

#include "support/FailingDisk.h"

#include <QCoreApplication>
#include <QEvent>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int g_killAtWrite = 0;
int g_writesSeen = 0;
int g_writeSignal = SIGKILL;

void countWrite()
{
    if (++g_writesSeen == g_killAtWrite)
        ::kill(::getpid(), g_writeSignal);
}

// The forked copy paints nothing: Qt paints large images on a pool of threads, which the fork
// did not copy, so a paint there would wait for them for ever. What the work does to the files
// does not depend on it.
class NoPainting : public QObject
{
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        return event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest ||
               event->type() == QEvent::UpdateLater;
    }
};

// What the forked copy does before its work: it counts SQLite's writes and paints nothing.
void prepareChild()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    g_writesSeen = 0;
    FailingDisk::setWriteStep(&countWrite);
    FailingDisk::setSyncing(false);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(new NoPainting);
}

}  // namespace

int writesMadeBy(const std::function<void()>& work)
{
    FailingDisk::install();
    int channel[2];
    if (::pipe(channel) != 0)
        return 0;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        g_killAtWrite = 0;
        prepareChild();
        work();
        ::write(channel[1], &g_writesSeen, sizeof g_writesSeen);
        ::_exit(0);
    }
    ::close(channel[1]);
    int writes = 0;
    if (child < 0 || ::read(channel[0], &writes, sizeof writes) != sizeof writes)
        writes = 0;
    ::close(channel[0]);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    return writes;
}

namespace {

// Forks the child that runs work and signals itself right before write.
pid_t childSignalledAtWrite(int write, int signal, const std::function<void()>& work)
{
    // Connections opened from here on, in the child as in this process, go through the layer.
    FailingDisk::install();
    const pid_t child = ::fork();
    if (child == 0) {
        g_killAtWrite = write;
        g_writeSignal = signal;
        prepareChild();
        work();
        ::_exit(0);
    }
    return child;
}

}  // namespace

bool killedAtWrite(int write, const std::function<void()>& work)
{
    const pid_t child = childSignalledAtWrite(write, SIGKILL, work);
    if (child < 0)
        return false;
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

pid_t stoppedAtWrite(int write, const std::function<void()>& work)
{
    const pid_t child = childSignalledAtWrite(write, SIGSTOP, work);
    if (child < 0)
        return -1;
    int status = 0;
    ::waitpid(child, &status, WUNTRACED);
    return WIFSTOPPED(status) ? child : -1;
}
