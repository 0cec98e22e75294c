/*
 * Mounts a size-limited tmpfs over a folder. The folder's content is first copied into a temporary
 * folder and then copied back onto the new mount. The destructor detaches the mount, so the
 * folder's earlier content shows again. fill and makeReadOnly act only when the mount succeeded.
 */
#include "support/SmallDisk.h"

#include "support/AppFixture.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

SmallDisk::SmallDisk(const QString& folder, int megabytes)
    : m_folder(folder)
{
    QTemporaryDir keep;
    // If the copy aside fails, or the mount fails below, the constructor returns with m_mounted
    // false and the folder untouched.
    if (!keep.isValid() || !copyTree(folder, keep.path()))
        return;
    const QByteArray options = "size=" + QByteArray::number(megabytes) + "m,mode=0700";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) !=
        0)
        return;
    m_mounted = true;
    copyTree(keep.path(), folder);
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

bool SmallDisk::fill()
{
    if (!m_mounted)
        return false;
    const int fd = ::open(QFile::encodeName(m_folder + QStringLiteral("/filler")).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Ever smaller pieces, down to one byte, until not even that fits.
    const QByteArray block(1024 * 1024, 'x');
    bool full = false;
    for (qsizetype piece = block.size(); piece > 0;) {
        const ssize_t n = ::write(fd, block.constData(), static_cast<size_t>(piece));
        if (n < 0 && errno == ENOSPC) {
            // After ENOSPC the piece halves: 1 MiB, 512 KiB and so on down to 1 byte. When even
            // one byte is refused, piece reaches 0 and the disk counts as full. A short write
            // keeps the same piece size.
            piece /= 2;
            full = piece == 0;
        } else if (n <= 0) {
            break;
        }
    }
    ::close(fd);
    return full;
}

bool SmallDisk::makeReadOnly()
{
    return m_mounted && ::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs",
                                MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}
