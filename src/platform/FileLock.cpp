#include "platform/FileLock.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

bool FileLock::take(const QString& path, int waitMs, int* code)
{
    release();
    m_busy = false;
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (code)
            *code = errno;
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return true;
        }
        const int cause = errno;
        if (cause == EINTR)
            continue;
        if (cause != EWOULDBLOCK || waited.elapsed() >= waitMs) {
            m_busy = cause == EWOULDBLOCK;
            if (code)
                *code = cause;
            ::close(fd);
            return false;
        }
        // The other holder's change takes a few milliseconds; a blocking flock could not be
        // given up after waitMs.
        const timespec pause{0, 2'000'000};
        ::nanosleep(&pause, nullptr);
    }
}

void FileLock::release()
{
    // Closing the only descriptor of the open file description gives the lock back.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
