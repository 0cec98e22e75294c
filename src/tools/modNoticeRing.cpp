#include "tools/modNoticeRing.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Profile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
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

// Whether bytes are in UTF-16 (a byte order mark, or a NUL byte beside the first character),
// which the program neither reads nor writes.
bool isUtf16(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return true;
    return bytes.size() >= 2 && (bytes[0] == '\0') != (bytes[1] == '\0');
}

// An event as the file holds it: the section it was read from (-1 for a new event) and the
// Time and Content read there, so that a write keeps the section as it stands (keys the program
// does not know, bytes that are not text) unless the event itself was changed.
struct StoredEvent {
    NoticeEvent event;
    int line = -1;
    QString readTime;
    QString readContent;
};

// Whether path is a link that leads nowhere: it holds no events, and the save creates the file it
// names, or refuses it by name when it leads out of its folder.
bool alarmLinkLeadsNowhere(const QString& path)
{
    const QFileInfo info(path);
    return info.isSymLink() && info.canonicalFilePath().isEmpty();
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
    // Why the file must not be rewritten: it exists but cannot be read, or is not in the
    // program's encoding. Its events would be lost; empty when it can be written.
    QString problem;

    static NoticeFile load()
    {
        NoticeFile f;
        const QString path = NoticeFilePath();
        QByteArray bytes;
        if (Files::readWhole(path, &bytes)) {
            if (isUtf16(bytes)) {
                f.problem =
                    QStringLiteral("提醒文件 %1 不是本程序使用的编码（UTF-16），为保留其中的提醒，程序不改写它。"
                                   "请将它另存为 GBK 编码后重试。")
                        .arg(QDir::toNativeSeparators(path));
                return f;
            }
            f.doc = IniDocument::fromBytes(bytes);
        } else if (const Files::Failure failure = Files::lastFailure();
                   failure.code != ENOENT || (QFileInfo::exists(path) && !alarmLinkLeadsNowhere(path))) {
            // A file its rights keep closed is told as before; a read that failed (a disk with
            // bad sectors) by its cause. Either way an empty list read from it is no list.
            f.problem =
                failure.code == EACCES
                    ? QStringLiteral("无法读取提醒文件 %1，为保留其中的提醒，程序不改写它。请检查该文件的权限后重试。")
                          .arg(QDir::toNativeSeparators(path))
                    : Files::failureText(failure, QStringLiteral("为保留其中的提醒，程序不改写它"));
            return f;
        }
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
    // The file read by a writer that changes it: a set of files holding it that a killed copy of
    // the program left half replaced is settled first (Files::settleSetsHolding), so that it never
    // places an older file over the change; one that cannot be settled keeps the file unwritten.
    static NoticeFile loadToChange()
    {
        if (Files::settleSetsHolding(NoticeFilePath()))
            return load();
        NoticeFile f;
        f.problem = Files::lastFailureText(QStringLiteral("提醒文件未更改"));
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

    QList<StoredEvent> stored() const
    {
        QList<StoredEvent> all;
        all.reserve(count);
        for (int i = 0; i < count; ++i) {
            const NoticeEvent e = eventAt(eventLines[i]);
            all.append({e, eventLines[i], e.Time, e.Content});
        }
        return all;
    }

    // Rewrites every event section and Count (and Music, when given) in one write. Works on the
    // sections' names, so it does not matter which lines an edit before it moved. A file that
    // cannot be read as the program's own is never written (error says why).
    bool save(const QList<StoredEvent>& events, const std::optional<QString>& music = std::nullopt,
              QString* error = nullptr)
    {
        const QString path = NoticeFilePath();
        if (!problem.isEmpty()) {
            if (error)
                *error = problem;
            return false;
        }
        IniDocument out = doc;
        out.removeSections([](const QString& name) { return eventNumber(name) > 0; });
        if (music)
            out.setValue(kGeneral, QStringLiteral("Music"), *music);
        out.setValue(kGeneral, kCount, QString::number(events.size()));
        for (int i = 0; i < events.size(); ++i) {
            const StoredEvent& e = events[i];
            const QString section = eventSection(i + 1);
            if (e.line < 0) {
                out.appendSection(section, {{kTime, OneLine(e.event.Time)}, {kContent, OneLine(e.event.Content)}});
                continue;
            }
            out.appendSectionCopy(doc, e.line, section);
            if (e.event.Time != e.readTime)
                out.setValue(section, kTime, OneLine(e.event.Time));
            if (e.event.Content != e.readContent)
                out.setValue(section, kContent, OneLine(e.event.Content));
        }
        if (out.save(path))
            return true;
        if (error)
            *error = Files::lastFailureText(QStringLiteral("提醒文件未更改"));
        return false;
    }
};

bool isEmptyEvent(const StoredEvent& e)
{
    return e.event.Time.trimmed().isEmpty() && e.event.Content.trimmed().isEmpty();
}

// Time order; events whose Time is no date keep their order behind the dated ones.
void sortByTime(QList<StoredEvent>& events)
{
    QList<QPair<QDateTime, StoredEvent>> keyed;
    keyed.reserve(events.size());
    for (const StoredEvent& e : events)
        keyed.append({NoticeDateTime(e.event.Time), e});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (!a.first.isValid() || !b.first.isValid())
            return a.first.isValid() && !b.first.isValid();
        return a.first < b.first;
    });
    for (int i = 0; i < keyed.size(); ++i)
        events[i] = keyed[i].second;
}

