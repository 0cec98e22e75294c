// Work folders that the office suite's sandbox writes into: whatever it leaves goes with the
// folder, by descriptor and byte names, never through a link; the start removes the folders
// that ended runs left and keeps those of a run still alive.
#include "platform/WorkFolder.h"
#include "support/OrdinaryUser.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray nameBytes(const QString& path)
{
    return QFile::encodeName(path);
}

// Everything in folder, hidden entries and links included.
QStringList entriesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

bool writeFileAt(int at, const char* name, qint64 size)
{
    const int fd = ::openat(at, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(1 << 16, 'x');
    bool ok = true;
    for (qint64 left = size; ok && left > 0; left -= block.size())
        ok = ::write(fd, block.constData(), static_cast<size_t>(std::min<qint64>(left, block.size()))) > 0;
    ::close(fd);
    return ok;
}

// depth folders named name in folder, one in the other, made by descriptor (the path soon
// passes PATH_MAX), with a file at the bottom.
bool nestFolders(const QByteArray& folder, const char* name, int depth)
{
    int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; fd >= 0 && i < depth; ++i) {
        const int inner = ::mkdirat(fd, name, 0700) == 0 ? ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        ::close(fd);
        fd = inner;
    }
    const bool made = fd >= 0 && writeFileAt(fd, "bottom", 10);
    if (fd >= 0)
        ::close(fd);
    return made;
}

bool writeFileIn(const QString& folder, const char* name)
{
    const int fd = ::open(nameBytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool written = fd >= 0 && writeFileAt(fd, name, 10);
    if (fd >= 0)
        ::close(fd);
    return written;
}

bool linkTo(const QString& target, const QString& name)
{
    return ::symlink(nameBytes(target).constData(), nameBytes(name).constData()) == 0;
}

class WorkFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(outside.path() + QStringLiteral("/folder")));
        QFile keep(outside.path() + QStringLiteral("/folder/keep.txt"));
        ASSERT_TRUE(keep.open(QIODevice::WriteOnly) && keep.write("outside") == 7);
    }
    // The folder outside, as it was made.
    void expectOutsideIntact() const
    {
        EXPECT_EQ(entriesIn(outside.path()), QStringList{QStringLiteral("folder")});
        EXPECT_EQ(entriesIn(outside.path() + QStringLiteral("/folder")), QStringList{QStringLiteral("keep.txt")});
        EXPECT_EQ(OrdinaryUser::modeOf(outside.path() + QStringLiteral("/folder")) & 0700, 0700u);
    }
    QString outsideFolder() const { return outside.path() + QStringLiteral("/folder"); }

    QTemporaryDir outside;
};

}  // namespace

