#include "tools/modNoticeRing.h"

#include "core/modGeneral.h"
#include "platform/Paths.h"
#include "platform/Profile.h"

namespace modNoticeRing {
namespace {

// What the settings store hands back of a value (ReadIni's limit).
constexpr int kMaxValueChars = 350;

const QString kGeneral = QStringLiteral("General");

QString eventSection(int index)
{
    return QStringLiteral("Event_") + QString::number(index);
}

QString valueOf(const IniDocument& doc, const QString& section, const QString& key)
{
    return doc.value(section, key).value_or(QString()).left(kMaxValueChars);
}

int countOf(const IniDocument& doc)
{
    bool ok = false;
    const int n = valueOf(doc, kGeneral, QStringLiteral("Count")).toInt(&ok);
    return ok && n >= -32768 && n <= 32767 ? n : 0;
}

NoticeEvent eventOf(const IniDocument& doc, int index, int count)
{
    NoticeEvent e;
    e.Count = count;
    if (index <= 0)
        return e;
    const QString section = eventSection(index);
    e.Time = valueOf(doc, section, QStringLiteral("Time"));
    e.Content = valueOf(doc, section, QStringLiteral("Content"));
    const qsizetype blank = e.Time.indexOf(u' ');
    if (blank < 0) {
        e.Clock = e.Time;
    } else {
        e.Day = e.Time.left(blank);
        e.Clock = e.Time.mid(blank + 1);
    }
    return e;
}

bool sameEvent(const NoticeEvent& a, const NoticeEvent& b)
{
    return a.Time == b.Time && a.Content == b.Content;
}

}  // namespace

QString NoticeFilePath()
{
    return Paths::findCaseInsensitive(Paths::join(Paths::dataRoot(), QStringLiteral("kdnotice.ini")));
}

NoticeEvent ReadNoticeEvent(int index)
{
    const IniDocument doc = IniDocument::load(NoticeFilePath());
    return eventOf(doc, index, countOf(doc));
}

void WriteNoticeEvent(int index, const QString& time, const QString& content, const QString& count)
{
    const QString path = NoticeFilePath();
    modGeneral::WriteIni(eventSection(index), QStringLiteral("Time"), time, path);
    modGeneral::WriteIni(eventSection(index), QStringLiteral("Content"), content, path);
    if (!count.isEmpty())
        modGeneral::WriteIni(kGeneral, QStringLiteral("Count"), count, path);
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

QList<NoticeEvent> PurgePastEvents(const QDateTime& now)
{
    const QString path = NoticeFilePath();
    IniDocument doc = IniDocument::load(path);
    const int count = countOf(doc);
    if (count < 1)
        return {};

    QList<NoticeEvent> before;  // the events as they stand
    QList<NoticeEvent> dated;   // events still to come
    QList<NoticeEvent> undated; // events without a readable time, kept behind the dated ones
    QList<NoticeEvent> today;
    for (int i = 1; i <= count; ++i) {
        const NoticeEvent e = eventOf(doc, i, count);
        before << e;
        const QDateTime at = NoticeDateTime(e.Time);
        if (!at.isValid()) {
            // An entry with neither time nor text holds nothing worth keeping.
            if (!e.Time.isEmpty() || !e.Content.isEmpty())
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
    bool changed = after.size() != before.size();
    for (int i = 0; !changed && i < after.size(); ++i)
        changed = !sameEvent(after[i], before[i]);
    if (changed) {
        for (int i = 0; i < after.size(); ++i) {
            doc.setValue(eventSection(i + 1), QStringLiteral("Time"), after[i].Time);
            doc.setValue(eventSection(i + 1), QStringLiteral("Content"), after[i].Content);
        }
        for (int i = static_cast<int>(after.size()) + 1; i <= count; ++i)
            doc.removeSection(eventSection(i));
        doc.setValue(kGeneral, QStringLiteral("Count"), QString::number(after.size()));
        doc.save(path);
    }
    for (NoticeEvent& e : today)
        e.Count = static_cast<int>(after.size());
    return today;
}

}  // namespace modNoticeRing
