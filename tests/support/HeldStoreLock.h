#pragma once
// Another program that holds the user store's lock (system/QX200.swz.lock) until the program
// waits for it: it then looks at what the clerk sees meanwhile (the pointer, the window whose
// command waits, whether that window goes on drawing itself) and lets go. The looks run from a
// timer, so they happen only while the program's window thread turns its event loop during the
// wait; a wait that freezes the windows is never seen.
#include "platform/FileLock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class HeldStoreLock : public QObject
{
public:
    // Takes the lock at once (taken() says whether it could) and watches window.
    explicit HeldStoreLock(QWidget* window);
    ~HeldStoreLock() override;
    HeldStoreLock(const HeldStoreLock&) = delete;
    HeldStoreLock& operator=(const HeldStoreLock&) = delete;

    bool taken() const { return m_lock.held() || m_waited; }
    // What it saw while the program waited for the lock: that it waited with the windows going
    // on, the busy pointer, the window disabled, and a paint of it while disabled.
    bool waited() const { return m_waited; }
    bool busyPointer() const { return m_busyPointer; }
    bool windowDisabled() const { return m_windowDisabled; }
    bool paintedDisabled() const { return m_paintedDisabled; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void look();

    FileLock m_lock;
    QString m_lockFile;
    QPointer<QWidget> m_window;
    QTimer m_timer;
    bool m_waited = false;
    bool m_busyPointer = false;
    bool m_windowDisabled = false;
    bool m_paintedDisabled = false;
};
