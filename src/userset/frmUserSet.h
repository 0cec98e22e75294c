#pragma once
// The account-setup window of the program kduserset: it lists the users of the user store and
// adds one with a name and a login password typed twice. The store's rules decide which names it
// takes (core/UserStore.h); the new user's folder is made by their first login.
#include <QPointer>
#include <QWidget>

class QCloseEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class frmUserSet : public QWidget
{
    Q_OBJECT
public:
    frmUserSet();

    // Reads the user list again: the names as the login lists them (the default user as "默认").
    void LoadUsers();

    // Controls.
    QLabel* lblUsers = nullptr;
    QListWidget* lstUsers = nullptr;
    QLabel* lblName = nullptr;
    QLineEdit* txtName = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* txtPassword = nullptr;
    QLabel* lblConfirm = nullptr;
    QLineEdit* txtConfirm = nullptr;
    QLabel* lblNote = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdClose = nullptr;

public Q_SLOTS:
    void cmdAdd_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // While an addition runs: every field and button disabled, the window not to be closed.
    void setBusy(bool busy);
    bool m_busy = false;
    QPointer<QWidget> m_focusBeforeBusy;

    // A refusal: the box, then the field to type again, its text selected.
    void refuse(const QString& text, QLineEdit* field, const QString& title);
};
