// kduserset: the account-setup program beside the main program in the program folder, started
// by the main window's 系统 → 帐户设置向导. It adds users to the user store of the data root the
// main program uses.
#include "platform/Log.h"
#include "shell/Application.h"
#include "userset/frmUserSet.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kduserset"));
    QCoreApplication::setOrganizationName(QStringLiteral("Ledgerkeeper"));
    Log::install();
    Application::installLook();
    if (Application::refuseRelativeHome())
        return Application::kExitStartRefused;
    frmUserSet window;
    window.show();
    return app.exec();
}
