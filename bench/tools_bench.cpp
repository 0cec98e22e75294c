// Speed of the desk tools.
//   Setting an alarm (the editor's Set) in an alarm file of 500 events    goal < 50 ms
//   Rendering the first second of info.mid into samples                     goal < 50 ms
//     (the sound font loaded once, as the renderer keeps it; the cold case with the font
//     load is measured beside it)
#include "platform/Paths.h"
#include "platform/Sound.h"
#include "support/AlarmFile.h"
#include "support/AppFixture.h"
#include "tools/frmSetEvent.h"
#include "tools/modNoticeRing.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace {

constexpr int kEvents = 500;

// An alarm file of kEvents events on later days, kept as bytes so every run starts from it.
class AlarmInstallation
{
public:
    static AlarmInstallation& get()
    {
        static AlarmInstallation installation;
        return installation;
    }
    void restore() const
    {
        QFile f(file());
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(m_bytes);
    }
    QString file() const { return m_home.path() + QStringLiteral("/kdnotice.ini"); }

private:
    AlarmInstallation()
    {
        qputenv("LEDGERKEEPER_HOME", m_home.path().toUtf8());
        Paths::resetForTests();
        QList<QPair<QString, QString>> events;
        const QDateTime start(QDate(2100, 1, 1), QTime(8, 0));
        for (int i = 0; i < kEvents; ++i)
            events.append({start.addSecs(qint64(i) * 3600 * 7).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                           QStringLiteral("第") + QString::number(i) + QStringLiteral("条提醒：请按时处理来文并回复")});
        writeAlarmFile(file(), events);
        QFile f(file());
        f.open(QIODevice::ReadOnly);
        m_bytes = f.readAll();
    }
    QTemporaryDir m_home;
    QByteArray m_bytes;
};

// The editor's Set of a note that goes to the front of the file (every event moves down).
void BM_SetAlarmIn500EventFile(benchmark::State& state)
{
    AlarmInstallation& installation = AlarmInstallation::get();
    frmSetEvent editor;
    for (auto _ : state) {
        state.PauseTiming();
        installation.restore();
        editor.txtTime->setText(QStringLiteral("2099-12-31 09:00"));
        editor.txtEvent->setPlainText(QStringLiteral("新的提醒"));
        state.ResumeTiming();
        editor.cmdSet_Click();
    }
    if (modNoticeRing::ReadNoticeEvent(0).Count != kEvents + 1)
        state.SkipWithError("the note was not stored");
}
BENCHMARK(BM_SetAlarmIn500EventFile)->Unit(benchmark::kMillisecond);

// Joining a note to the last event of the file.
void BM_JoinAlarmIn500EventFile(benchmark::State& state)
{
    AlarmInstallation& installation = AlarmInstallation::get();
    const QString last = modNoticeRing::ReadNoticeEvent(kEvents).Time;
    for (auto _ : state) {
        state.PauseTiming();
        installation.restore();
        state.ResumeTiming();
        modNoticeRing::SetNotice(last, QStringLiteral("补充"), QString());
    }
}
BENCHMARK(BM_JoinAlarmIn500EventFile)->Unit(benchmark::kMillisecond);

void BM_RenderFirstSecondOfInfoMid(benchmark::State& state)
{
    const QString tune = builtAppFolder() + QStringLiteral("/info.mid");
    Sound::Renderer renderer;
    if (!renderer.isReady()) {
        state.SkipWithError("no synthesiser or sound font");
        return;
    }
    for (auto _ : state) {
        const QList<float> samples = renderer.render(tune, 1000);
        benchmark::DoNotOptimize(samples.constData());
        if (samples.isEmpty())
            state.SkipWithError("the tune did not render");
    }
}
BENCHMARK(BM_RenderFirstSecondOfInfoMid)->Unit(benchmark::kMillisecond);

void BM_RenderFirstSecondOfInfoMidWithFontLoad(benchmark::State& state)
{
    const QString tune = builtAppFolder() + QStringLiteral("/info.mid");
    for (auto _ : state) {
        Sound::Renderer renderer;
        const QList<float> samples = renderer.render(tune, 1000);
        benchmark::DoNotOptimize(samples.constData());
        if (samples.isEmpty())
            state.SkipWithError("the tune did not render");
    }
}
BENCHMARK(BM_RenderFirstSecondOfInfoMidWithFontLoad)->Unit(benchmark::kMillisecond);

}  // namespace
