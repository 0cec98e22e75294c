#pragma once
// The alarm tune of the program folder, written at build time as a Standard MIDI File.
#include <QByteArray>
#include <QString>

// The tune's bytes: format 0, one track, a short chime on the music box.
QByteArray alarmTuneBytes();
// Writes "<program folder>/info.mid". Returns 0 on success, else prints what failed and returns 1.
int makeAlarmTune(const QString& programFolder);