// What a suite taken over by a document can leave in its folders, each of which a removal by path
// and text names stops at: the work folder goes whole, and nothing a link names is touched.
TEST_F(WorkFolderTest, WhateverIsLeftInAWorkFolderGoesWithItAndNoLinkIsFollowed)
{
    const struct {
        const char* label;
        std::function<bool(const QString&)> leave;
        bool asOrdinaryUser;  // folder modes count only for a user other than root
    } cases[] = {
        {"a 20 MB file whose name is no text",
         [](const QString& w) {
             const int fd = ::open(nameBytes(w).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
             const bool made = writeFileAt(fd, "\377\376", 20 * 1000 * 1000) && ::mkdirat(fd, "\377dir", 0700) == 0;
             ::close(fd);
             return made && nestFolders(nameBytes(w) + "/\377dir", "\376", 3);
         },
         false},
        {"3,000 folders one in the other, deeper than PATH_MAX",
         [](const QString& w) { return 3000 * 2 > PATH_MAX && nestFolders(nameBytes(w), "d", 3000); }, false},
        {"folders with long names past PATH_MAX",
         [](const QString& w) {
             return 20 * 256 > PATH_MAX && nestFolders(nameBytes(w), QByteArray(255, 'n').constData(), 20);
         },
         false},
        {"folders closed to their owner, one inside the other",
         [](const QString& w) {
             return nestFolders(nameBytes(w), "closed", 2) &&
                    OrdinaryUser::setMode(w + QStringLiteral("/closed/closed"), 0) &&
                    OrdinaryUser::setMode(w + QStringLiteral("/closed"), 0) && OrdinaryUser::setMode(w, 0);
         },
         true},
        {"links to a folder and a file outside, and a link to itself",
         [this](const QString& w) {
             return linkTo(outsideFolder(), w + QStringLiteral("/to-folder")) &&
                    linkTo(outsideFolder() + QStringLiteral("/keep.txt"), w + QStringLiteral("/to-file")) &&
                    linkTo(w + QStringLiteral("/self"), w + QStringLiteral("/self")) &&
                    QDir().mkdir(w + QStringLiteral("/sub")) &&
                    linkTo(QStringLiteral("../../") + QFileInfo(outside.path()).fileName(),
                           w + QStringLiteral("/sub/up"));
         },
         false},
        {"a pipe and a closed folder with a link in it",
         [this](const QString& w) {
             return ::mkfifo(nameBytes(w + QStringLiteral("/pipe")).constData(), 0600) == 0 &&
                    QDir().mkdir(w + QStringLiteral("/shut")) &&
                    linkTo(outsideFolder(), w + QStringLiteral("/shut/out")) &&
                    OrdinaryUser::setMode(w + QStringLiteral("/shut"), 0);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir parent;
        std::optional<WorkFolder> folder(std::in_place, WorkFolder::Kind::Print, parent.path());
        ASSERT_TRUE(folder->isValid());
        EXPECT_EQ(OrdinaryUser::modeOf(folder->path()), 0700u);
        const QString path = folder->path();
        ASSERT_TRUE(c.leave(path));
        {
            std::optional<OrdinaryUser> user;
            if (c.asOrdinaryUser)
                user.emplace(parent.path());
            folder.reset();
        }
        EXPECT_FALSE(QFileInfo::exists(path) || QFileInfo(path).isSymLink());
        EXPECT_EQ(entriesIn(parent.path()), QStringList());
        expectOutsideIntact();
    }
}

// removeTree on what is not a folder removes that name only; nothing there is no failure.
TEST_F(WorkFolderTest, ALinkOrFileGivenToRemoveTreeGoesAsANameOfItsOwn)
{
    QTemporaryDir dir;
    const QString linked = dir.path() + QStringLiteral("/linked");
    ASSERT_TRUE(linkTo(outsideFolder(), linked));
    EXPECT_TRUE(WorkFolders::removeTree(linked));
    EXPECT_FALSE(QFileInfo(linked).isSymLink());
    EXPECT_TRUE(WorkFolders::removeTree(dir.path() + QStringLiteral("/nothing")));
    expectOutsideIntact();
}

// The start removes the work folders that ended runs of this user left in the temporary folder;
// a folder whose run still holds it, a folder of another name, of another user, or a link
// under a work folder's name stay.
TEST_F(WorkFolderTest, TheFoldersOfEndedRunsAreRemovedAndThoseOfLiveRunsKept)
{
    QTemporaryDir temp;
    const ScopedEnvironment tmpdir("TMPDIR", temp.path());
    ASSERT_EQ(QDir::tempPath(), temp.path());
    const QString temporary = QDir::tempPath();
    const WorkFolder live(WorkFolder::Kind::Print);
    const WorkFolder liveProfile(WorkFolder::Kind::Office);
    ASSERT_TRUE(live.isValid() && liveProfile.isValid());
    ASSERT_EQ(QFileInfo(live.path()).absolutePath(), temporary);
    ASSERT_TRUE(QDir().mkdir(live.path() + QStringLiteral("/in-use")));
    const QStringList stale{QStringLiteral("lk-print-AbC123"), QStringLiteral("lk-office-xyz789")};
    for (const QString& name : stale)
        ASSERT_TRUE(QDir().mkdir(temporary + u'/' + name) && nestFolders(nameBytes(temporary + u'/' + name), "d", 40));
    ASSERT_TRUE(OrdinaryUser::setMode(temporary + QStringLiteral("/lk-print-AbC123/d"), 0));
    // Names of the clerk's or of other programs: another case, another length, or a character
    // that mkdtemp() never writes.
    const QStringList kept{QStringLiteral("lk-print-keep"),    QStringLiteral("lk-prints-AbC123"),
                           QStringLiteral("lk-editor-AbC123"), QStringLiteral("LK-PRINT-Backup"),
                           QStringLiteral("Lk-Office-2024q1"), QStringLiteral("lk-print-AbC-12"),
                           QStringLiteral("lk-print-AbC1234"), QStringLiteral("lk-office-AbC12")};
    for (const QString& name : kept)
        ASSERT_TRUE(QDir().mkdir(temporary + u'/' + name) && writeFileIn(temporary + u'/' + name, "kept.txt"));
    ASSERT_TRUE(linkTo(outsideFolder(), temporary + QStringLiteral("/lk-print-Linked")));
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ASSERT_TRUE(QDir().mkdir(temporary + QStringLiteral("/lk-print-Others")));
        ASSERT_EQ(::chown(nameBytes(temporary + QStringLiteral("/lk-print-Others")).constData(), 65534, 65534), 0);
    }

    EXPECT_EQ(WorkFolders::removeStale(), 2);
    QStringList expected = kept;
    expected << QFileInfo(live.path()).fileName() << QFileInfo(liveProfile.path()).fileName()
             << QStringLiteral("lk-print-Linked");
    if (asRoot)
        expected << QStringLiteral("lk-print-Others");
    expected.sort();
    EXPECT_EQ(entriesIn(temporary), expected);
    EXPECT_EQ(entriesIn(live.path()), QStringList{QStringLiteral("in-use")});
    for (const QString& name : kept)
        EXPECT_EQ(entriesIn(temporary + u'/' + name), QStringList{QStringLiteral("kept.txt")}) << name.toStdString();
    expectOutsideIntact();
}

namespace {

// The answer of a child that could not have a mount namespace of its own, or mount in it.
constexpr int kWorkFolderNoMounts = 77;

bool writeProcFile(const char* path, const QByteArray& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    const bool written = fd >= 0 && ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size();
    if (fd >= 0)
        ::close(fd);
    return written;
}

// Runs step in a forked child within a mount namespace of its own, whose mounts no other
// process sees and which ends with the child: as root, or else within a user namespace of its
// own that keeps the user's ids. The child's exit code is step's answer, kWorkFolderNoMounts when
// the namespace cannot be had.
int inOwnMountNamespace(const std::function<int()>& step)
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t child = ::fork();
    if (child == 0) {
        const bool own = uid == 0 ? ::unshare(CLONE_NEWNS) == 0
                                  : ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
                                        writeProcFile("/proc/self/setgroups", "deny") &&
                                        writeProcFile("/proc/self/uid_map",
                                                      QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1") &&
                                        writeProcFile("/proc/self/gid_map",
                                                      QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1");
        if (!own || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(kWorkFolderNoMounts);
        ::_exit(step());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The sweep's hook: the folder it checked moves aside to "checked", and another folder, with a
// folder and a file in it, takes its name.
void swapCheckedFolder(const QString& path)
{
    const QString aside = QFileInfo(path).absolutePath() + QStringLiteral("/checked");
    if (::rename(nameBytes(path).constData(), nameBytes(aside).constData()) == 0 &&
        QDir().mkpath(path + QStringLiteral("/sub/inner")))
        writeFileIn(path + QStringLiteral("/sub"), "keep.txt");
}

struct StaleCheckedHook {
    explicit StaleCheckedHook(WorkFolders::StaleCheckedFunction hook) { WorkFolders::setStaleCheckedForTests(hook); }
    ~StaleCheckedHook() { WorkFolders::setStaleCheckedForTests(nullptr); }
};

}  // namespace

// A folder bound into an ended run's folder (a bind mount of the same file system: the same
// device), or over the folder itself, is neither entered nor emptied, at any depth; what lies
// beside it still goes.
TEST_F(WorkFolderTest, TheSweepNeitherEntersNorEmptiesAMountPoint)
{
    QTemporaryDir temp;
    QTemporaryDir sources;
    const ScopedEnvironment tmpdir("TMPDIR", temp.path());
    const struct {
        const char* source;      // a folder of sources, with keep.txt in it
        const char* folder;      // an ended run's folder in the temporary folder
        const char* mountPoint;  // under folder, where source is bound
        const char* beside;      // under folder, a file that goes
    } cases[] = {
        {"top", "lk-print-Top001", "", nullptr},
        {"one", "lk-print-One001", "/mnt", "/file.txt"},
        {"two", "lk-office-Two001", "/a/mnt", "/a/file.txt"},
    };
    for (const auto& c : cases) {
        const QString source = sources.path() + u'/' + QLatin1String(c.source);
        const QString folder = temp.path() + u'/' + QLatin1String(c.folder);
        ASSERT_TRUE(QDir().mkdir(source) && writeFileIn(source, "keep.txt"));
        ASSERT_TRUE(QDir().mkpath(folder + QLatin1String(c.mountPoint)));
        if (c.beside) {
            ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/b/c")) &&
                        writeFileIn(QFileInfo(folder + QLatin1String(c.beside)).absolutePath(), "file.txt"));
        }
    }

    const int removed = inOwnMountNamespace([&] {
        for (const auto& c : cases) {
            const QByteArray source = nameBytes(sources.path() + u'/' + QLatin1String(c.source));
            const QByteArray target =
                nameBytes(temp.path() + u'/' + QLatin1String(c.folder) + QLatin1String(c.mountPoint));
            if (::mount(source.constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0)
                return kWorkFolderNoMounts;
        }
        return WorkFolders::removeStale();
    });
    if (removed == kWorkFolderNoMounts)
        GTEST_SKIP() << "this process may not mount, not even in a namespace of its own";
    EXPECT_EQ(removed, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString folder = temp.path() + u'/' + QLatin1String(c.folder);
        EXPECT_EQ(entriesIn(sources.path() + u'/' + QLatin1String(c.source)), QStringList{QStringLiteral("keep.txt")});
        EXPECT_TRUE(QFileInfo(folder + QLatin1String(c.mountPoint)).isDir());
        if (c.beside) {
            EXPECT_FALSE(QFileInfo::exists(folder + QLatin1String(c.beside)));
            EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/b")));
        }
    }
    // Without the mounts, in this process, the folders go.
    EXPECT_EQ(WorkFolders::removeStale(), 3);
    EXPECT_EQ(entriesIn(temp.path()), QStringList());
}

// The sweep removes the folder it checked: another one put under its name between the check
// and the removal keeps everything in it, and the one checked is emptied where it went.
TEST_F(WorkFolderTest, AFolderPutUnderACheckedFoldersNameIsKeptWhole)
{
    QTemporaryDir temp;
    const ScopedEnvironment tmpdir("TMPDIR", temp.path());
    const QString stale = temp.path() + QStringLiteral("/lk-print-Swap01");
    ASSERT_TRUE(QDir().mkpath(stale + QStringLiteral("/old")) &&
                writeFileIn(stale + QStringLiteral("/old"), "old.txt"));
    {
        const StaleCheckedHook hook(&swapCheckedFolder);
        EXPECT_EQ(WorkFolders::removeStale(), 0);
    }
    EXPECT_EQ(entriesIn(temp.path()), (QStringList{QStringLiteral("checked"), QStringLiteral("lk-print-Swap01")}));
    EXPECT_EQ(entriesIn(stale), QStringList{QStringLiteral("sub")});
    EXPECT_EQ(entriesIn(stale + QStringLiteral("/sub")),
              (QStringList{QStringLiteral("inner"), QStringLiteral("keep.txt")}));
    EXPECT_EQ(entriesIn(temp.path() + QStringLiteral("/checked")), QStringList());
}

// Qt's temporary path is empty when TMPDIR names no folder: the work folders go to /tmp, never
// to the root folder, and the start's sweep looks for ended runs' folders there.
TEST_F(WorkFolderTest, ATmpdirThatNamesNoFolderMeansTmp)
{
    const QString tmp = QDir(QStringLiteral("/tmp")).canonicalPath();
    ASSERT_FALSE(tmp.isEmpty());
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/file");
    ASSERT_TRUE(writeFileIn(dir.path(), "file"));
    for (const QString& value : {dir.path() + QStringLiteral("/missing"), file, QStringLiteral("/")}) {
        SCOPED_TRACE(value.toStdString());
        const ScopedEnvironment tmpdir("TMPDIR", value);
        const WorkFolder live(WorkFolder::Kind::Print);
        ASSERT_TRUE(live.isValid());
        EXPECT_EQ(QFileInfo(live.path()).absolutePath(), tmp);
        QByteArray ended = nameBytes(tmp + QStringLiteral("/lk-office-XXXXXX"));
        ASSERT_TRUE(::mkdtemp(ended.data()));
        EXPECT_GE(WorkFolders::removeStale(), 1);
        EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(ended)));
        EXPECT_TRUE(QFileInfo(live.path()).isDir());
        WorkFolders::removeTree(QFile::decodeName(ended));
    }
}
