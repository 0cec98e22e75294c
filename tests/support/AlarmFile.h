#pragma once
// The alarm file kdnotice.ini as tests write and read it.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Writes Count, Music (info.mid beside the file) and the events' Time/Content, in order.
bool writeAlarmFile(const QString& path, const QList<QPair<QString, QString>>& events);
// The events Event_1 … Event_<Count> as "Time|Content".
QStringList alarmFileEvents(const QString& path);
// The file's text (GBK decoded), lines joined by "\n".
QString alarmFileText(const QString& path);
