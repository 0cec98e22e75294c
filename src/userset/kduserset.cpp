// kduserset: the account-setup program beside the main program in the program folder, started
// by the main window's 系统 → 帐户设置向导. It adds users to the user store of the data root the
// main program uses. It starts as the main program does (the same command line, the same answer
// where there is no graphical session) and opens over the main window that started it.
#include "platform/Log.h"
#include "shell/Application.h"
#include "shell/ProgramStart.h"
#include "shell/WindowPlace.h"
#include "userset/frmUserSet.h"

#include <QApplication>

#include <array>

namespace {

constexpr std::array kUserSetOptions{
    CommandLine::ToolkitOption{WindowPlace::kPlaceOverOption, "x,y,width,height",
                               "Opens the window over this part of the screen (the main window passes its own)."},
};

QByteArray userSetValueRefusal(const QByteArray& name, const QByteArray& value)
{
    if (name == WindowPlace::kPlaceOverOption && !WindowPlace::fromValue(value))
        return "Invalid value for '--" + name + "': " + value;
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    ProgramStart::Start start(argc, argv,
                              {QByteArray(argc > 0 ? argv[0] : "kduserset"), QStringLiteral("kduserset"),
                               QStringLiteral("帐户设置向导：添加用户 (adds a user to the user store)"),
                               Application::versionNumber(), kUserSetOptions, &userSetValueRefusal});
    if (start.refused())
        return ProgramStart::kExitNoStart;
    QApplication app(start.argc(), start.argv());
    start.applicationMade();
    Log::install();
    ProgramStart::installLook();
    if (ProgramStart::refuseRelativeHome())
        return Application::kExitStartRefused;
    frmUserSet window;
    const QByteArray over = start.reading().ownValues.value(WindowPlace::kPlaceOverOption);
    WindowPlace::centre(&window, over.isEmpty() ? QRect() : WindowPlace::fromValue(over).value_or(QRect()));
    window.show();
    return app.exec();
}
