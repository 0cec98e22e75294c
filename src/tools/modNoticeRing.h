#pragma once
// modNoticeRing: the alarm file kdnotice.ini, shared by every user of the installation.
// [General] Count and Music; sections Event_1 … Event_<Count>, each with Time
// ("yyyy-mm-dd hh:mm") and Content, in ascending time order, no two with the same Time.
// Notes are kept whole in this file (no settings-store length cut) and on one line.
#include <QDateTime>
#include <QList>
#include <QString>

namespace modNoticeRing {

struct NoticeEvent {
    int Count = 0;    // the number of events in the file at the time of the call
    QString Clock;    // Time after its first blank ("hh:mm")
    QString Day;      // Time before its first blank ("yyyy-mm-dd")
    QString Time;     // the whole Time value
    QString Content;
};

// kdnotice.ini in the data root (found without regard to letter case).
QString NoticeFilePath();
// The tune a new alarm file names: info.mid in the program folder.
QString DefaultTunePath();
// Creates a missing alarm file with [General] Count "0" (and Music when music is not empty).
void EnsureNoticeFile(const QString& music = QString());

// The number of events and, for index > 0, the Time and Content of section Event_<index> (empty
// when missing). The events are every section Event_<n> the file holds, in the order of n,
// whatever [General] Count says (missing, no number, too small or too large): a damaged Count
// never hides or deletes an event, and every write sets Count to the events it keeps.
NoticeEvent ReadNoticeEvent(int index);
// Writes Time and Content of Event_<index>; [General] Count only when count is not empty.
// Line breaks are taken out of both texts. False when the file cannot be written, or cannot be
// read as the program's own (it is kept as it is then).
bool WriteNoticeEvent(int index, const QString& time, const QString& content, const QString& count = QString());

// The date and minute of an event's Time; invalid when the text is not a date and time.
QDateTime NoticeDateTime(const QString& time);
// text without CR, LF and the Unicode line and paragraph separators.
QString OneLine(const QString& text);

// Every event of the file, in file order (Count as ReadNoticeEvent takes it).
QList<NoticeEvent> ReadNoticeEvents();

// Every write keeps what the file holds beyond the program's own keys: an event's section keeps
// its other keys and lines (and bytes that are not text) unless that event itself changes. A
// file that exists but cannot be read, or is not in the program's encoding (UTF-16), is never
// written: it would lose its events. The writers then fail with error saying so.

enum class SetResult { Added, Joined, Failed };
// Stores a note for time (its text trimmed): joined with " / " to the event that has the same
// Time, else added as a new event at its place in time order (events whose Time is no date stay
// behind the dated ones). Writes [General] Music = music (trimmed) as well. One write.
SetResult SetNotice(const QString& time, const QString& note, const QString& music, QString* error = nullptr);
// Removes the first event whose Time is time (the file as it stands now, not a list shown
// earlier); false when no event has that Time.
bool RemoveNotice(const QString& time, QString* error = nullptr);
// Removes the event a list showed as time and content: the occurrence-th (from 0) of the events
// with that Time and Content in the file as it stands now, so that of two events at one minute
// the one chosen goes. False, with error set, when no such event is left or the file cannot be
// written.
bool RemoveNotice(const QString& time, const QString& content, int occurrence, QString* error);

// The events of now's day, in file order: what the main window's alarm list holds after a change
// of the file. Events of today whose minute has passed are included: they have not rung yet (a
// ringing alarm leaves the file), so the watch rings them at once.
QList<NoticeEvent> TodaysEvents(const QDateTime& now);

// The start-up pass over the alarm file: removes the events whose time lies before now and
// returns the remaining events of now's day, in file order. An event whose Time is empty or not
// a date is skipped: it is neither removed nor listed, and it moves behind the dated events so
// that event 1 stays the earliest alarm. The file is rewritten once, and only when it changes.
QList<NoticeEvent> PurgePastEvents(const QDateTime& now);

}  // namespace modNoticeRing
