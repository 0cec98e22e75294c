#pragma once
// The clock, timers and pauses. The program runs on one thread: waiting is done with timers and
// with pauses that keep the event loop running. Tests install a fake clock that sets the date
// and lets pauses and timer intervals pass at once.
#include <QDateTime>
#include <QObject>
#include <QTimer>

namespace Clock {

class Timer;

class Backend
{
public:
    virtual ~Backend() = default;
    virtual QDateTime now() = 0;
    // Waits ms milliseconds while window events keep being processed.
    virtual void pause(int ms) = 0;
    // Processes pending window events once.
    virtual void doEvents() = 0;
    // Whether Timer objects use real QTimers (true) or are fired by the backend.
    virtual bool realTimers() const = 0;
    virtual void timerStarted(Timer*) {}
    virtual void timerStopped(Timer*) {}
};

Backend& backend();
void setBackend(Backend* backend);  // nullptr restores the real clock

QDateTime now();
QDate today();
void pause(int ms);
void doEvents();

// A timer as the windows use it: an interval in milliseconds and an enabled switch; it fires
// timeout() every interval while enabled and the interval is above 0.
class Timer : public QObject
{
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);
    ~Timer() override;

    void setInterval(int ms);
    int interval() const { return m_interval; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    bool isRunning() const { return m_enabled && m_interval > 0; }

    // For fake clocks: when the timer is next due, and firing it.
    QDateTime dueAt() const { return m_dueAt; }
    void fire();

Q_SIGNALS:
    void timeout();

private:
    void restart();

    QTimer m_timer;
    int m_interval = 0;
    bool m_enabled = false;
    QDateTime m_dueAt;
};

}  // namespace Clock
