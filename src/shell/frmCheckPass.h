#pragma once
// The special-operation password window (GuardedOperation). A caller writes the operation into
// modGeneral::PendingOperation ("options", "delrec", "modifypass", "repairini" or "Exit"), puts its request
// into lblCaption and shows the window; the right password opens the guarded window with its
// commands locked, or lets the main window close. Three tries per loading of the window.
#include <QWidget>

class QLabel;
class QLineEdit;

namespace frmCheckPassLook {
class DrawnButtons;
}

class frmCheckPass : public QWidget
{
    Q_OBJECT
public:
    frmCheckPass();

    // Asks for the special-operation password before operation (closes the register windows,
    // sets PendingOperation, puts caption into lblCaption unless it is empty, shows the window).
    // Nothing happens when a register window's unsaved changes are kept.
    static void Request(const QString& operation, const QString& caption);
    // The request of the settings window (the menu's and the document-template chooser's).
    static void RequestOptions();

    QLabel* lblCaption = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtPass = nullptr;
    frmCheckPassLook::DrawnButtons* buttons = nullptr;

    int CheckTries = 0;

    // OK (index 0) and Cancel (index 1).
    void lblButton_Click(int index);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cmdOK();
    void cmdCancel();
    static void forgetPendingExit();
    bool m_placed = false;
};
