// Test runner: a QApplication on the offscreen platform, then every GoogleTest test.
#include <gtest/gtest.h>

#include "platform/InstallationSetting.h"
#include "platform/Paths.h"
#include "shell/Application.h"

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fonts decide the height of a line and so the size of windows: every machine's tests see
    // the fonts a fresh one has, whatever else it has installed (and the programs the tests
    // start inherit it). A configuration set by the caller is kept.
    if (!qEnvironmentVariableIsSet("FONTCONFIG_FILE"))
        qputenv("FONTCONFIG_FILE", LK_TEST_FONTS_CONF);
    QApplication app(argc, argv);
    Application::installLook();
    // The machine's installation settings are a folder of the run's own: a test never reads
    // what an installation on this machine keeps. Fixtures that need one set theirs.
    QTemporaryDir machineSettings;
    Paths::setSystemSettingsFolderForTests(machineSettings.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
