// Opening a register window or the query window reads the user's kd.ini once, however many of
// its values the window looks up: a settings file with thousands of classes then costs one
// reading, not one per value.
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Profile.h"
#include "support/AppFixture.h"
#include "support/TestMainWindow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <memory>

namespace {

class SettingsReadsTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        writeDefaultSettings();
        openDatabase();
        main = std::make_unique<TestMainWindow>();
        main->show();
    }
    void TearDown() override
    {
        main.reset();
        AppFixture::TearDown();
    }
    std::unique_ptr<TestMainWindow> main;
};

TEST_F(SettingsReadsTest, EachWindowReadsAndDecodesTheSettingsFileAtMostOnceWhileOpening)
{
    const QString settings = modGeneral::SettingsPath();
    for (const char* name : {"frmInfile", "frmOutfile", "frmDrawing", "frmQuery"}) {
        SCOPED_TRACE(name);
        const QString window = QLatin1String(name);
        // Written as another program writes it: the window finds nothing of it read yet.
        ASSERT_TRUE(modGeneral::WriteIni(QStringLiteral("Other"), QStringLiteral("Opened"), window));
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = file.readAll();
        file.seek(0);
        file.write(bytes);
        file.close();
        const Profile::FileReads before = Profile::fileReads(settings);
        ASSERT_NE(Windows::show(window), nullptr);
        const Profile::FileReads after = Profile::fileReads(settings);
        EXPECT_LE(after.opened - before.opened, 1);
        EXPECT_LE(after.decoded - before.decoded, 1);
        Windows::unload(window);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
