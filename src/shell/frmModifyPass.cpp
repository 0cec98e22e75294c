#include "shell/frmModifyPass.h"

#include "core/Twips.h"
#include "core/UserRules.h"
#include "core/UserStore.h"
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Profile.h"
#include "shell/frmCheckPassLook.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiSubWindow>

namespace {

const QString kModifyPassName = QStringLiteral("frmModifyPass");
const QString kExitMarker = QStringLiteral("直接退出");
// What a save that failed leaves: the passwords the clerk had.
const QString kModifyPassUnchanged = QStringLiteral("密码未修改，请继续使用原密码");

const Windows::Registrar modifyPassRegistrar(kModifyPassName, Windows::Kind::Child, [] { return new frmModifyPass; });

QLineEdit* passwordBox(QWidget* parent, const char* name, const QRect& twips)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(Twips::rect(twips.x(), twips.y(), twips.width(), twips.height()));
    box->setEchoMode(QLineEdit::Password);
    // White only while it takes typing: a disabled box (the special-operation password while
    // leaving the program) shows the window's grey inside its frame, as a disabled box does.
    box->setStyleSheet(QStringLiteral("QLineEdit { background: white; color: rgb(128,128,255); "
                                      "lineedit-password-character: 42; } "
                                      "QLineEdit:disabled { background: transparent; border: 1px solid gray; }"));
    return box;
}

}  // namespace

frmModifyPass::frmModifyPass()
{
    setObjectName(kModifyPassName);
    lblTitle = frmCheckPassLook::setUpWindow(this, 4200, 2475, QStringLiteral("lblTitle"), QStringLiteral(" 修改密码 "));
    lblTitle->setStyleSheet(QStringLiteral("color: rgb(64,64,64);"));

    lblLogin = new QLabel(QStringLiteral("系统登录密码："), this);
    lblLogin->setObjectName(QStringLiteral("lblLogin"));
    lblLogin->setGeometry(Twips::rect(240, 600, 1500, 330));
    txtLogin = passwordBox(this, "txtLogin", QRect(1740, 600, 2190, 330));

    lblModify = new QLabel(QStringLiteral("特殊操作密码："), this);
    lblModify->setObjectName(QStringLiteral("lblModify"));
    lblModify->setGeometry(Twips::rect(240, 1080, 1500, 330));
    // Greyed with its box, yet readable on the window's grey.
    lblModify->setStyleSheet(QStringLiteral("QLabel:disabled { color: gray; }"));
    txtModify = passwordBox(this, "txtModify", QRect(1740, 1080, 2190, 330));

    Text1 = new QLineEdit(QStringLiteral("Text1"), this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->hide();
    connect(Text1, &QLineEdit::textChanged, this, &frmModifyPass::Text1_Change);

    buttons = new frmCheckPassLook::DrawnButtons(this, QRect(600, 1770, 1200, 390), QRect(2400, 1770, 1200, 390), false);
    connect(buttons, &frmCheckPassLook::DrawnButtons::clicked, this, &frmModifyPass::lblButton_Click);

    txtLogin->installEventFilter(this);
    txtModify->installEventFilter(this);
}

bool frmModifyPass::exitMode() const
{
    return Text1->text().trimmed() == kExitMarker;
}

void frmModifyPass::Text1_Change()
{
    // In exit mode only the login password is set.
    txtModify->setEnabled(!exitMode());
    lblModify->setEnabled(!exitMode());
    if (exitMode())
        txtModify->clear();
}

void frmModifyPass::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_placed) {
        m_placed = true;
        frmCheckPassLook::placeInMainWindow(this);
    }
    txtLogin->setFocus();
}

bool frmModifyPass::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == txtLogin && txtModify->isEnabled())
                txtModify->setFocus();
            else if (watched == txtLogin || watched == txtModify)
                cmdOK();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Any mouse button on the background drags the window.
void frmModifyPass::mousePressEvent(QMouseEvent* event)
{
    QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
    m_dragOffset = event->globalPosition().toPoint() - frame->pos();
    event->accept();
}

void frmModifyPass::mouseMoveEvent(QMouseEvent* event)
{
    if (!event->buttons())
        return;
    QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
    frame->move(event->globalPosition().toPoint() - m_dragOffset);
}

void frmModifyPass::lblButton_Click(int index)
{
    if (index == 0)
        cmdOK();
    else
        cmdCancel();
}

void frmModifyPass::cmdOK()
{
    using namespace modGeneral;
    const bool exiting = exitMode();
    QStringList passwords{txtLogin->text()};
    if (!exiting)
        passwords << txtModify->text();
    const QString refusal = PasswordRefusal(passwords);
    if (!refusal.isEmpty()) {
        Dialogs::msgBox(refusal, Dialogs::Style::Information, QStringLiteral("提示"), this);
        return;
    }
    if (!Dialogs::askYes(QStringLiteral("密码已修改，请求确认：") + modGeneral::Blanks(18) +
                             QStringLiteral("\r\n\r\n是否保存？"),
                         Dialogs::Style::QuestionYesNo, QStringLiteral("密码修改"), this))
        return;

    // The stamp comes from settings read whole: one made from a settings file that could not be
    // read would refuse the next login. Nothing is written then.
    bool readable = true;
    const IniDocument settings = IniDocument::load(SettingsPath(), &readable);
    if (!readable) {
        Dialogs::msgBox(Files::lastFailureText(QStringLiteral("密码未修改")), Dialogs::Style::Exclamation,
                        QStringLiteral("错误"), this);
        return;
    }
    // Nothing is stored unless both passwords could be hashed (before the store is locked: it
    // takes a second). The passwords and the stamp are one change: all stored, or none.
    const QString login = EncodePassword(txtLogin->text().trimmed());
    const QString modify = exiting ? QString() : EncodePassword(txtModify->text().trimmed());
    const QString stamp = SettingsStamp(settings);
    QString error;
    const bool saved = !login.isEmpty() && (exiting || !modify.isEmpty()) &&
                       ChangeUserStore(
                           [&](IniDocument& store, QString*) {
                               store.setValue(CurrentUser, kUserStoreLoginKey, login);
                               if (!exiting)
                                   store.setValue(CurrentUser, kUserStoreModifyKey, modify);
                               store.setValue(CurrentUser, kUserStoreStampKey, stamp);
                               return true;
                           },
                           &error, kModifyPassUnchanged);
    if (!saved) {
        Dialogs::msgBox(error.isEmpty() ? QStringLiteral("密码保存失败，") + kModifyPassUnchanged + QStringLiteral("！")
                                        : error,
                        Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
        return;
    }

    if (exiting) {
        // The exit goes on as every exit does: the main window's second close closes the
        // database, compacts and backs it up, notes the clean exit (and opens the restore
        // window when a restore asked for the exit).
        Windows::unload(kModifyPassName);
        ExitChecked = true;
        if (MainWindow)
            MainWindow->close();
        return;
    }
    Windows::releaseLock(kModifyPassName);
    Windows::unload(kModifyPassName);
}

void frmModifyPass::cmdCancel()
{
    // Without a login password the exit does not go on, nor does a restore asked for with it; the
    // windows kept open for it ask again when they close.
    if (exitMode())
        modGeneral::GiveUpExit();
    Dialogs::msgBox(QStringLiteral("密码未修改，请继续使用原密码！") + modGeneral::Blanks(4),
                    Dialogs::Style::Information, QStringLiteral("提示"), this);
    Windows::releaseLock(kModifyPassName);
    Windows::unload(kModifyPassName);
}
