#include "platform/WorkFolder.h"

#include "platform/Log.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The names of the work folders, by WorkFolder::Kind; mkdtemp() adds six letters or digits.
const char* const kWorkFolderNames[] = {"lk-print-", "lk-office-"};
constexpr int kWorkFolderSuffix = 6;

WorkFolders::StaleCheckedFunction g_workFolderStaleChecked = nullptr;

// Whether name is one that WorkFolder gives: one of the names above as it is written, and the
// six letters or digits of mkdtemp(), nothing else. A clerk's "LK-PRINT-Backup" is not.
bool isWorkFolderName(const char* name)
{
    for (const char* prefix : kWorkFolderNames) {
        const size_t length = std::strlen(prefix);
        if (std::strncmp(name, prefix, length) != 0)
            continue;
        const char* rest = name + length;
        for (int i = 0; i < kWorkFolderSuffix; ++i) {
            const char c = rest[i];
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
                return false;
        }
        return rest[kWorkFolderSuffix] == '\0';
    }
    return false;
}

// Where a tree lies: its device, and the mount it is reached through. Two bind mounts of one
// file system share the device and differ in the mount.
struct TreeMount {
    dev_t device;
    std::uint64_t id;
};

// The mount of the file open at fd as /proc tells it, for a kernel whose statx() does not.
bool workFolderMountFromProc(int fd, std::uint64_t* id)
{
    const QByteArray path = "/proc/self/fdinfo/" + QByteArray::number(fd);
    const int info = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (info < 0)
        return false;
    char text[1024];
    const ssize_t size = ::read(info, text, sizeof text - 1);
    ::close(info);
    if (size <= 0)
        return false;
    text[size] = '\0';
    const char* line = std::strstr(text, "mnt_id:");
    if (!line)
        return false;
    char* end = nullptr;
    *id = std::strtoull(line + 7, &end, 10);
    return end != line + 7;
}

// The mount of the file open at fd, and whether fd is the root of a mount. False when neither
// statx() nor /proc tells the mount.
bool mountOf(int fd, std::uint64_t* id, bool* mountRoot)
{
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID)) {
        *id = sx.stx_mnt_id;
        *mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
        return true;
    }
    *mountRoot = false;
    return workFolderMountFromProc(fd, id);
}

// Whether the folder open at fd lies on mount and is no mount point of its own there; its
// status in *st.
bool onTreeMount(int fd, const TreeMount& mount, struct stat* st)
{
    std::uint64_t id = 0;
    bool mountRoot = false;
    return ::fstat(fd, st) == 0 && st->st_dev == mount.device && mountOf(fd, &id, &mountRoot) && id == mount.id &&
           !mountRoot;
}

// One folder on the way down a tree: its name in the folder above, which folder it is (to know
// it again on the way up), and the folders in it still to remove.
struct TreeLevel {
    QByteArray name;
    dev_t device;
    ino_t inode;
    QList<QByteArray> folders;
};

