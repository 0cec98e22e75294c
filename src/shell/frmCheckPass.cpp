#include "shell/frmCheckPass.h"

#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "core/Twips.h"
#include "platform/Dialogs.h"
#include "shell/frmCheckPassLook.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>

namespace {

const QString kCheckPassName = QStringLiteral("frmCheckPass");

const Windows::Registrar checkPassRegistrar(kCheckPassName, Windows::Kind::Child, [] { return new frmCheckPass; });

}  // namespace

frmCheckPass::frmCheckPass()
{
    setObjectName(kCheckPassName);
    lblCaption = frmCheckPassLook::setUpWindow(this, 4230, 2265, QStringLiteral("lblCaption"),
                                               QStringLiteral(" 权限检查 "));

    Label1 = new QLabel(QStringLiteral("请输入密码："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(Twips::rect(300, 600, 1500, 300));

    txtPass = new QLineEdit(this);
    txtPass->setObjectName(QStringLiteral("txtPass"));
    txtPass->setGeometry(Twips::rect(300, 930, 3630, 330));
    txtPass->setEchoMode(QLineEdit::Password);
    txtPass->setStyleSheet(QStringLiteral("background: white; lineedit-password-character: 42;"));
    txtPass->installEventFilter(this);

    buttons = new frmCheckPassLook::DrawnButtons(this, QRect(600, 1560, 1200, 390), QRect(2430, 1560, 1200, 390), true);
    connect(buttons, &frmCheckPassLook::DrawnButtons::clicked, this, &frmCheckPass::lblButton_Click);

    // Window load: the tries count from here.
    CheckTries = 0;
}

void frmCheckPass::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_placed) {
        m_placed = true;
        frmCheckPassLook::placeInMainWindow(this);
    }
    txtPass->setFocus();
}

bool frmCheckPass::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtPass && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            cmdOK();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// An exit that does not go on also drops a restore asked for with it, so a later ordinary exit
// neither asks about nor opens the restore window, the clerk's agreement to drop unsaved changes
// for it, so a later close asks again, and its look at file.dat, so a later exit looks again.
void frmCheckPass::forgetPendingExit()
{
    if (modGeneral::PendingOperation.compare(QLatin1String("exit"), Qt::CaseInsensitive) == 0)
        modGeneral::GiveUpExit();
}

void frmCheckPass::Request(const GuardedRequest& request)
{
    // The register windows close first; when the clerk keeps unsaved changes the operation is dropped.
    if (!modGeneral::UnloadRecordForms())
        return;
    modGeneral::PendingOperation = request.operation;
    if (auto* w = qobject_cast<frmCheckPass*>(Windows::load(kCheckPassName))) {
        w->m_operation = request.operation;
        w->m_window = request.window;
        w->m_commands.clear();
        for (QAction* command : request.commands)
            w->m_commands << command;
        if (!request.caption.isEmpty())
            w->lblCaption->setText(request.caption);
        Windows::show(kCheckPassName);
    }
}

void frmCheckPass::lblButton_Click(int index)
{
    if (index == 0)
        cmdOK();
    else
        cmdCancel();
}

void frmCheckPass::cmdOK()
{
    using namespace modGeneral;
    ++CheckTries;
    // A missing or unreadable stored password refuses every special operation.
    if (!VerifySpecialPassword(txtPass->text().trimmed())) {
        if (CheckTries > 2) {
            Dialogs::msgBox(QStringLiteral("对不起，无法执行所要求的操作！   "), Dialogs::Style::Information,
                            QStringLiteral("提示"), this);
            forgetPendingExit();
            Windows::unload(kCheckPassName);
        } else {
            Dialogs::msgBox(QStringLiteral("密码输入错误，请重试！   "), Dialogs::Style::Exclamation,
                            QStringLiteral("错误"), this);
            txtPass->clear();
            txtPass->setFocus();
        }
        return;
    }

    // The operation current at this press runs: the exit, or the window of the request made for
    // it, with the request's commands locked.
    if (PendingOperation.compare(QLatin1String("exit"), Qt::CaseInsensitive) == 0) {
        // The main window's second close runs the exit steps (which unload this window too).
        ExitChecked = true;
        if (MainWindow)
            MainWindow->close();
    } else if (!m_window.isEmpty() && PendingOperation.compare(m_operation, Qt::CaseInsensitive) == 0) {
        QList<QAction*> commands;
        for (const QPointer<QAction>& command : m_commands)
            if (command)
                commands << command.data();
        Windows::showLocked(m_window, commands);
    }
    Windows::unload(kCheckPassName);
}

void frmCheckPass::cmdCancel()
{
    forgetPendingExit();
    Windows::unload(kCheckPassName);
}
