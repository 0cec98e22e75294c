#include "support/LockWatch.h"

#include "support/ForkedChild.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// SQLite's unix layer locks single bytes from its pending byte at 1 GiB on: the pending byte,
// then the byte a writer holds from its first change until its commit ends (reserved), then the
// readers' range.
constexpr off_t kReservedByte = 0x40000000 + 1;
// How often the watcher looks between the looks the test asks for.
constexpr int kLookEveryMs = 1;

// The watcher: looks until the test ends the watch or goes. Uses only calls that are safe in a
// child forked from a process with threads.
[[noreturn]] void watchLocks(const char* file, int commands, int answers)
{
    const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
    struct stat own{};
    if (fd < 0 || ::fstat(fd, &own) != 0) {
        (void)!::write(answers, "x", 1);
        ::_exit(1);
    }
    bool held = false;
    bool letGo = false;
    bool replaced = false;
    const auto look = [&] {
        if (replaced)
            return false;
        struct flock lock{};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = kReservedByte;
        lock.l_len = 1;
        if (::fcntl(fd, F_GETLK, &lock) != 0)
            return false;
        const bool now = lock.l_type != F_UNLCK;
        // A free byte counts only while the name still leads to the watched file after the look:
        // the program lets its locks go only after another file took the name.
        struct stat named{};
        if (::stat(file, &named) != 0 || named.st_ino != own.st_ino || named.st_dev != own.st_dev) {
            replaced = true;
            return now;
        }
        if (now)
            held = true;
        else if (held)
            letGo = true;
        return now;
    };
    look();
    (void)!::write(answers, "r", 1);
    for (;;) {
        struct pollfd ready{commands, POLLIN, 0};
        const int n = ::poll(&ready, 1, kLookEveryMs);
        if (n == 0) {
            look();
            continue;
        }
        char command = 0;
        if (n < 0 || ::read(commands, &command, 1) != 1)
            ::_exit(0);
        if (command == 'l') {
            (void)!::write(answers, look() ? "1" : "0", 1);
            continue;
        }
        look();
        const char report = char('0' + (held ? 1 : 0) + (letGo ? 2 : 0) + (replaced ? 4 : 0));
        (void)!::write(answers, &report, 1);
        ::_exit(0);
    }
}

}  // namespace

LockWatch::LockWatch(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    const ForkedChild child =
        forkWithPipes([&file](int commands, int answers) { watchLocks(file.constData(), commands, answers); });
    m_commands = child.commands;
    m_answers = child.answers;
    if (child.pid <= 0)
        return;
    char first = 0;
    if (::read(m_answers, &first, 1) == 1 && first == 'r') {
        m_watcher = child.pid;
        return;
    }
    ::close(m_commands);
    ::close(m_answers);
    m_commands = m_answers = -1;
    ::waitpid(child.pid, nullptr, 0);
}

LockWatch::~LockWatch()
{
    end();
}

char LockWatch::ask(char command)
{
    char answer = 0;
    if (m_watcher <= 0 || ::write(m_commands, &command, 1) != 1 || ::read(m_answers, &answer, 1) != 1)
        return 0;
    return answer;
}

bool LockWatch::heldNow()
{
    return ask('l') == '1';
}

void LockWatch::lookAfter(int ms)
{
    Clock::Timer* timer = m_timers.emplace_back(std::make_unique<Clock::Timer>()).get();
    QObject::connect(timer, &Clock::Timer::timeout, [this, timer] {
        timer->setEnabled(false);
        m_timedLooks.push_back(heldNow());
    });
    timer->setInterval(ms);
    timer->setEnabled(true);
}

LockWatch::Report LockWatch::end()
{
    Report report;
    if (m_watcher <= 0)
        return report;
    const int bits = ask('e') - '0';
    ::close(m_commands);
    ::close(m_answers);
    ::waitpid(m_watcher, nullptr, 0);
    m_watcher = -1;
    report.held = bits >= 0 && (bits & 1);
    report.letGo = bits >= 0 && (bits & 2);
    report.replaced = bits >= 0 && (bits & 4);
    return report;
}
