#pragma once
// The password change window: sets the current user's login password and special-operation
// password and refreshes the user's consistency stamp. Normal mode comes through the
// special-operation password (its command is locked meanwhile). Exit mode: the main window's
// close, for a user without a login password, writes "直接退出" into Text1; the window then
// sets the login password only (the special-operation field is disabled) and saving goes on
// with the main window's exit steps.
#include <QPoint>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace frmCheckPassLook {
class DrawnButtons;
}

class frmModifyPass : public QWidget
{
    Q_OBJECT
public:
    frmModifyPass();

    QLabel* lblTitle = nullptr;
    QLabel* lblLogin = nullptr;
    QLineEdit* txtLogin = nullptr;
    QLabel* lblModify = nullptr;
    QLineEdit* txtModify = nullptr;
    QLineEdit* Text1 = nullptr;  // hidden mode marker
    frmCheckPassLook::DrawnButtons* buttons = nullptr;

    // OK (index 0) and Cancel (index 1).
    void lblButton_Click(int index);
    bool exitMode() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void cmdOK();
    void cmdCancel();
    void Text1_Change();

    bool m_placed = false;
    QPoint m_dragOffset;
};
