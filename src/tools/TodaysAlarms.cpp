/*
 * Holds today's pending alarms and emits changed after each fill or removal; the instance built
 * last is the one current() returns.
 */
#include "tools/TodaysAlarms.h"

#include <QPointer>

namespace {

QPointer<TodaysAlarms> g_currentAlarms;

}  // namespace

TodaysAlarms::TodaysAlarms(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("TodaysAlarms"));
    // QPointer turns null when this object is destroyed, so current() never returns a destroyed
    // list.
    g_currentAlarms = this;
}

TodaysAlarms* TodaysAlarms::current()
{
    return g_currentAlarms.data();
}

QString TodaysAlarms::firstTime() const
{
    return m_events.isEmpty() ? QString() : m_events.first().Time;
}

void TodaysAlarms::fill(const QList<modNoticeRing::NoticeEvent>& events)
{
    m_events = events;
    emit changed();
}

void TodaysAlarms::rebuild(const QDateTime& now)
{
    fill(modNoticeRing::TodaysEvents(now));
}

void TodaysAlarms::takeFirst()
{
    if (!m_events.isEmpty())
        m_events.removeFirst();
    emit changed();
}

void TodaysAlarms::popUpClosed()
{
    emit watchResumed();
}
