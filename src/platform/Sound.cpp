/*
 * Plays MIDI tunes through fluidsynth, renders them to sample buffers, and checks a file's MIDI
 * structure before either is tried. SynthParts builds settings and a synthesiser loaded with the
 * font from soundFontPath. SynthSound builds a new SynthParts for each play and frees everything
 * on stop, while a 250 ms timer stops it once the player reports done. The free functions forward
 * to the backend set by setBackend, or else to one SynthSound made on first use. Renderer keeps
 * one synthesiser for its whole life and resets it before each render.
 */
#include "platform/Sound.h"

#include "platform/Files.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <fluidsynth.h>

namespace Sound {
namespace {

// The synthesiser reports on stderr by default; failures reach callers as return values.
void quietSynthesiser()
{
    // The static's initialiser runs once per process, so only the first SynthParts clears the
    // handlers; a null function for every level from panic to debug silences them all.
    static const bool done = [] {
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
            fluid_set_log_function(level, nullptr, nullptr);
        return true;
    }();
    Q_UNUSED(done);
}

// One synthesiser with the sound font loaded; owns every fluidsynth object it creates.
struct SynthParts {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    QString error;

    // On any failure, error names the part that failed and synth stays null, which is what callers
    // test; settings, when created, is left for the destructor to free.
    explicit SynthParts(int sampleRate, bool fromSamples)
    {
        quietSynthesiser();
        settings = new_fluid_settings();
        if (!settings) {
            error = QStringLiteral("synthesiser settings");
            return;
        }
        fluid_settings_setnum(settings, "synth.sample-rate", sampleRate);
        fluid_settings_setint(settings, "synth.lock-memory", 0);
        if (fromSamples) {
            // Rendering: timed by the samples written, and without reverb and chorus, whose
            // tails would carry one rendering's sound into the next.
            fluid_settings_setstr(settings, "player.timing-source", "sample");
            fluid_settings_setint(settings, "synth.reverb.active", 0);
            fluid_settings_setint(settings, "synth.chorus.active", 0);
        }
        synth = new_fluid_synth(settings);
        if (!synth) {
            error = QStringLiteral("synthesiser");
            return;
        }
        const QString font = soundFontPath();
        if (font.isEmpty() || fluid_synth_sfload(synth, QFile::encodeName(font).constData(), 1) == FLUID_FAILED) {
            error = QStringLiteral("sound font ") + font;
            // The synthesiser is freed here, so a font that fails to load leaves synth null even
            // though new_fluid_synth succeeded.
            delete_fluid_synth(synth);
            synth = nullptr;
        }
    }
    ~SynthParts()
    {
        if (synth)
            delete_fluid_synth(synth);
        if (settings)
            delete_fluid_settings(settings);
    }
    SynthParts(const SynthParts&) = delete;
    SynthParts& operator=(const SynthParts&) = delete;
};

// Plays through the audio device, which is open only from play() until the tune ends or stop().
class SynthSound : public Backend
{
public:
    // checkDone is polled every 250 ms while a tune plays; the timer runs only between a
    // successful play and stop.
    SynthSound() { m_watch.setInterval(250); QObject::connect(&m_watch, &QTimer::timeout, [this] { checkDone(); }); }
    ~SynthSound() override { stop(); }

    bool play(const QString& path, bool loop) override
    {
        // Stopping first frees the previous player, driver and synthesiser, so at most one tune
        // plays, and a failed play leaves nothing playing.
        stop();
        if (!isMidiFile(path))
            return false;
        // A new live synthesiser at 44100 Hz is built for each play; false for fromSamples leaves
        // reverb and chorus at the library's settings.
        m_parts = std::make_unique<SynthParts>(44100, false);
        if (!m_parts->synth) {
            m_parts.reset();
            return false;
        }
        m_player = new_fluid_player(m_parts->synth);
        if (!m_player || fluid_player_add(m_player, QFile::encodeName(path).constData()) != FLUID_OK) {
            stop();
            return false;
        }
        // A count of -1 repeats the tune without end; 1 plays it once.
        fluid_player_set_loop(m_player, loop ? -1 : 1);
        // The sound servers first, then the device itself; never a server that would be started.
        for (const char* driver : {"pulseaudio", "alsa"}) {
            fluid_settings_setstr(m_parts->settings, "audio.driver", driver);
            m_driver = new_fluid_audio_driver(m_parts->settings, m_parts->synth);
            if (m_driver)
                break;
        }
        if (!m_driver || fluid_player_play(m_player) != FLUID_OK) {
            stop();
            return false;
        }
        m_watch.start();
        return true;
    }

