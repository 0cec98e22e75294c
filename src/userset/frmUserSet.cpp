#include "userset/frmUserSet.h"

#include "core/UserRules.h"
#include "core/UserStore.h"
#include "core/UserStoreFile.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Profile.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <initializer_list>

namespace {

const QString kUserSetTitle = QStringLiteral("帐户设置");

QLineEdit* userSetPasswordBox(QWidget* parent, const QString& name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setEchoMode(QLineEdit::Password);
    return box;
}

}  // namespace

frmUserSet::frmUserSet()
{
    setObjectName(QStringLiteral("frmUserSet"));
    setWindowTitle(QStringLiteral("帐户设置向导"));

    lblUsers = new QLabel(QStringLiteral("现有用户："), this);
    lblUsers->setObjectName(QStringLiteral("lblUsers"));
    lstUsers = new QListWidget(this);
    lstUsers->setObjectName(QStringLiteral("lstUsers"));
    lstUsers->setSelectionMode(QAbstractItemView::NoSelection);
    lstUsers->setFocusPolicy(Qt::NoFocus);
    lblUsers->setBuddy(lstUsers);

    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtPassword = userSetPasswordBox(this, QStringLiteral("txtPassword"));
    txtConfirm = userSetPasswordBox(this, QStringLiteral("txtConfirm"));
    lblName = new QLabel(QStringLiteral("新用户名称："), this);
    lblName->setObjectName(QStringLiteral("lblName"));
    lblPassword = new QLabel(QStringLiteral("登录密码："), this);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    lblConfirm = new QLabel(QStringLiteral("确认登录密码："), this);
    lblConfirm->setObjectName(QStringLiteral("lblConfirm"));
    auto* form = new QFormLayout;
    form->addRow(lblName, txtName);
    form->addRow(lblPassword, txtPassword);
    form->addRow(lblConfirm, txtConfirm);

    lblNote = new QLabel(QStringLiteral("新用户的特殊操作密码是本安装的默认特殊操作密码，与默认用户最初的相同，"
                                        "请在其登录后用“工具 → 修改密码”修改。新用户的用户文件夹在其首次登录时创建。"),
                         this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setWordWrap(true);

    cmdAdd = new QPushButton(QStringLiteral("添加用户"), this);
    cmdAdd->setObjectName(QStringLiteral("cmdAdd"));
    cmdAdd->setDefault(true);
    cmdClose = new QPushButton(QStringLiteral("关  闭"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblUsers);
    layout->addWidget(lstUsers);
    layout->addLayout(form);
    layout->addWidget(lblNote);
    layout->addLayout(buttons);
    setTabOrder(txtName, txtPassword);
    setTabOrder(txtPassword, txtConfirm);
    setTabOrder(txtConfirm, cmdAdd);
    setTabOrder(cmdAdd, cmdClose);

    // Enter moves on from field to field and adds the user from the last one.
    connect(txtName, &QLineEdit::returnPressed, this, [this] { txtPassword->setFocus(Qt::TabFocusReason); });
    connect(txtPassword, &QLineEdit::returnPressed, this, [this] { txtConfirm->setFocus(Qt::TabFocusReason); });
    connect(txtConfirm, &QLineEdit::returnPressed, this, &frmUserSet::cmdAdd_Click);
    connect(cmdAdd, &QPushButton::clicked, this, &frmUserSet::cmdAdd_Click);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);

    // Wide enough for the note to read in a few lines, whatever the font.
    setMinimumWidth(fontMetrics().horizontalAdvance(QString(26, u'汉')));
    LoadUsers();
    txtName->setFocus();
    // A store that cannot be read lists nobody: the clerk is told why as soon as the window
    // shows, not at the first addition.
    const QString unread = Profile::readFailureText(Paths::userStorePath(), QStringLiteral("无法列出现有用户"));
    if (!unread.isEmpty())
        QTimer::singleShot(0, this, [this, unread] {
            Dialogs::msgBox(unread, Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
        });
}

void frmUserSet::LoadUsers()
{
    lstUsers->clear();
    // As the login list shows them: a name that cannot be a folder name is never offered there.
    for (const QString& user : modGeneral::UserList()) {
        if (!modGeneral::IsValidUserName(user))
            continue;
        lstUsers->addItem(user.compare(modGeneral::kDefaultUserName, Qt::CaseInsensitive) == 0
                              ? modGeneral::kDefaultUserCaption
                              : user);
    }
}

void frmUserSet::refuse(const QString& text, QLineEdit* field, const QString& title)
{
    Dialogs::msgBox(text, Dialogs::Style::Exclamation, title, this);
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

void frmUserSet::setBusy(bool busy)
{
    // A disabled field gives its focus away: it comes back where it was.
    if (busy)
        m_focusBeforeBusy = focusWidget();
    m_busy = busy;
    for (QWidget* control : std::initializer_list<QWidget*>{txtName, txtPassword, txtConfirm, cmdAdd, cmdClose})
        control->setEnabled(!busy);
    if (!busy && m_focusBeforeBusy)
        m_focusBeforeBusy->setFocus(Qt::OtherFocusReason);
}

void frmUserSet::closeEvent(QCloseEvent* event)
{
    // The addition under way finishes first: the window that shows its outcome stays.
    if (m_busy)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void frmUserSet::cmdAdd_Click()
{
    // Enter in the last field while an addition runs does not start another.
    if (m_busy)
        return;
    const QString name = txtName->text();
    if (const QString refusal = modGeneral::NewUserNameRefusal(name); !refusal.isEmpty()) {
        refuse(refusal, txtName, kUserSetTitle);
        return;
    }
    // The rules of every login password the program sets (工具 → 修改密码 keeps them too).
    if (const QString refusal = modGeneral::PasswordRefusal({txtPassword->text()}); !refusal.isEmpty()) {
        refuse(refusal, txtPassword, QStringLiteral("提示"));
        return;
    }
    if (txtPassword->text() != txtConfirm->text()) {
        txtConfirm->clear();
        refuse(QStringLiteral("两次输入的登录密码不一致，请重新输入确认密码！"), txtConfirm, kUserSetTitle);
        return;
    }

    QString error;
    bool nameRefused = false;
    bool added = false;
    // The two password hashes take a moment: they run beside the window, which goes on drawing
    // itself under a busy pointer and takes no other command until they are done.
    const QString password = txtPassword->text();
    setBusy(true);
    Process::runInBackground([&] { added = modGeneral::AddUser(name, password, &error, &nameRefused); });
    setBusy(false);
    if (!added) {
        LoadUsers();
        if (nameRefused) {
            refuse(error, txtName, kUserSetTitle);
            return;
        }
        // The typing stays, for another try once the cause is removed.
        Dialogs::msgBox(error, Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
        return;
    }
    LoadUsers();
    txtName->clear();
    txtPassword->clear();
    txtConfirm->clear();
    Dialogs::msgBox(
        QStringLiteral("已添加用户“%1”。\r请在登录窗口中选择该用户，用刚才设置的登录密码登录；首次登录时将为其"
                       "创建用户文件夹。")
            .arg(name),
        Dialogs::Style::Information, kUserSetTitle, this);
    txtName->setFocus(Qt::OtherFocusReason);
}