bool isDotEntry(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void closeKeepingErrno(int fd)
{
    const int code = errno;
    ::close(fd);
    errno = code;
}

enum class Entered {
    Yes,         // open for reading in *fd
    Gone,        // no such name
    MountPoint,  // a mount point, or not on the tree's mount: never entered
    No,          // no folder, a link, or it cannot be opened (errno)
};

// Opens the folder name in the folder at for reading: the folder that is there now, not one a
// link names, and only when it lies on mount and is no mount point. A folder of owner that is
// closed to its owner is opened up (0700) first, through the descriptor that was checked.
Entered enterTreeFolder(int at, const char* name, const TreeMount& mount, uid_t owner, struct stat* st, int* fd)
{
    const int handle = ::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0)
        return errno == ENOENT ? Entered::Gone : Entered::No;
    if (!onTreeMount(handle, mount, st)) {
        ::close(handle);
        errno = EXDEV;
        return Entered::MountPoint;
    }
    if ((st->st_mode & S_IRWXU) != S_IRWXU && st->st_uid == owner) {
        // A descriptor opened as a path has no fchmod(); its entry under /proc names the same folder.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(handle);
        ::chmod(self.constData(), S_IRWXU);
    }
    *fd = ::openat(handle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    closeKeepingErrno(handle);
    if (*fd < 0)
        return Entered::No;
    // The folder opened is the one checked.
    struct stat opened {};
    if (!onTreeMount(*fd, mount, &opened) || opened.st_ino != st->st_ino) {
        ::close(*fd);
        *fd = -1;
        errno = EXDEV;
        return Entered::MountPoint;
    }
    *st = opened;
    return Entered::Yes;
}

// Removes all but the folders from the folder open at fd and notes those in level; a file that
// is a mount point stays, and *kept tells so. False with errno when it cannot be read or an
// entry cannot be removed.
bool clearTreeFolder(int fd, TreeLevel* level, bool* kept)
{
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);  // fdopendir() takes its descriptor over
    DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir) {
        if (copy >= 0)
            closeKeepingErrno(copy);
        return false;
    }
    bool ok = true;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            ok = errno == 0;
            break;
        }
        if (isDotEntry(entry->d_name))
            continue;
        struct stat st {};
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            ok = false;
            break;
        }
        // A link, whatever it names, goes as a name of its own.
        if (S_ISDIR(st.st_mode))
            level->folders.append(QByteArray(entry->d_name));
        else if (::unlinkat(fd, entry->d_name, 0) != 0 && errno != ENOENT) {
            if (errno == EBUSY) {
                *kept = true;
                continue;
            }
            ok = false;
            break;
        }
    }
    const int code = errno;
    ::closedir(dir);
    errno = code;
    return ok;
}

