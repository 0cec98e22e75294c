#include "shell/RestoringSave.h"

#include "platform/Database.h"
#include "shell/frmRestoring.h"

#include <QEventLoop>
#include <QThread>

#include <memory>

namespace RestoringSave {

bool runShowing(QLabel* label, const std::function<bool()>& run)
{
    const QString text = label->text();
    label->setText(kText);
    bool done = false;
    QEventLoop loop;
    const std::unique_ptr<QThread> worker(QThread::create([&done, &run] { done = run(); }));
    // Its end wakes the wait below.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // The timers and the painting go on meanwhile; the clerk's input waits. Events are handled
    // until the rollback is done even while the program is on its way out (a quit ends every
    // event loop at once, and a loop started then would not run at all).
    while (!worker->isFinished())
        loop.processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    worker->wait();
    label->setText(text);
    return done;
}

NoteWhileAlive::NoteWhileAlive()
{
    Db::setRollbackRunner([](const QString&, const std::function<bool()>& run) {
        frmRestoring note;
        note.show();
        return runShowing(note.lblLoading, run);
    });
}

NoteWhileAlive::~NoteWhileAlive()
{
    Db::setRollbackRunner(nullptr);
}

}  // namespace RestoringSave