bool sameSections(const QList<StoredEvent>& a, const QList<StoredEvent>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].line != b[i].line)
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

bool WriteNoticeEvent(int index, const QString& time, const QString& content, const QString& count)
{
    NoticeFile f = NoticeFile::loadToChange();
    if (!f.problem.isEmpty())
        return false;
    f.doc.setValue(eventSection(index), kTime, OneLine(time));
    f.doc.setValue(eventSection(index), kContent, OneLine(content));
    if (!count.isEmpty())
        f.doc.setValue(kGeneral, kCount, count);
    return f.doc.save(NoticeFilePath());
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

SetResult SetNotice(const QString& time, const QString& note, const QString& music, QString* error)
{
    NoticeFile f = NoticeFile::loadToChange();
    const QString t = time.trimmed();
    const QString text = OneLine(note).trimmed();

    QList<StoredEvent> events = f.stored();
    events.removeIf(isEmptyEvent);
    SetResult result = SetResult::Added;
    const auto same =
        std::find_if(events.begin(), events.end(), [&](const StoredEvent& e) { return e.event.Time == t; });
    if (same != events.end()) {
        same->event.Content += QStringLiteral(" / ") + text;
        result = SetResult::Joined;
    } else {
        StoredEvent e;
        e.event.Time = t;
        e.event.Content = text;
        events << e;
        sortByTime(events);
    }
    return f.save(events, OneLine(music).trimmed(), error) ? result : SetResult::Failed;
}

bool RemoveNotice(const QString& time, QString* error)
{
    NoticeFile f = NoticeFile::loadToChange();
    QList<StoredEvent> events = f.stored();
    const QString t = time.trimmed();
    const auto it = std::find_if(events.begin(), events.end(), [&](const StoredEvent& e) { return e.event.Time == t; });
    if (t.isEmpty() || it == events.end())
        return false;
    events.erase(it);
    events.removeIf(isEmptyEvent);
    return f.save(events, std::nullopt, error);
}

bool RemoveNotice(const QString& time, const QString& content, int occurrence, QString* error)
{
    NoticeFile f = NoticeFile::loadToChange();
    QList<StoredEvent> events = f.stored();
    int seen = 0;
    const auto it = std::find_if(events.begin(), events.end(), [&](const StoredEvent& e) {
        return e.event.Time == time && e.event.Content == content && seen++ == occurrence;
    });
    if (it == events.end()) {
        if (error)
            *error = f.problem.isEmpty() ? QStringLiteral("所选提醒已不在提醒文件中（可能已经提醒过或已被删除）。")
                                         : f.problem;
        return false;
    }
    events.erase(it);
    events.removeIf(isEmptyEvent);
    return f.save(events, std::nullopt, error);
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
    NoticeFile f = NoticeFile::loadToChange();
    if (f.count < 1)
        return {};

    const QList<StoredEvent> before = f.stored();
    QList<StoredEvent> dated;    // events still to come
    QList<StoredEvent> undated;  // events without a readable time, kept behind the dated ones
    QList<NoticeEvent> today;
    for (const StoredEvent& e : before) {
        const QDateTime at = NoticeDateTime(e.event.Time);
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
            today << e.event;
    }

    const QList<StoredEvent> after = dated + undated;
    const bool countRepaired = f.doc.value(kGeneral, kCount).value_or(QString()).trimmed() != QString::number(f.count);
    if (!sameSections(after, before) || countRepaired)
        f.save(after);
    for (NoticeEvent& e : today)
        e.Count = static_cast<int>(after.size());
    return today;
}

}  // namespace modNoticeRing
