#include "tools/modNoticeRing.h"

#include "platform/Paths.h"
#include "platform/Profile.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <optional>

namespace modNoticeRing {
namespace {

const QString kGeneral = QStringLiteral("General");
const QString kCount = QStringLiteral("Count");
const QString kTime = QStringLiteral("Time");
const QString kContent = QStringLiteral("Content");

QString eventSection(int index)
{
    return QStringLiteral("Event_") + QString::number(index);
}

// The number n of a section named Event_<n> (any letter case, n written without leading zeros);
// 0 for every other section.
int eventNumber(const QString& section)
{
    if (!section.startsWith(QLatin1String("Event_"), Qt::CaseInsensitive))
        return 0;
    const QString digits = section.mid(6);
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok && n > 0 && QString::number(n) == digits ? n : 0;
}

// The alarm file read once: every event section it holds. The events are all sections
// Event_<n> in the order of n (sections of the same number in file order), whatever [General]
// Count says: a Count that is missing, no number, too small or too large never hides an event
// or lets a write delete one. Every writer rewrites Count to the events it keeps.
struct NoticeFile {
    IniDocument doc;
    QHash<int, int> sectionLine;  // event number -> line of its first section
    QList<int> eventLines;        // lines of every event section, in the order of their numbers
    int count = 0;                // the number of event sections

    static NoticeFile load()
    {
        NoticeFile f;
        f.doc = IniDocument::load(NoticeFilePath());
        QList<QPair<int, int>> numbered;  // number, line
        for (const IniDocument::SectionRange& r : f.doc.sectionRanges()) {
            if (const int n = eventNumber(r.name); n > 0) {
                numbered.append({n, r.begin});
                if (!f.sectionLine.contains(n))
                    f.sectionLine.insert(n, r.begin);
            }
        }
        std::stable_sort(numbered.begin(), numbered.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& entry : numbered)
            f.eventLines.append(entry.second);
        f.count = static_cast<int>(f.eventLines.size());
        return f;
    }

    NoticeEvent eventAt(int line) const
    {
        NoticeEvent e;
        e.Count = count;
        if (line < 0)
            return e;
        e.Time = doc.valueAt(line, kTime).value_or(QString());
        e.Content = doc.valueAt(line, kContent).value_or(QString());
        const qsizetype blank = e.Time.indexOf(u' ');
        if (blank < 0) {
            e.Clock = e.Time;
        } else {
            e.Day = e.Time.left(blank);
            e.Clock = e.Time.mid(blank + 1);
        }
        return e;
    }

    NoticeEvent event(int index) const
    {
        return eventAt(index > 0 ? sectionLine.value(index, -1) : -1);
    }

    QList<NoticeEvent> events() const
    {
        QList<NoticeEvent> all;
        all.reserve(count);
        for (int i = 0; i < count; ++i)
            all << eventAt(eventLines[i]);
        return all;
    }

    // Rewrites every event section and Count (and Music, when given) in one write. Works on the
    // sections' names, so it does not matter which lines an edit before it moved.
    bool save(const QList<NoticeEvent>& events, const std::optional<QString>& music = std::nullopt)
    {
        IniDocument out = doc;
        out.removeSections([](const QString& name) { return eventNumber(name) > 0; });
        if (music)
            out.setValue(kGeneral, QStringLiteral("Music"), *music);
        out.setValue(kGeneral, kCount, QString::number(events.size()));
        for (int i = 0; i < events.size(); ++i)
            out.appendSection(eventSection(i + 1),
                              {{kTime, OneLine(events[i].Time)}, {kContent, OneLine(events[i].Content)}});
        return out.save(NoticeFilePath());
    }
};

bool isEmptyEvent(const NoticeEvent& e)
{
    return e.Time.trimmed().isEmpty() && e.Content.trimmed().isEmpty();
}

// Time order; events whose Time is no date keep their order behind the dated ones.
void sortByTime(QList<NoticeEvent>& events)
{
    QList<QPair<QDateTime, NoticeEvent>> keyed;
    keyed.reserve(events.size());
    for (const NoticeEvent& e : events)
        keyed.append({NoticeDateTime(e.Time), e});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (!a.first.isValid() || !b.first.isValid())
            return a.first.isValid() && !b.first.isValid();
        return a.first < b.first;
    });
    for (int i = 0; i < keyed.size(); ++i)
        events[i] = keyed[i].second;
}

bool sameEvents(const QList<NoticeEvent>& a, const QList<NoticeEvent>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].Time != b[i].Time || a[i].Content != b[i].Content)
            return false;
    return true;
}

}  // namespace

QString NoticeFilePath()
{
    return Paths::findCaseInsensitive(Paths::join(Paths::dataRoot(), QStringLiteral("kdnotice.ini")));
}

QString DefaultTunePath()
{
    return Paths::join(Paths::programFolder(), QStringLiteral("info.mid"));
}