// Removes the empty folder name from the folder open at at, when the name still leads to the
// folder known as device and inode (the one emptied): another folder put under the name
// meanwhile stays. False with errno when it is not removed.
bool removeEmptiedFolder(int at, const QByteArray& name, dev_t device, ino_t inode)
{
    struct stat st {};
    if (::fstatat(at, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_dev != device || st.st_ino != inode) {
        errno = ESTALE;
        return false;
    }
    return ::unlinkat(at, name.constData(), AT_REMOVEDIR) == 0;
}

// Removes the folder name in the folder open at parent, which the caller opened at top (its
// status st) and checked to lie on mount: everything under it through descriptors, down to a
// folder that holds no folder, removing the rest on the way, then one step up by "..", known
// again as the folder that was left, and the empty folder removed there; last the folder
// itself. One descriptor is open at a time and no path is ever formed, so the depth does not
// matter. top stays open (a lock held on it lasts until the caller closes it). False when
// something stays; label names the tree in the log.
bool removeCheckedTree(int parent, const QByteArray& name, int top, const struct stat& st, const TreeMount& mount,
                       const QString& label)
{
    QList<TreeLevel> way{{name, st.st_dev, st.st_ino, {}}};
    bool kept = false;  // a mount point stays, and so do the folders that hold it
    const char* failure = nullptr;
    int fd = ::fcntl(top, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        failure = "cannot enter a folder";
    else if (!clearTreeFolder(fd, &way.last(), &kept))
        failure = "cannot empty a folder";
    while (!failure) {
        if (!way.last().folders.isEmpty()) {
            const QByteArray child = way.last().folders.takeLast();
            struct stat childStat {};
            int inner = -1;
            const Entered entered = enterTreeFolder(fd, child.constData(), mount, st.st_uid, &childStat, &inner);
            if (entered == Entered::MountPoint) {
                qCWarning(lkFiles).noquote() << "left a mount point" << way.size() << "levels down in" << label;
                kept = true;
            } else if (entered == Entered::No) {
                failure = "cannot enter a folder";
            }
            if (entered != Entered::Yes)
                continue;
            ::close(fd);
            fd = inner;
            way.append({child, childStat.st_dev, childStat.st_ino, {}});
            if (!clearTreeFolder(fd, &way.last(), &kept))
                failure = "cannot empty a folder";
            continue;
        }
        if (way.size() == 1)
            break;  // back at the top, which holds nothing but what was kept
        const TreeLevel done = way.takeLast();
        const int outer = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat above {};
        if (outer < 0 || ::fstat(outer, &above) != 0 || above.st_dev != way.last().device ||
            above.st_ino != way.last().inode) {
            if (outer >= 0)
                ::close(outer);
            failure = "the folder above moved";
            break;
        }
        ::close(fd);
        fd = outer;
        if (!removeEmptiedFolder(fd, done.name, done.device, done.inode) && errno != ENOENT &&
            !(kept && errno == ENOTEMPTY))
            failure = "cannot remove a folder";
    }
    if (fd >= 0)
        ::close(fd);
    if (!failure && !kept && !removeEmptiedFolder(parent, name, st.st_dev, st.st_ino))
        failure = errno == ESTALE || errno == ENOENT ? "its name no longer leads to it" : "cannot remove it";
    if (failure)
        qCWarning(lkFiles).noquote() << "cannot remove" << label << ':' << failure << (way.size() - 1)
                                     << "levels down:" << std::strerror(errno);
    return !failure && !kept;
}

// The folder open at fd as the place a tree hangs: its device and mount.
bool treeMountOf(int fd, TreeMount* mount)
{
    struct stat st {};
    bool mountRoot = false;
    if (::fstat(fd, &st) != 0 || !mountOf(fd, &mount->id, &mountRoot))
        return false;
    mount->device = st.st_dev;
    return true;
}

}  // namespace

namespace WorkFolders {

QString temporaryFolder()
{
    // Qt's temporary path is TMPDIR made canonical, or /tmp; empty when TMPDIR names nothing.
    const QString temp = QDir::tempPath();
    if (!temp.isEmpty() && temp != QLatin1String("/") && QFileInfo(temp).isDir())
        return temp;
    const QString fallback = QDir(QStringLiteral("/tmp")).canonicalPath();
    const QByteArray tmpdir = qgetenv("TMPDIR");
    if (fallback.isEmpty() || fallback == QLatin1String("/") || !QFileInfo(fallback).isDir()) {
        qCWarning(lkFiles).noquote() << "no temporary folder: TMPDIR" << QString::fromLocal8Bit(tmpdir)
                                     << "and /tmp are no folders";
        return {};
    }
    qCWarning(lkFiles).noquote() << "TMPDIR" << QString::fromLocal8Bit(tmpdir)
                                 << "is no folder for temporary files; using" << fallback;
    return fallback;
}

QString makeTemporaryFolder(const QString& prefix)
{
    const QString folder = temporaryFolder();
    if (folder.isEmpty())
        return {};
    QByteArray name = QFile::encodeName(folder + u'/' + prefix + QString(kWorkFolderSuffix, u'X'));
    if (!::mkdtemp(name.data())) {
        qCWarning(lkFiles).noquote() << "cannot make a folder in" << folder << ':' << std::strerror(errno);
        return {};
    }
    return QFile::decodeName(name);
}

bool removeTree(const QString& path)
{
    const QFileInfo info(QDir::cleanPath(path));
    const QByteArray name = QFile::encodeName(info.fileName());
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    const int parent = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    TreeMount mount{};
    struct stat top {};
    if (parent < 0 || !treeMountOf(parent, &mount) ||
        ::fstatat(parent, name.constData(), &top, AT_SYMLINK_NOFOLLOW) != 0) {
        const bool gone = errno == ENOENT;
        if (parent >= 0)
            ::close(parent);
        if (!gone)
            qCWarning(lkFiles).noquote() << "cannot remove" << path << ':' << std::strerror(errno);
        return gone;
    }
    if (!S_ISDIR(top.st_mode)) {
        const bool removed = ::unlinkat(parent, name.constData(), 0) == 0 || errno == ENOENT;
        ::close(parent);
        return removed;
    }
    int fd = -1;
    bool removed = false;
    switch (enterTreeFolder(parent, name.constData(), mount, top.st_uid, &top, &fd)) {
    case Entered::Yes:
        removed = removeCheckedTree(parent, name, fd, top, mount, path);
        ::close(fd);
        break;
    case Entered::Gone:
        removed = true;
        break;
    case Entered::MountPoint:
        qCWarning(lkFiles).noquote() << "cannot remove" << path << ": a mount point";
        break;
    case Entered::No:
        qCWarning(lkFiles).noquote() << "cannot remove" << path << ':' << std::strerror(errno);
        break;
    }
    ::close(parent);
    return removed;
}

int removeStale()
{
    const QString temp = temporaryFolder();
    if (temp.isEmpty())
        return 0;
    const int folder = ::open(QFile::encodeName(temp).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    TreeMount here{};
    if (folder < 0 || !treeMountOf(folder, &here)) {
        qCWarning(lkFiles).noquote() << "cannot look for work folders in" << temp << ':' << std::strerror(errno);
        if (folder >= 0)
            ::close(folder);
        return 0;
    }
    // The names as bytes, in the case WorkFolder writes them.
    QList<QByteArray> names;
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr) {
        while (const dirent* entry = ::readdir(dir)) {
            if (isWorkFolderName(entry->d_name))
                names.append(QByteArray(entry->d_name));
        }
        ::closedir(dir);
    } else if (copy >= 0) {
        ::close(copy);
    }
    const uid_t self = ::geteuid();
    int removed = 0;
    for (const QByteArray& name : names) {
        // Ours only, no mount point, and not while the run that made it holds its lock; what is
        // removed is the folder checked here.
        struct stat st {};
        int fd = -1;
        const QString path = temp + u'/' + QFile::decodeName(name);
        const Entered entered = enterTreeFolder(folder, name.constData(), here, self, &st, &fd);
        if (entered == Entered::MountPoint)
            qCWarning(lkFiles).noquote() << "left a mount point:" << path;
        if (entered != Entered::Yes)
            continue;
        if (st.st_uid == self && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (g_workFolderStaleChecked)
                g_workFolderStaleChecked(path);
            if (removeCheckedTree(folder, name, fd, st, here, path))
                ++removed;
        }
        ::close(fd);
    }
    ::close(folder);
    if (removed > 0)
        qCInfo(lkFiles).noquote() << "removed" << removed << "work folders that ended runs left in" << temp;
    return removed;
}

void setStaleCheckedForTests(StaleCheckedFunction checked)
{
    g_workFolderStaleChecked = checked;
}

}  // namespace WorkFolders

WorkFolder::WorkFolder(Kind kind, const QString& parent)
{
    const QString folder = parent.isEmpty() ? WorkFolders::temporaryFolder() : parent;
    if (folder.isEmpty())
        return;
    // The start of another copy may meet the new folder before it is locked; that copy removes it
    // whole before it lets go of the lock, so a folder found removed is made anew.
    for (int attempt = 0; attempt < 3 && m_lock < 0; ++attempt) {
        QByteArray name = QFile::encodeName(folder + u'/' + QLatin1String(kWorkFolderNames[static_cast<int>(kind)]) +
                                            QString(kWorkFolderSuffix, u'X'));
        if (!::mkdtemp(name.data())) {
            qCWarning(lkFiles).noquote() << "cannot make a work folder in" << folder << ':' << std::strerror(errno);
            return;
        }
        const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int locked = -1;
        if (fd >= 0) {
            do
                locked = ::flock(fd, LOCK_EX);
            while (locked != 0 && errno == EINTR);
        }
        struct stat st {};
        if (locked == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
            m_lock = fd;
            m_path = QFile::decodeName(name);
        } else if (fd >= 0) {
            ::close(fd);
        }
    }
}

WorkFolder::~WorkFolder()
{
    if (!isValid())
        return;
    WorkFolders::removeTree(m_path);
    ::close(m_lock);
}
