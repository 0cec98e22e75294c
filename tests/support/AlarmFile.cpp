/*
 * Test helpers for the alarm INI file. writeAlarmFile builds the General section and the Event
 * sections through IniDocument and saves them in one step. alarmFileEvents reads them back key by
 * key through Profile. Both number the sections from 1.
 */
#include "support/AlarmFile.h"

#include "platform/Profile.h"

#include <QFileInfo>

bool writeAlarmFile(const QString& path, const QList<QPair<QString, QString>>& events)
{
    IniDocument doc;
    doc.setValue(QStringLiteral("General"), QStringLiteral("Count"), QString::number(events.size()));
    doc.setValue(QStringLiteral("General"), QStringLiteral("Music"),
                 QFileInfo(path).absolutePath() + QStringLiteral("/info.mid"));
    for (int i = 0; i < events.size(); ++i) {
        // Sections count from 1, so the third pair in events lands in Event_3.
        const QString section = QStringLiteral("Event_") + QString::number(i + 1);
        doc.setValue(section, QStringLiteral("Time"), events[i].first);
        doc.setValue(section, QStringLiteral("Content"), events[i].second);
    }
    return doc.save(path);
}

QStringList alarmFileEvents(const QString& path)
{
    QStringList events;
    // A missing or non-numeric Count reads as 0, which gives an empty list.
    const int count = Profile::read(path, QStringLiteral("General"), QStringLiteral("Count")).toInt();
    for (int i = 1; i <= count; ++i) {
        const QString section = QStringLiteral("Event_") + QString::number(i);
        events << Profile::read(path, section, QStringLiteral("Time")) + u'|' +
                      Profile::read(path, section, QStringLiteral("Content"));
    }
    return events;
}

QString alarmFileText(const QString& path)
{
    return IniDocument::load(path).lines.join(u'\n');
}
