#pragma once
// The real main window, shown as the splash shows it (its load runs), with default settings, a
// current structure marker and plain stand-ins for the windows its load opens.
#include "support/AppFixture.h"
#include "support/StandInWindows.h"

class QAction;
class QMdiSubWindow;
class QMenu;
class frmMain;

class MainWindowFixture : public AppFixture
{
protected:
    void SetUp() override;
    // The MDI frame of a child window.
    static QMdiSubWindow* frameOf(QWidget* child);
    // A menu's or item's caption as the clerk reads it, without its access key ("系统(&S)" is 系统).
    static QString caption(const QMenu* menu);
    static QString caption(const QAction* item);

    frmMain* main = nullptr;
    StandInWindows standIns;
};
