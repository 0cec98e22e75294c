#pragma once
// Sound: MIDI tunes through a software synthesiser with the General MIDI sound font, and the
// system beep. The audio device is opened only while a tune plays and closed when it ends or is
// stopped; a machine without an audio device gets false from play(), never a hang. Tests install
// a fake; the renderer turns a tune into samples without any audio device.
#include <QList>
#include <QString>

#include <memory>

namespace Sound {

class Backend
{
public:
    virtual ~Backend() = default;
    // Starts the tune (once, or over and over when loop); false when it cannot play: the file is
    // missing or no MIDI file, or no synthesiser or audio device is available.
    virtual bool play(const QString& path, bool loop) = 0;
    // Stops the tune and closes the audio device; nothing when no tune plays.
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    virtual void beep() = 0;
};

Backend& backend();
void setBackend(Backend* backend);  // nullptr restores the real sound

bool play(const QString& path, bool loop = false);
void stop();
bool isPlaying();
void beep();

// Whether the file is a Standard MIDI File the synthesiser accepts.
bool isMidiFile(const QString& path);
// The General MIDI sound font: the installation setting SoundFont, else the system's font.
QString soundFontPath();

// Renders tunes into interleaved stereo float samples, with the sound font loaded once.
class Renderer
{
public:
    explicit Renderer(int sampleRate = 44100);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Whether the synthesiser and the sound font are ready; error tells why not.
    bool isReady() const;
    QString error() const;
    // The first ms milliseconds of the tune (2 samples per frame); empty, with error set, when
    // the file is no MIDI file or the renderer is not ready.
    QList<float> render(const QString& path, int ms);

private:
    struct Synth;
    std::unique_ptr<Synth> m_synth;
    int m_rate;
};

}  // namespace Sound