void EnsureNoticeFile(const QString& music)
{
    const QString path = NoticeFilePath();
    if (QFileInfo::exists(path))
        return;
    IniDocument doc;
    doc.setValue(kGeneral, kCount, QStringLiteral("0"));
    if (!music.isEmpty())
        doc.setValue(kGeneral, QStringLiteral("Music"), music);
    doc.save(path);
}

NoticeEvent ReadNoticeEvent(int index)
{
    return NoticeFile::load().event(index);
}

void WriteNoticeEvent(int index, const QString& time, const QString& content, const QString& count)
{
    const QString path = NoticeFilePath();
    IniDocument doc = IniDocument::load(path);
    doc.setValue(eventSection(index), kTime, OneLine(time));
    doc.setValue(eventSection(index), kContent, OneLine(content));
    if (!count.isEmpty())
        doc.setValue(kGeneral, kCount, count);
    doc.save(path);
}

QDateTime NoticeDateTime(const QString& time)
{
    const QString t = time.trimmed();
    const qsizetype blank = t.indexOf(u' ');
    if (blank < 0)
        return {};
    QDate day;
    for (const char* format : {"yyyy-M-d", "yyyy/M/d"}) {
        day = QDate::fromString(t.left(blank), QLatin1String(format));
        if (day.isValid())
            break;
    }
    QTime clock;
    for (const char* format : {"H:m", "H:m:s"}) {
        clock = QTime::fromString(t.mid(blank + 1).trimmed(), QLatin1String(format));
        if (clock.isValid())
            break;
    }
    if (!day.isValid() || !clock.isValid())
        return {};
    return QDateTime(day, clock);
}

QString OneLine(const QString& text)
{
    QString s = text;
    s.removeIf([](QChar c) {
        return c == u'\r' || c == u'\n' || c == QChar(0x0085) || c == QChar::LineSeparator ||
               c == QChar::ParagraphSeparator;
    });
    return s;
}

QList<NoticeEvent> ReadNoticeEvents()
{
    return NoticeFile::load().events();
}

bool WriteNoticeEvents(const QList<NoticeEvent>& events)
{
    NoticeFile f = NoticeFile::load();
    return f.save(events);
}

SetResult SetNotice(const QString& time, const QString& note, const QString& music)
{
    NoticeFile f = NoticeFile::load();
    const QString t = time.trimmed();
    const QString text = OneLine(note).trimmed();

    QList<NoticeEvent> events = f.events();
    events.removeIf(isEmptyEvent);
    SetResult result = SetResult::Added;
    const auto same = std::find_if(events.begin(), events.end(), [&](const NoticeEvent& e) { return e.Time == t; });
    if (same != events.end()) {
        same->Content += QStringLiteral(" / ") + text;
        result = SetResult::Joined;
    } else {
        NoticeEvent e;
        e.Time = t;
        e.Content = text;
        events << e;
        sortByTime(events);
    }
    return f.save(events, OneLine(music).trimmed()) ? result : SetResult::Failed;
}

bool RemoveNotice(const QString& time)
{
    NoticeFile f = NoticeFile::load();
    QList<NoticeEvent> events = f.events();
    const QString t = time.trimmed();
    const auto it = std::find_if(events.begin(), events.end(), [&](const NoticeEvent& e) { return e.Time == t; });
    if (t.isEmpty() || it == events.end())
        return false;
    events.erase(it);
    events.removeIf(isEmptyEvent);
    return f.save(events);
}

QList<NoticeEvent> TodaysEvents(const QDateTime& now)
{
    QList<NoticeEvent> today;
    for (const NoticeEvent& e : ReadNoticeEvents()) {
        const QDateTime at = NoticeDateTime(e.Time);
        if (at.isValid() && at.date() == now.date())
            today << e;
    }
    return today;
}

QList<NoticeEvent> PurgePastEvents(const QDateTime& now)
{
    NoticeFile f = NoticeFile::load();
    if (f.count < 1)
        return {};

    const QList<NoticeEvent> before = f.events();
    QList<NoticeEvent> dated;   // events still to come
    QList<NoticeEvent> undated; // events without a readable time, kept behind the dated ones
    QList<NoticeEvent> today;
    for (const NoticeEvent& e : before) {
        const QDateTime at = NoticeDateTime(e.Time);
        if (!at.isValid()) {
            // An entry with neither time nor text holds nothing worth keeping.
            if (!isEmptyEvent(e))
                undated << e;
            continue;
        }
        if (at < now)
            continue;
        dated << e;
        if (at.date() == now.date())
            today << e;
    }

    const QList<NoticeEvent> after = dated + undated;
    const bool countRepaired = f.doc.value(kGeneral, kCount).value_or(QString()).trimmed() != QString::number(f.count);
    if (!sameEvents(after, before) || countRepaired)
        f.save(after);
    for (NoticeEvent& e : today)
        e.Count = static_cast<int>(after.size());
    return today;
}

}  // namespace modNoticeRing
