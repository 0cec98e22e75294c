// A private folder that cannot be made names the folder that stood in the way: the file layer
// records it for the clerk, while the paths and the log below the layer make their folders
// through the same step and are only told.
#include "platform/FileFolders.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/stat.h>

TEST(FileFoldersTest, AFolderIsMadePrivateOrNamesTheFileInItsWay)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("a")));
    const QString block = dir.path() + QStringLiteral("/a/block");
    QFile file(block);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString wanted = block + QStringLiteral("/b/c");

    QString failed;
    const bool made = Files::createPrivateFolders(wanted, &failed);
    const int code = errno;
    EXPECT_FALSE(made);
    EXPECT_EQ(failed, block);
    EXPECT_EQ(code, EEXIST);
    EXPECT_NE(Files::lastFailure().path, block);

    EXPECT_FALSE(Files::makePrivateFolder(wanted));
    EXPECT_EQ(Files::lastFailure().path, block);
    EXPECT_EQ(Files::lastFailure().code, ENOTDIR);
    EXPECT_FALSE(QFileInfo::exists(wanted));

    // Where nothing is in the way, every missing folder is made private.
    const QString fresh = dir.path() + QStringLiteral("/x/y");
    ASSERT_TRUE(Files::createPrivateFolders(fresh));
    for (const QString& folder : {dir.path() + QStringLiteral("/x"), fresh}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u) << folder.toStdString();
    }
}
