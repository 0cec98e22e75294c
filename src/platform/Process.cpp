#include "platform/Process.h"

#include "platform/Files.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <new>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define LK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LK_ADDRESS_SANITIZER 1
#endif
#endif

namespace Process {
namespace {

// The busy pointer for as long as the object lives (nothing without a window system).
class BusyPointer
{
public:
    BusyPointer()
        : m_set(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (m_set)
            QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    }
    ~BusyPointer()
    {
        if (m_set)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    bool m_set;
};

void killGroup(QProcess& process)
{
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    process.kill();
    process.waitForFinished(5000);
}

std::atomic<bool> g_stopping{false};

// The exit status of a child whose step ran out of memory.
constexpr int kOutOfMemoryStatus = 3;
constexpr int kFailedStatus = 4;

// The private writable memory this process has mapped now (its data segment, heap and anonymous
// mappings), in bytes; 0 when unknown.
qint64 dataSpace()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    qint64 kilobytes = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmData: %lld kB", &kilobytes) == 1)
            break;
    std::fclose(status);
    return kilobytes * 1024;
}

[[noreturn]] void runChild(const std::function<QByteArray()>& work, int fd, qint64 memoryBytes)
{
    // A signal meant for the program is the program's to answer; the child just ends.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::signal(signal, SIG_DFL);
    if (memoryBytes > 0) {
        // The ceiling holds the private memory the child maps; what the heap has free counts as
        // taken, since the child could use it without mapping anything.
        const qint64 reusable = static_cast<qint64>(::mallinfo2().fordblks);
        const rlim_t ceiling = static_cast<rlim_t>(dataSpace() + std::max<qint64>(memoryBytes - reusable, 0));
        const rlimit limit{ceiling, ceiling};
        ::setrlimit(RLIMIT_DATA, &limit);
    }
    QByteArray answer;
    try {
        answer = work();
    } catch (const std::bad_alloc&) {
        ::_exit(kOutOfMemoryStatus);
    }
    ::_exit(Files::writeAll(fd, answer.constData(), answer.size()) ? 0 : kFailedStatus);
}

}  // namespace

bool childMemoryBounded()
{
#ifdef LK_ADDRESS_SANITIZER
    return false;
#else
    return true;
#endif
}

void stopChildren(bool stop)
{
    g_stopping = stop;
}

ChildOutcome runInChild(const std::function<QByteArray()>& work, int limitMs, qint64 memoryBytes, QByteArray* answer)
{
    answer->clear();
    if (g_stopping)
        return ChildOutcome::Stopped;
#ifdef LK_ADDRESS_SANITIZER
    // The address sanitizer's allocator does not survive a fork while another thread holds its
    // locks, so under it the step runs here, held to neither bound (only a limit already spent
    // stops it before it starts).
    Q_UNUSED(memoryBytes);
    if (limitMs <= 0)
        return ChildOutcome::TimedOut;
    *answer = work();
    return ChildOutcome::Finished;
#endif
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return ChildOutcome::Failed;
    QElapsedTimer clock;
    clock.start();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        runChild(work, fds[1], childMemoryBounded() ? memoryBytes : 0);
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        return ChildOutcome::Failed;
    }
    // The answer is read as it comes, so a large one never blocks the child.
    bool ended = false;
    bool overdue = false;
    while (!ended) {
        const qint64 left = limitMs - clock.elapsed();
        if (left <= 0 || g_stopping) {
            overdue = true;
            break;
        }
        pollfd wait{fds[0], POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(std::min<qint64>(left, 100)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        char buffer[65536];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            answer->append(buffer, n);
        else if (n == 0 || errno != EINTR)
            ended = true;
    }
    ::close(fds[0]);
    if (!ended)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended) {
        answer->clear();
        return g_stopping ? ChildOutcome::Stopped : overdue ? ChildOutcome::TimedOut : ChildOutcome::Failed;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return ChildOutcome::Finished;
    answer->clear();
    return WIFEXITED(status) && WEXITSTATUS(status) == kOutOfMemoryStatus ? ChildOutcome::OutOfMemory
                                                                           : ChildOutcome::Failed;
}

Outcome runToEnd(QProcess& process, const QString& program, const QStringList& arguments, int limitMs)
{
    process.setChildProcessModifier([] { ::setsid(); });
    BusyPointer busy;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    process.start(program, arguments);
    limit.start(limitMs);
    if (process.state() != QProcess::NotRunning || process.error() != QProcess::FailedToStart)
        loop.exec();
    if (process.error() == QProcess::FailedToStart)
        return Outcome::FailedToStart;
    if (process.state() != QProcess::NotRunning) {
        killGroup(process);
        return Outcome::TimedOut;
    }
    return Outcome::Finished;
}

namespace {

// Keeps every window from the clerk's keys, clicks and closes while it lives: a command started
// meanwhile would run inside the one that waits.
class InputHeldBack : public QObject
{
public:
    InputHeldBack() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputHeldBack() override { QCoreApplication::instance()->removeEventFilter(this); }
    InputHeldBack(const InputHeldBack&) = delete;
    InputHeldBack& operator=(const InputHeldBack&) = delete;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        case QEvent::Close:
            if (event->spontaneous()) {
                event->ignore();
                return true;
            }
            return false;
        default:
            return false;
        }
    }
};

}  // namespace

void waitBesideWindows(const std::function<void()>& wait)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
        QThread::currentThread() != QCoreApplication::instance()->thread()) {
        wait();
        return;
    }
    // The windows show themselves disabled until the wait ends, the one whose command waits among
    // them (a window that was disabled already stays so); the focus comes back where it was.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    QList<QPointer<QWidget>> disabled;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->isEnabled()) {
            window->setEnabled(false);
            disabled << window;
        }
    }
    {
        InputHeldBack heldBack;
        runInBackground(wait);
    }
    for (const QPointer<QWidget>& window : std::as_const(disabled))
        if (window)
            window->setEnabled(true);
    if (focus && focus->isEnabled())
        focus->setFocus(Qt::OtherFocusReason);
}

void runInBackground(const std::function<void()>& work)
{
    BusyPointer busy;
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create(work));
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    thread->wait();
}

}  // namespace Process
