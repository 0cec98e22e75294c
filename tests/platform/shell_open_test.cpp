// Opening the help and linked files: the desktop's opener finds a program for each kind the
// clerk opens from the program.
#include "platform/Shell.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

TEST(ShellOpenTest, HelpAndLinkedDocumentsHaveAProgramToOpenThem)
{
    // Linked files as a clerk attaches them, named freely: the type comes from the content.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString app = QStringLiteral(LK_TEST_APP_DIR);
    const QString linkedPdf = dir.path() + QStringLiteral("/来文 扫描件.pdf");
    const QString linkedDocument = dir.path() + QStringLiteral("/复函.docx");
    ASSERT_TRUE(QFile::copy(app + QStringLiteral("/help/help.pdf"), linkedPdf));
    ASSERT_TRUE(QFile::copy(app + QStringLiteral("/sample template/kd_out.docx"), linkedDocument));

    for (const QString& path : {app + QStringLiteral("/help/help.pdf"), linkedPdf, linkedDocument}) {
        SCOPED_TRACE(path.toStdString());
        const QString handler = Shell::defaultHandler(path);
        ASSERT_FALSE(handler.isEmpty());
        EXPECT_FALSE(QStandardPaths::locate(QStandardPaths::ApplicationsLocation, handler).isEmpty()) << handler.toStdString();
    }
}

}  // namespace
