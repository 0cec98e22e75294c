/*
 * Fails reads of the file layer by hooking Files for as long as a FailingReads lives. The
 * constructor stores the endings and byte limit in one process-wide state and resets its counters.
 * The hook names each descriptor's file through /proc/self/fd and decides, under the state's
 * mutex, whether the read passes. It records each failure for failed() and failedFiles().
 */
#include "support/FailingReads.h"

#include "platform/Files.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>
#include <unistd.h>

namespace {

// Shared by the static hook and every instance, so only one script holds at a time; the mutex
// guards each field.
struct FailingReadsState {
    std::mutex lock;
    QStringList endings;
    qint64 firstBytes = 0;
    int failed = 0;
    QStringList files;
};

FailingReadsState& failingReadsState()
{
    static FailingReadsState s;
    return s;
}

// The path the open file fd was opened under, as the system names it now.
QString pathOfDescriptor(int fd)
{
    char target[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    // readlink writes no terminating null, so the length n bounds the name; n of 0 or -1 gives an
    // empty path, which no non-empty ending matches.
    const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
    return n > 0 ? QFile::decodeName(QByteArray(target, static_cast<int>(n))) : QString();
}

}  // namespace

FailingReads::FailingReads(QStringList endings, qint64 firstBytes)
{
    FailingReadsState& s = failingReadsState();
    {
        const std::lock_guard<std::mutex> hold(s.lock);
        s.endings = std::move(endings);
        s.firstBytes = firstBytes;
        s.failed = 0;
        s.files.clear();
    }
    Files::setReadForTests(&FailingReads::read);
}

FailingReads::~FailingReads()
{
    Files::setReadForTests(nullptr);
}

int FailingReads::failed() const
{
    FailingReadsState& s = failingReadsState();
    const std::lock_guard<std::mutex> hold(s.lock);
    return s.failed;
}

QStringList FailingReads::failedFiles() const
{
    FailingReadsState& s = failingReadsState();
    const std::lock_guard<std::mutex> hold(s.lock);
    return s.files;
}

ssize_t FailingReads::read(int fd, void* buffer, size_t size)
{
    FailingReadsState& s = failingReadsState();
    const QString path = pathOfDescriptor(fd);
    const std::lock_guard<std::mutex> hold(s.lock);
    // No endings means every read matches.
    bool matches = s.endings.isEmpty();
    for (const QString& ending : s.endings)
        matches = matches || path.endsWith(ending);
    if (!matches)
        return ::read(fd, buffer, size);
    // Bytes before firstBytes are given; the read that would reach past them fails.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    // With firstBytes 10, a 4096-byte read at offset 0 gives 10 bytes and the next read, at offset
    // 10, fails; with firstBytes 0, or when the offset cannot be read, the first read fails.
    if (at >= 0 && at < s.firstBytes)
        return ::read(fd, buffer, static_cast<size_t>(std::min<qint64>(static_cast<qint64>(size), s.firstBytes - at)));
    ++s.failed;
    // Each path is listed once, in the order it first failed.
    if (!s.files.contains(path))
        s.files << path;
    errno = EIO;
    return -1;
}
