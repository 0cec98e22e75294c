/*
 * Routes the current time, pauses and event processing through one backend: the one set by
 * setBackend, or a real clock when none is set. A Timer keeps its own due time. With the real
 * backend it drives a QTimer whose timeout calls fire(). Under a backend without real timers it
 * only reports starts and stops, and that backend calls fire() itself.
 */
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

namespace Clock {
namespace {

class RealClock : public Backend
{
public:
    QDateTime now() override { return QDateTime::currentDateTime(); }

    // Waits in slices. Each turn lets events run for up to 20 ms, then sleeps at most 10 ms of
    // what is left, so with 25 ms left it sleeps 10 ms.
    void pause(int ms) override
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            const qint64 left = ms - t.elapsed();
            if (left > 0)
                QThread::msleep(static_cast<unsigned long>(qMin<qint64>(left, 10)));
        }
    }

    void doEvents() override { QCoreApplication::processEvents(); }
    bool realTimers() const override { return true; }
};

RealClock g_real;
Backend* g_backend = nullptr;

}  // namespace

Backend& backend()
{
    return g_backend ? *g_backend : g_real;
}

void setBackend(Backend* b)
{
    g_backend = b;
}

QDateTime now()
{
    return backend().now();
}

QDate today()
{
    return now().date();
}

void pause(int ms)
{
    backend().pause(ms);
}

void doEvents()
{
    backend().doEvents();
}

Timer::Timer(QObject* parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &Timer::fire);
}

Timer::~Timer()
{
    backend().timerStopped(this);
}

void Timer::setInterval(int ms)
{
    m_interval = ms;
    restart();
}

void Timer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    restart();
}

void Timer::restart()
{
    // Stopping first makes a changed interval count afresh. A timer that is not running clears its
    // due time and is reported stopped.
    m_timer.stop();
    if (!isRunning()) {
        m_dueAt = QDateTime();
        backend().timerStopped(this);
        return;
    }
    m_dueAt = now().addMSecs(m_interval);
    if (backend().realTimers()) {
        m_timer.start(m_interval);
    } else {
        backend().timerStarted(this);
    }
}

void Timer::fire()
{
    if (!isRunning())
        return;
    // The next due time moves one interval on from now, so a fake clock reading dueAt() fires it
    // again one interval later.
    m_dueAt = now().addMSecs(m_interval);
    Q_EMIT timeout();
}

}  // namespace Clock
