// Speed of the windows that read the class lists, with the sample settings' lists (one type of
// one class on each side) and with 100 incoming and 100 outgoing types of 100 classes each
// (10,000 class rows, their 20,000 number prefixes written by the settings window's 应用: a
// kd.ini of about 900 KB), side by side on the same empty record tables:
//   opening 文件接收, 文件发放 and 图纸收发        goal: under 300 ms at 10,000 classes, and
//                                                  within 1.5x of the opening with the sample lists
//   opening the query window and the print designer (reported beside them)
// Counters: the reads of kd.ini from the disk (kd_ini_reads) and the decodings of what was read
// (kd_ini_decodes) in one opening, the file's size (kd_ini_KB), and the first opening on a file
// this process has not read yet, as after a login (first_ms, and its decodings: first_decodes).
#include "BenchHome.h"
#include "config/frmOptions.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Profile.h"
#include "printing/designer/DesignerState.h"
#include "support/TestMainWindow.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <memory>

using namespace modGeneral;

namespace {

constexpr int kTypes = 100;
constexpr int kClasses = 100;

struct OpenedWindow {
    const char* name;
    // Sets up what the window needs to open (the designer its template choice).
    void (*prepare)();
};

void nothingToPrepare() {}

void prepareDesigner()
{
    modPrint::DesignMode = true;
    modPrint::FieldsPending = true;
    modPrint::SelectedFields = {{QStringLiteral("接收号"), QStringLiteral("inceptno")},
                                {QStringLiteral("文件名称"), QStringLiteral("filename")}};
    modPrint::TemplateSection = QStringLiteral("Infile");
    modPrint::TemplatePrefix = QStringLiteral("in-");
    modPrint::TemplateFile = QStringLiteral("in_d.fmt");
}

const OpenedWindow kWindows[] = {
    {"frmInfile", nothingToPrepare},
    {"frmOutfile", nothingToPrepare},
    {"frmDrawing", nothingToPrepare},
    {"frmQuery", nothingToPrepare},
    {"frmPrint", prepareDesigner},
};

class Installation : public BenchHome
{
public:
    // The sample settings; with long lists, kTypes × kClasses classes on each side with their
    // codes, stored by the settings window's 应用 as the clerk stores them.
    explicit Installation(bool longLists)
    {
        up();
        writeDefaultSettings();
        WriteIni(QStringLiteral("Report"), QStringLiteral("AlwaysPrintLabel"), QStringLiteral("False"));
        openDatabase();
        main = std::make_unique<TestMainWindow>();
        main->show();
        if (longLists)
            writeLongLists();
    }
    ~Installation() override
    {
        main.reset();
        down();
    }

    std::unique_ptr<TestMainWindow> main;

private:
    static void writeLongLists()
    {
        QStringList types;
        QStringList typeCodes;
        QStringList classCodes;
        for (int t = 0; t < kTypes; ++t) {
            types << QStringLiteral("类型%1").arg(t);
            typeCodes << QStringLiteral("T%1").arg(t);
            QStringList classes;
            for (int c = 0; c < kClasses; ++c) {
                classes << QStringLiteral("类别%1-%2").arg(t).arg(c);
                classCodes << QStringLiteral("K%1-%2").arg(t).arg(c);
            }
            WriteChunkedIni(QStringLiteral("FileClass"), QStringLiteral("In-") + QString::number(t), classes.join(u','));
            WriteChunkedIni(QStringLiteral("FileClass"), QStringLiteral("Out-") + QString::number(t), classes.join(u','));
        }
        WriteChunkedIni(QStringLiteral("FileType"), QStringLiteral("InceptType"), types.join(u','));
        WriteChunkedIni(QStringLiteral("FileType"), QStringLiteral("IssueType"), types.join(u','));
        WriteIni(QStringLiteral("FileType"), QStringLiteral("InceptTypeCount"), QString::number(kTypes));
        WriteIni(QStringLiteral("FileType"), QStringLiteral("IssueTypeCount"), QString::number(kTypes));
        WriteChunkedIni(QStringLiteral("No-Rule"), QStringLiteral("Type"), typeCodes.join(u','));
        WriteChunkedIni(QStringLiteral("No-Rule"), QStringLiteral("Class"), classCodes.join(u','));
        // 应用 writes the number prefix of every class.
        if (auto* options = qobject_cast<frmOptions*>(Windows::show(QStringLiteral("frmOptions"))))
            options->cmdApply_Click();
        Windows::unload(QStringLiteral("frmOptions"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// state.range(0): the window (kWindows); state.range(1): classes on each side (1: the sample
// settings, 10,000: 100 types of 100).
void BM_OpenWithClassLists(benchmark::State& state)
{
    const OpenedWindow& window = kWindows[state.range(0)];
    const QString name = QLatin1String(window.name);
    Installation inst(state.range(1) > 1);
    const QString settings = SettingsPath();
    const auto open = [&] {
        window.prepare();
        QWidget* w = Windows::show(name);
        QCoreApplication::processEvents();
        return w;
    };
    const auto close = [&] {
        Windows::unload(name);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        modPrint::ResetDesignerState();
    };
    // The first opening finds the file as after a login: not read by this process yet (its
    // times moved, as a change by another program moves them).
    {
        QFile file(settings);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    }
    const Profile::FileReads beforeFirst = Profile::fileReads(settings);
    QElapsedTimer first;
    first.start();
    if (!open()) {
        state.SkipWithError("the window did not open");
        return;
    }
    state.counters["first_ms"] = first.nsecsElapsed() / 1e6;
    state.counters["first_decodes"] = Profile::fileReads(settings).decoded - beforeFirst.decoded;
    close();
    Profile::FileReads reads;
    int runs = 0;
    for (auto _ : state) {
        const Profile::FileReads before = Profile::fileReads(settings);
        QWidget* w = open();
        const Profile::FileReads after = Profile::fileReads(settings);
        reads.opened += after.opened - before.opened;
        reads.decoded += after.decoded - before.decoded;
        ++runs;
        state.PauseTiming();
        if (!w)
            state.SkipWithError("the window did not open");
        close();
        state.ResumeTiming();
    }
    state.counters["kd_ini_reads"] = runs > 0 ? double(reads.opened) / runs : 0;
    state.counters["kd_ini_decodes"] = runs > 0 ? double(reads.decoded) / runs : 0;
    state.counters["kd_ini_KB"] = QFileInfo(settings).size() / 1024.0;
}
BENCHMARK(BM_OpenWithClassLists)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1, kTypes * kClasses}})
    ->ArgNames({"window", "classes"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace
