#pragma once
// modNoticeRing: the alarm file kdnotice.ini, shared by every user of the installation.
// [General] Count and Music; sections Event_1 … Event_<Count>, each with Time
// ("yyyy-mm-dd hh:mm") and Content, in ascending time order.
#include <QDateTime>
#include <QList>
#include <QString>

namespace modNoticeRing {

struct NoticeEvent {
    int Count = 0;    // [General] Count at the time of the call
    QString Clock;    // Time after its first blank ("hh:mm")
    QString Day;      // Time before its first blank ("yyyy-mm-dd")
    QString Time;     // the whole Time value
    QString Content;
};

// kdnotice.ini in the data root (found without regard to letter case).
QString NoticeFilePath();

// [General] Count (as a 16-bit number; 0 when missing or not a number) and, for index > 0,
// the Time and Content of section Event_<index> (empty when missing).
NoticeEvent ReadNoticeEvent(int index);
// Writes Time and Content of Event_<index>; [General] Count only when count is not empty.
void WriteNoticeEvent(int index, const QString& time, const QString& content, const QString& count = QString());

// The date and minute of an event's Time; invalid when the text is not a date and time.
QDateTime NoticeDateTime(const QString& time);

// The start-up pass over the alarm file: removes the events whose time lies before now and
// returns the remaining events of now's day, in file order. An event whose Time is empty or not
// a date is skipped: it is neither removed nor listed, and it moves behind the dated events so
// that event 1 stays the earliest alarm. The file is rewritten once, and only when it changes.
QList<NoticeEvent> PurgePastEvents(const QDateTime& now);

}  // namespace modNoticeRing
