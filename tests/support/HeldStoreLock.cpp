#include "support/HeldStoreLock.h"

#include "support/OpenDescriptors.h"

#include "platform/Paths.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>

HeldStoreLock::HeldStoreLock(QWidget* window)
    : m_lockFile(Paths::userStorePath() + QStringLiteral(".lock")),
      m_window(window)
{
    m_lock.take(m_lockFile, 0);
    if (m_window)
        m_window->installEventFilter(this);
    m_timer.setInterval(1);
    connect(&m_timer, &QTimer::timeout, this, &HeldStoreLock::look);
    m_timer.start();
}

HeldStoreLock::~HeldStoreLock()
{
    m_timer.stop();
    if (m_window)
        m_window->removeEventFilter(this);
    m_lock.release();
}

void HeldStoreLock::look()
{
    if (!m_lock.held())
        return;
    // The program waits once it has the lock file open beside this holder's descriptor.
    if (!m_waited) {
        if (descriptorsOpenOn(m_lockFile) < 2)
            return;
        m_waited = true;
        const QCursor* pointer = QGuiApplication::overrideCursor();
        m_busyPointer = pointer && pointer->shape() == Qt::BusyCursor;
        m_windowDisabled = m_window && !m_window->isEnabled();
        if (m_window)
            m_window->update();
        return;
    }
    // Let go once the window drew itself while it waited (or as it stands when it is gone).
    if (m_paintedDisabled || !m_window || m_window->isEnabled()) {
        m_lock.release();
        m_timer.stop();
    }
}

bool HeldStoreLock::eventFilter(QObject* watched, QEvent* event)
{
    if (m_waited && event->type() == QEvent::Paint && watched == m_window && !m_window->isEnabled())
        m_paintedDisabled = true;
    return QObject::eventFilter(watched, event);
}
