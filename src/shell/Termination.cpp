#include "shell/Termination.h"

#include "core/modGeneral.h"
#include "platform/Dialogs.h"
#include "platform/Process.h"
#include "platform/Log.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QDialog>
#include <QPrinter>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace Termination {
namespace {

// The signal handler writes the signal's number into one end; the event loop reads the other.
int g_pipe[2] = {-1, -1};
QSocketNotifier* g_notifier = nullptr;
int g_signal = 0;
Dialogs::Backend* g_previousDialogs = nullptr;

// Every signal that asks the program to end.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

// How often the end is tried again while a nested event loop (a message box, a dialog) runs.
constexpr int kRetryMs = 20;

void onSignal(int signal)
{
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    if (::write(g_pipe[0], &byte, 1) < 0) {
        // The socket is full: a signal is pending already.
    }
    errno = saved;
}

const char* signalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGINT:
        return "SIGINT";
    default:
        return "a signal";
    }
}

// On the way out nothing waits for the clerk: a message box is not shown (its title goes to the
// log, never its text, which may hold a typed value) and gets the answer that commits nothing.
class Unattended : public Dialogs::Backend
{
public:
    Dialogs::Answer message(QWidget*, const QString&, Dialogs::Style style, const QString& title) override
    {
        qCInfo(lkApp).noquote() << "while ending: a message box titled" << title << "was not shown";
        return style == Dialogs::Style::QuestionYesNo || style == Dialogs::Style::ExclamationYesNo
                   ? Dialogs::Answer::No
                   : Dialogs::Answer::Ok;
    }
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QStringList openFiles(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString folder(QWidget*, const QString&, const QString&) override { return {}; }
    Dialogs::FontChoice font(QWidget*, const QFont&, const QColor&) override { return {}; }
    QColor colour(QWidget*, const QColor&) override { return {}; }
    bool printer(QWidget*, QPrinter*) override { return false; }
    QString input(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
};

Unattended g_unattended;

// Closes whatever modal window waits for the clerk, so its event loop returns.
void closeModalWindows()
{
    for (int i = 0; i < 16; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
}

// Runs from the outermost event loop only: the main window's exit steps delete windows that
// code in a nested loop may still be using.
void endInOrder()
{
    if (QThread::currentThread()->loopLevel() > 1 || QApplication::activeModalWidget()) {
        closeModalWindows();
        QTimer::singleShot(kRetryMs, qApp, &endInOrder);
        return;
    }
    if (frmMain* main = frmMain::instance()) {
        // The second pass of the exit at once: no question, no password, no restore.
        modGeneral::ExitChecked = true;
        modGeneral::RestoreAfterExit = false;
        main->close();
    } else {
        // Still starting: the main window's exit steps never ran, the file may be in hand.
        modGeneral::LeaveDatabaseInOrder();
    }
    QCoreApplication::exit(0);
}

void readSignal()
{
    char byte = 0;
    while (::read(g_pipe[1], &byte, 1) == 1) {
        if (g_signal != 0)
            continue;  // already ending
        g_signal = static_cast<unsigned char>(byte);
        qCInfo(lkApp).noquote() << signalName(g_signal) << "received: the program ends in order, without questions";
        g_previousDialogs = &Dialogs::backend();
        Dialogs::setBackend(&g_unattended);
        // A fill of a template in progress ends now, so the print it belongs to returns.
        Process::stopChildren();
        closeModalWindows();
        QTimer::singleShot(0, qApp, &endInOrder);
    }
}

}  // namespace

void install()
{
    if (!g_notifier) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_pipe) != 0) {
            qCWarning(lkApp) << "cannot catch SIGTERM, SIGHUP and SIGINT: no socket pair";
            return;
        }
        g_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, qApp);
        QObject::connect(g_notifier, &QSocketNotifier::activated, g_notifier, [] { readSignal(); });
    }
    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kEndSignals)
        ::sigaction(signal, &action, nullptr);
}

bool requested()
{
    return g_signal != 0;
}

int signalNumber()
{
    return g_signal;
}

void resetForTests()
{
    for (const int signal : kEndSignals)
        std::signal(signal, SIG_DFL);
    if (g_signal != 0 && g_previousDialogs)
        Dialogs::setBackend(g_previousDialogs);
    g_previousDialogs = nullptr;
    g_signal = 0;
    Process::stopChildren(false);
}

}  // namespace Termination
