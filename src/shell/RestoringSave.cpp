#include "shell/RestoringSave.h"

#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "platform/Clock.h"
#include "platform/Database.h"

#include <QEventLoop>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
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

frmRestoring::frmRestoring()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmRestoring"));
    setWindowTitle(QStringLiteral("Ledgerkeeper"));
    setFixedSize(Twips::toPixels(3780), Twips::toPixels(570));
    setStyleSheet(QStringLiteral("frmRestoring { background: white; border: 1px solid rgb(128,128,128); }"));
    setAttribute(Qt::WA_StyledBackground);
    lblCount =
        modGeneral::NamedLabel(this, QStringLiteral("lblCount"), QStringLiteral("5"), Twips::rect(240, 45, 390, 480));
    lblCount->setAlignment(Qt::AlignCenter);
    lblCount->setFont(QFont(QStringLiteral("Arial Black"), 18));
    lblLoading = modGeneral::NamedLabel(this, QStringLiteral("lblLoading"), RestoringSave::kText,
                                        Twips::rect(690, 180, 2760, 270));
    lblLoading->setAlignment(Qt::AlignCenter);
    Timer3 = new Clock::Timer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(200);
    connect(Timer3, &Clock::Timer::timeout, this, &frmRestoring::Timer3_Timer);
    Timer3->setEnabled(true);
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void frmRestoring::Timer3_Timer()
{
    if (CountdownDigit == 0)
        CountdownDigit = 6;
    --CountdownDigit;
    lblCount->setText(QString::number(CountdownDigit));
}
