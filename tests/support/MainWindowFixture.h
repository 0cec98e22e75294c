#pragma once
// The real main window, shown as the splash shows it (its load runs), with default settings, a
// current structure marker and plain stand-ins for the windows its load opens.
#include "support/AppFixture.h"
#include "support/StandInWindows.h"

class QMdiSubWindow;
class frmMain;

class MainWindowFixture : public AppFixture
{
protected:
    void SetUp() override;
    // The MDI frame of a child window.
    static QMdiSubWindow* frameOf(QWidget* child);

    frmMain* main = nullptr;
    StandInWindows standIns;
};