    void stop() override
    {
        m_watch.stop();
        // The driver, which pulls samples from the synthesiser, is deleted before the player and
        // the synthesiser it reads from.
        if (m_driver) {
            delete_fluid_audio_driver(m_driver);  // closes the audio device
            m_driver = nullptr;
        }
        if (m_player) {
            fluid_player_stop(m_player);
            delete_fluid_player(m_player);
            m_player = nullptr;
        }
        m_parts.reset();
    }

    // True from a successful play until stop, since stop is the only place m_driver is cleared.
    bool isPlaying() const override { return m_driver != nullptr; }

    void beep() override { QApplication::beep(); }

private:
    void checkDone()
    {
        // A player set to loop with -1 never reaches DONE, so it plays until stop is called.
        if (m_player && fluid_player_get_status(m_player) == FLUID_PLAYER_DONE)
            stop();
    }

    std::unique_ptr<SynthParts> m_parts;
    fluid_player_t* m_player = nullptr;
    fluid_audio_driver_t* m_driver = nullptr;
    QTimer m_watch;
};

Backend* g_backend = nullptr;

// Reads bytes big-endian: 00 00 00 06 at offset 4 gives 6. Callers check that at+bytes lies inside
// b.
quint32 bigEndian(const QByteArray& b, qsizetype at, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

// Walks one track's events; true when they end with the end-of-track event inside the chunk.
bool validTrack(const QByteArray& b, qsizetype at, qsizetype end)
{
    // status holds the running status: a data byte with no status byte before it reuses the last
    // channel status seen.
    int status = 0;
    // Variable-length quantity: 7 bits per byte, with the high bit set on every byte but the last;
    // 0x81 0x00 gives 128. More than four bytes, or the chunk ending first, fails.
    auto readVarLen = [&](quint32* v) {
        *v = 0;
        for (int i = 0; i < 4; ++i) {
            if (at >= end)
                return false;
            const quint8 c = quint8(b[at++]);
            *v = (*v << 7) | (c & 0x7F);
            if (!(c & 0x80))
                return true;
        }
        return false;
    };
    while (at < end) {
        quint32 delta = 0;
        if (!readVarLen(&delta) || at >= end)
            return false;
        quint8 c = quint8(b[at]);
        if (c == 0xFF) {  // meta event
            // A meta event is FF, a type byte, a length and the data. Type 0x2F ends the track,
            // and any bytes after it in the chunk are not checked.
            if (at + 2 > end)
                return false;
            const quint8 type = quint8(b[at + 1]);
            at += 2;
            quint32 length = 0;
            if (!readVarLen(&length) || at + qsizetype(length) > end)
                return false;
            at += length;
            if (type == 0x2F)
                return true;
            continue;
        }
        // System exclusive events carry their own length and are skipped whole; like meta events,
        // they leave status as it was.
        if (c == 0xF0 || c == 0xF7) {  // system exclusive
            ++at;
            quint32 length = 0;
            if (!readVarLen(&length) || at + qsizetype(length) > end)
                return false;
            at += length;
            continue;
        }
        if (c & 0x80) {
            status = c;
            ++at;
        } else if (status == 0) {
            return false;  // running status before any status
        }
        const int kind = status & 0xF0;
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte; every other kind
        // is counted as two.
        const int dataBytes = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
        if (at + dataBytes > end)
            return false;
        at += dataBytes;
    }
    // The chunk ran out before an end-of-track event.
    return false;
}

}  // namespace

Backend& backend()
{
    // The fallback is a function-local static, built on the first call that has no installed
    // backend and destroyed at exit.
    if (g_backend)
        return *g_backend;
    static SynthSound real;
    return real;
}

void setBackend(Backend* b)
{
    g_backend = b;
}

bool play(const QString& path, bool loop)
{
    return backend().play(path, loop);
}

void stop()
{
    backend().stop();
}

bool isPlaying()
{
    return backend().isPlaying();
}

void beep()
{
    backend().beep();
}

bool isMidiFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    // A tune that cannot be read whole is none; one above 16 MiB is no alarm tune.
    constexpr qint64 kLargest = 16 * 1024 * 1024;
    QByteArray b;
    // Reading one byte past the limit tells a file over 16 MiB from one of exactly 16 MiB.
    if (!Files::readHead(path, kLargest + 1, &b) || b.size() > kLargest)
        return false;
    // Header chunk: "MThd", length 6, format 0 to 2, at least one track, a time division.
    if (b.size() < 14 || !b.startsWith("MThd") || bigEndian(b, 4, 4) != 6)
        return false;
    const quint32 format = bigEndian(b, 8, 2);
    const quint32 tracks = bigEndian(b, 10, 2);
    // Format 0 must hold exactly one track, and a time division of zero is refused.
    if (format > 2 || tracks == 0 || (format == 0 && tracks != 1) || bigEndian(b, 12, 2) == 0)
        return false;
    qsizetype at = 14;
    // found counts only MTrk chunks, so the loop reads past other chunks until the header's number
    // of tracks has been checked. Running out of bytes first fails, and anything after the last
    // track is ignored.
    for (quint32 found = 0; found < tracks;) {
        if (at + 8 > b.size())
            return false;
        const qsizetype length = bigEndian(b, at + 4, 4);
        const qsizetype body = at + 8;
        if (body + length > b.size())
            return false;
        if (b.mid(at, 4) == "MTrk") {
            if (!validTrack(b, body, body + length))
                return false;
            ++found;
        }
        at = body + length;  // chunks of other kinds are skipped
    }
    return true;
}

QString soundFontPath()
{
    // A configured path is returned without checking that it exists; a wrong one shows up later as
    // the sound font error from SynthParts.
    const QString configured = Paths::installationSetting(QStringLiteral("SoundFont"));
    if (!configured.isEmpty())
        return configured;
    for (const char* candidate : {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2"})
        if (QFileInfo(QLatin1String(candidate)).isFile())
            return QLatin1String(candidate);
    return {};
}

// ---- rendering ----

struct Renderer::Synth : SynthParts {
    using SynthParts::SynthParts;
};

// Builds the synthesiser with rendering settings; construction can fail, so callers check isReady
// before render.
Renderer::Renderer(int sampleRate)
    : m_synth(std::make_unique<Synth>(sampleRate, true))
    , m_rate(sampleRate)
{
}

Renderer::~Renderer() = default;

bool Renderer::isReady() const
{
    return m_synth->synth != nullptr;
}

QString Renderer::error() const
{
    return m_synth->error;
}

QList<float> Renderer::render(const QString& path, int ms)
{
    if (!isReady())
        return {};
    if (!isMidiFile(path)) {
        m_synth->error = QStringLiteral("no MIDI file: ") + path;
        return {};
    }
    // The reset clears notes and controllers left over from the previous render, so each rendering
    // starts from silence.
    fluid_synth_system_reset(m_synth->synth);
    fluid_player_t* player = new_fluid_player(m_synth->synth);
    if (!player || fluid_player_add(player, QFile::encodeName(path).constData()) != FLUID_OK ||
        fluid_player_play(player) != FLUID_OK) {
        if (player)
            delete_fluid_player(player);
        m_synth->error = QStringLiteral("cannot play ") + path;
        return {};
    }
    // Computed in 64 bits: 44100 Hz and 1500 ms give 66150 frames, which is 132300 floats for the
    // two channels.
    const int frames = static_cast<int>(static_cast<qint64>(m_rate) * ms / 1000);
    QList<float> samples(2 * frames);
    constexpr int kBlock = 64;
    // Blocks of 64 frames, the last one shorter: 66150 frames are 1033 full blocks and one of 38.
    // With sample timing, the player advances by the samples written.
    for (int done = 0; done < frames; done += kBlock) {
        const int n = std::min(kBlock, frames - done);
        // Both channels write into the same buffer, left from offset 0 and right from offset 1,
        // each with a stride of 2, so the samples come out interleaved.
        fluid_synth_write_float(m_synth->synth, n, samples.data() + 2 * done, 0, 2, samples.data() + 2 * done, 1, 2);
    }
    fluid_player_stop(player);
    delete_fluid_player(player);
    // A successful render clears the error left by an earlier failed one.
    m_synth->error.clear();
    return samples;
}

}  // namespace Sound
