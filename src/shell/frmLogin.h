#pragma once
// The login window: the first window of the program. It refuses a second running copy, lists
// the users of the user store in a popup, creates the default user on first run, checks the
// login password (three tries), makes the folder of a user who starts for the first time, checks
// the user's stamp, then hands over to the splash window.
#include "platform/Dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QWidget>

#include <array>

class QAction;
class QFrame;
class QMenu;

class frmLogin : public QWidget
{
    Q_OBJECT
public:
    frmLogin();

    // Creates the default user (folder, seed copies, store entries) when the store needs it.
    void EnsureDefaultUser();

    // Controls.
    QLabel* Label1 = nullptr;
    std::array<QLabel*, 2> Label2{};
    QFrame* Line1 = nullptr;
    std::array<QLabel*, 2> lblLabels{};
    QLineEdit* txtUserName = nullptr;
    QLabel* lblArrow = nullptr;
    QLabel* Image1 = nullptr;
    std::array<QLabel*, 2> imgArrowStatus{};
    QLineEdit* txtPassword = nullptr;
    std::array<QFrame*, 2> shaCmd{};
    std::array<QLabel*, 2> lbl{};
    std::array<QLabel*, 2> lblButton{};
    QMenu* m_pop_loginuser = nullptr;
    QList<QAction*> M_User;

    // Window state.
    int LoginTries = 0;
    int ChosenUserIndex = 0;
    bool ForceDefaultUser = false;
    bool SkipUserPopup = false;

public Q_SLOTS:
    void lblButton_Click(int index);
    void M_User_Click(int index);
    void PopupUserList();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Form_Load();
    void Form_MouseMove();
    void lblButton_MouseDown(int index);
    void lblButton_MouseMove(int index);
    void txtUserName_LostFocus();
    void paintButton(int index, const QColor& frame, const QColor& caption);
    void endProgram(int status = 0);
    // A refusal of the start: the box, then the end with the status of a refused start.
    void refuseStart(const QString& text, const QString& title, Dialogs::Style style = Dialogs::Style::Exclamation);
    void refuseLogin();
    // Copies the seed database and the sample templates into a new user's folder; false when a
    // seed file is missing (*seedMissing set, nothing copied) or a copy failed.
    bool createUserFiles(const QString& folder, const QString& templates, bool* seedMissing = nullptr);
    // Makes the folder of a user who starts for the first time (AwaitsFirstStart) in UserFolder;
    // false, after refusing the start with the cause, when it could not be made.
    bool makeFirstStartFolder();

    int m_removedUsers = 0;        // disabled "用户被删除" items kept after the listed users
    bool m_nameBoxOwnsFocus = false;
    bool m_loggedIn = false;
    bool m_ended = false;
    bool m_placed = false;
    bool m_dragging = false;
    QPoint m_dragOffset;
};
