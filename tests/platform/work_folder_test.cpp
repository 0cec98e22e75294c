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
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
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
    const QStringList kept{QStringLiteral("lk-print-keep"), QStringLiteral("lk-prints-AbC123"),
                           QStringLiteral("lk-editor-AbC123")};
    for (const QString& name : kept)
        ASSERT_TRUE(QDir().mkdir(temporary + u'/' + name));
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
    expectOutsideIntact();
}
