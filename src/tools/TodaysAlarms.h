#pragma once
// Today's alarm list: the alarms of the alarm file due today that have not rung yet, in file
// order, so that the first is the next to ring. The main window holds the one list, shows it and
// watches its first alarm; the alarm editor fills it again after each change of the file, and the
// alarm pop-up takes out the alarm it shows. Every change is announced, so that what the main
// window shows and its watch follow the list without the alarm windows knowing that window.
#include "tools/modNoticeRing.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

class TodaysAlarms : public QObject
{
    Q_OBJECT
public:
    explicit TodaysAlarms(QObject* parent = nullptr);

    // The list made last, while it exists; nullptr before the main window makes one (the alarm
    // windows then change only the file).
    static TodaysAlarms* current();

    const QList<modNoticeRing::NoticeEvent>& events() const { return m_events; }
    bool isEmpty() const { return m_events.isEmpty(); }
    // The whole Time ("yyyy-mm-dd hh:mm") of the first alarm; empty when there is none.
    QString firstTime() const;

    // Holds events instead (the start-up pass over the alarm file gives them).
    void fill(const QList<modNoticeRing::NoticeEvent>& events);
    // Holds the alarms of now's day in the alarm file as it stands (after a change of the file).
    void rebuild(const QDateTime& now);
    // Takes the first alarm out, if there is one: it is ringing.
    void takeFirst();
    // The alarm pop-up has closed: the watch runs again, and an alarm that came due while the
    // pop-up was open rings at once.
    void popUpClosed();

signals:
    // The alarms were filled again, or the first was taken out (announced also when the list was
    // empty already, so that the watch is set by the list as it is).
    void changed();
    // popUpClosed was called.
    void watchResumed();

private:
    QList<modNoticeRing::NoticeEvent> m_events;
};
