// The sound layer without an audio device: the shipped tune renders into sound, broken tunes
// are refused.
#include "platform/Sound.h"
#include "support/AppFixture.h"
#include "support/FailingReads.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace {

float peak(const QList<float>& samples, int from, int to)
{
    float p = 0;
    for (int i = from; i < to && i < samples.size(); ++i)
        p = std::max(p, std::fabs(samples[i]));
    return p;
}

TEST(SoundTest, TheShippedTuneRendersIntoSoundFromItsFirstMoment)
{
    const QString tune = builtAppFolder() + QStringLiteral("/info.mid");
    ASSERT_TRUE(Sound::isMidiFile(tune));
    Sound::Renderer renderer;
    ASSERT_TRUE(renderer.isReady()) << renderer.error().toStdString();
    const QList<float> samples = renderer.render(tune, 1000);
    ASSERT_EQ(samples.size(), 2 * 44100);
    EXPECT_GT(peak(samples, 0, 2 * 4410), 0.01f);  // sounding within the first tenth of a second
    EXPECT_GT(peak(samples, 2 * 39690, samples.size()), 0.01f);  // and still at its end
    // A second rendering plays the tune from its start again.
    const QList<float> again = renderer.render(tune, 100);
    ASSERT_EQ(again.size(), 2 * 4410);
    EXPECT_GT(peak(again, 0, again.size()), 0.01f);
}

// A tune read only in part is no tune: the alarm beeps rather than plays a cut file.
TEST(SoundTest, ATuneThatCannotBeReadWholeIsRefused)
{
    const QString tune = builtAppFolder() + QStringLiteral("/info.mid");
    ASSERT_TRUE(Sound::isMidiFile(tune));
    for (const qint64 firstBytes : {qint64(0), qint64(20)}) {
        SCOPED_TRACE(firstBytes);
        FailingReads bad({QStringLiteral("/info.mid")}, firstBytes);
        EXPECT_FALSE(Sound::isMidiFile(tune));
        EXPECT_FALSE(Sound::play(tune));
    }
}

TEST(SoundTest, FilesThatAreNoTunesAreRefused)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("note.mid"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("MThd this is no tune");
    f.close();
    const QString empty = dir.filePath(QStringLiteral("empty.mid"));
    QFile(empty).open(QIODevice::WriteOnly);

    Sound::Renderer renderer;
    for (const QString& path : {text, empty, dir.filePath(QStringLiteral("missing.mid")), QString()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(Sound::isMidiFile(path));
        EXPECT_TRUE(renderer.render(path, 100).isEmpty());
        EXPECT_FALSE(renderer.error().isEmpty());
        // The real player refuses them before it opens any device.
        EXPECT_FALSE(Sound::play(path));
        EXPECT_FALSE(Sound::isPlaying());
    }
}

TEST(SoundTest, TheRealPlayerPlaysOrSaysItCannotAndTheDeviceClosesOnStop)
{
    // Without an audio device (as on a build machine) play() answers false at once, so the
    // pop-up falls back to its beeps; with one, stop() closes it again.
    const bool playing = Sound::play(builtAppFolder() + QStringLiteral("/info.mid"));
    EXPECT_EQ(Sound::isPlaying(), playing);
    Sound::stop();
    EXPECT_FALSE(Sound::isPlaying());
}

}  // namespace
