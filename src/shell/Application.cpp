#include "shell/Application.h"

#include <QApplication>
#include <QMainWindow>

namespace Application {
namespace {

// On a Wayland desktop the clipboard history and window placement need X11 semantics:
// use XWayland when an X server is there, unless the user chose a platform.
void preferXcbOnWayland()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    if (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") && qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

}  // namespace

int run(int argc, char** argv)
{
    preferXcbOnWayland();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ledgerkeeper"));
    QApplication::setOrganizationName(QStringLiteral("Ledgerkeeper"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("文件管理"));
    window.resize(800, 600);
    window.show();
    return app.exec();
}

}  // namespace Application
