#include "AlarmTune.h"

#include <QSaveFile>

#include <cstdio>

namespace {

constexpr int kTicksPerQuarter = 480;
constexpr int kChannel = 0;

void put16(QByteArray& out, int v)
{
    out.append(char((v >> 8) & 0xFF));
    out.append(char(v & 0xFF));
}

void put32(QByteArray& out, quint32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((v >> shift) & 0xFF));
}

// A delta time as a variable-length quantity: seven bits per byte, high bit on all but the last.
void putDelta(QByteArray& out, quint32 v)
{
    QByteArray bytes;
    bytes.prepend(char(v & 0x7F));
    while ((v >>= 7) != 0)
        bytes.prepend(char((v & 0x7F) | 0x80));
    out += bytes;
}

struct Note {
    int pitch;     // MIDI note number
    int length;    // in eighths of a beat
};

}  // namespace

QByteArray alarmTuneBytes()
{
    QByteArray track;
    // Tempo: 100 beats a minute.
    putDelta(track, 0);
    track.append("\xFF\x51\x03", 3);
    track.append(char(0x09)).append(char(0x27)).append(char(0xC0));  // 600000 µs a beat
    // Music box.
    putDelta(track, 0);
    track.append(char(0xC0 | kChannel)).append(char(10));

    // A rising call and its answer, twice, ending on a held chord.
    const Note melody[] = {
        {72, 2}, {76, 2}, {79, 2}, {84, 4}, {79, 2}, {84, 6},
        {72, 2}, {76, 2}, {79, 2}, {84, 4}, {83, 2}, {84, 6},
    };
    const int eighth = kTicksPerQuarter / 2;
    quint32 pending = 0;  // ticks since the last event
    for (const Note& n : melody) {
        putDelta(track, pending);
        track.append(char(0x90 | kChannel)).append(char(n.pitch)).append(char(100));
        putDelta(track, quint32(n.length * eighth));
        track.append(char(0x80 | kChannel)).append(char(n.pitch)).append(char(0));
        pending = 0;
    }
    for (int pitch : {72, 76, 79})
        track.append(char(0)).append(char(0x90 | kChannel)).append(char(pitch)).append(char(90));
    putDelta(track, quint32(8 * eighth));
    bool first = true;
    for (int pitch : {72, 76, 79}) {
        if (!first)
            track.append(char(0));
        first = false;
        track.append(char(0x80 | kChannel)).append(char(pitch)).append(char(0));
    }
    putDelta(track, 0);
    track.append("\xFF\x2F\x00", 3);  // end of track

    QByteArray file("MThd");
    put32(file, 6);
    put16(file, 0);  // format 0
    put16(file, 1);  // one track
    put16(file, kTicksPerQuarter);
    file += "MTrk";
    put32(file, quint32(track.size()));
    file += track;
    return file;
}

int makeAlarmTune(const QString& programFolder)
{
    QSaveFile f(programFolder + QStringLiteral("/info.mid"));
    if (!f.open(QIODevice::WriteOnly) || f.write(alarmTuneBytes()) < 0 || !f.commit()) {
        std::fprintf(stderr, "lk_buildtool: cannot write info.mid: %s\n", qPrintable(f.errorString()));
        return 1;
    }
    return 0;
}
