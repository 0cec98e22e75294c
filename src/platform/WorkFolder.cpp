#include "platform/WorkFolder.h"

#include "platform/Log.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <cerrno>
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

// Opens the folder name in the folder at for reading: the folder that is there now, not one a
// link names, and only on device. A folder of owner that is closed to its owner is opened up
// (0700) first, through the descriptor that was checked. -1 with errno when it cannot be entered.
int enterTreeFolder(int at, const char* name, dev_t device, uid_t owner, struct stat* st)
{
    const int handle = ::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0)
        return -1;
    if (::fstat(handle, st) != 0) {
        closeKeepingErrno(handle);
        return -1;
    }
    if (st->st_dev != device) {
        ::close(handle);
        errno = EXDEV;
        return -1;
    }
    if ((st->st_mode & S_IRWXU) != S_IRWXU && st->st_uid == owner) {
        // A descriptor opened as a path has no fchmod(); its entry under /proc names the same folder.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(handle);
        ::chmod(self.constData(), S_IRWXU);
    }
    const int fd = ::openat(handle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    closeKeepingErrno(handle);
    return fd;
}

// Removes all but the folders from the folder open at fd and notes those in level. False with
// errno when it cannot be read or an entry cannot be removed.
bool clearTreeFolder(int fd, TreeLevel* level)
{
    const int copy = ::dup(fd);  // fdopendir() takes its descriptor over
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
            ok = false;
            break;
        }
    }
    const int code = errno;
    ::closedir(dir);
    errno = code;
    return ok;
}

}  // namespace

namespace WorkFolders {

bool removeTree(const QString& path)
{
    const QFileInfo info(QDir::cleanPath(path));
    const QByteArray name = QFile::encodeName(info.fileName());
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    int fd = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat above {};
    struct stat top {};
    if (fd < 0 || ::fstat(fd, &above) != 0 || ::fstatat(fd, name.constData(), &top, AT_SYMLINK_NOFOLLOW) != 0) {
        const bool gone = errno == ENOENT;
        if (fd >= 0)
            ::close(fd);
        if (!gone)
            qCWarning(lkFiles).noquote() << "cannot remove" << path << ':' << std::strerror(errno);
        return gone;
    }
    if (!S_ISDIR(top.st_mode)) {
        const bool removed = ::unlinkat(fd, name.constData(), 0) == 0 || errno == ENOENT;
        ::close(fd);
        return removed;
    }
    // Down to a folder that holds no folder, removing the rest on the way; then one step up by
    // "..", known again as the folder that was left, and the empty folder removed there. One
    // descriptor is open at a time and no path is ever formed, so the depth does not matter.
    QList<TreeLevel> way{{QByteArray(), above.st_dev, above.st_ino, {name}}};
    const char* failure = nullptr;
    while (!failure) {
        if (!way.last().folders.isEmpty()) {
            const QByteArray child = way.last().folders.takeLast();
            struct stat st {};
            const int inner = enterTreeFolder(fd, child.constData(), top.st_dev, top.st_uid, &st);
            if (inner < 0) {
                if (errno != ENOENT)
                    failure = "cannot enter a folder";
                continue;
            }
            ::close(fd);
            fd = inner;
            way.append({child, st.st_dev, st.st_ino, {}});
            if (!clearTreeFolder(fd, &way.last()))
                failure = "cannot empty a folder";
            continue;
        }
        if (way.size() == 1)
            break;  // back where the tree hangs, which is gone
        const TreeLevel done = way.takeLast();
        const int outer = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st {};
        if (outer < 0 || ::fstat(outer, &st) != 0 || st.st_dev != way.last().device || st.st_ino != way.last().inode) {
            if (outer >= 0)
                ::close(outer);
            failure = "the folder above moved";
            break;
        }
        ::close(fd);
        fd = outer;
        if (::unlinkat(fd, done.name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            failure = "cannot remove a folder";
    }
    if (failure)
        qCWarning(lkFiles).noquote() << "cannot remove" << path << ':' << failure << (way.size() - 1)
                                     << "levels down:" << std::strerror(errno);
    ::close(fd);
    return !failure;
}

int removeStale()
{
    const QString temp = QDir::tempPath();
    const int folder = ::open(QFile::encodeName(temp).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat here {};
    if (folder < 0 || ::fstat(folder, &here) != 0) {
        if (folder >= 0)
            ::close(folder);
        return 0;
    }
    QStringList names;
    for (const char* prefix : kWorkFolderNames)
        names << QLatin1String(prefix) + QString(kWorkFolderSuffix, u'?');
    const QStringList found = QDir(temp).entryList(names, QDir::Dirs | QDir::NoSymLinks | QDir::Hidden | QDir::System);
    int removed = 0;
    for (const QString& name : found) {
        // Ours only, and not while the run that made it holds its lock.
        struct stat st {};
        const int fd = enterTreeFolder(folder, QFile::encodeName(name).constData(), here.st_dev, ::geteuid(), &st);
        if (fd < 0)
            continue;
        if (st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            WorkFolders::removeTree(temp + u'/' + name))
            ++removed;
        ::close(fd);
    }
    ::close(folder);
    if (removed > 0)
        qCInfo(lkFiles).noquote() << "removed" << removed << "work folders that ended runs left in" << temp;
    return removed;
}

}  // namespace WorkFolders

WorkFolder::WorkFolder(Kind kind, const QString& parent)
{
    const QString folder = parent.isEmpty() ? QDir::tempPath() : parent;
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
