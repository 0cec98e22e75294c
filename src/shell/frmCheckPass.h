#pragma once
// The special-operation password window. A request (GuardedRequest) names the operation, the
// text that asks for the password, the window the right password opens and the commands locked
// while that window is open. The exit instead writes "Exit" into modGeneral::PendingOperation,
// puts its request into lblCaption and shows the window; the right password then lets the main
// window close. Three tries per loading of the window.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;

namespace frmCheckPassLook {
class DrawnButtons;
}

// What a special operation asks for, filled by the one that owns its commands.
struct GuardedRequest {
    QString operation;         // noted in modGeneral::PendingOperation: "options", "delrec", "modifypass" …
    QString caption;           // shown in lblCaption; empty: the text the window shows already
    QString window;            // the window the right password opens
    QList<QAction*> commands;  // the commands that open it, locked while it is open
};

class frmCheckPass : public QWidget
{
    Q_OBJECT
public:
    frmCheckPass();

    // Asks for the special-operation password before the request's window opens (closes the
    // register windows, sets PendingOperation, puts the caption into lblCaption unless it is empty,
    // shows the window). Nothing happens when a register window's unsaved changes are kept.
    static void Request(const GuardedRequest& request);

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
    // The request made last through Request: what the right password opens while
    // PendingOperation still names its operation.
    QString m_operation;
    QString m_window;
    QList<QPointer<QAction>> m_commands;
};
