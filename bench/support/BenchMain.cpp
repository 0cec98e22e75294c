// Benchmark runner: a QApplication on the offscreen platform (unless one is chosen), then every
// registered benchmark; the exit status says whether each gave its figures (BenchRun.h).
// Benchmarks that need more set-up define their own main().
#include "BenchRun.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return BenchSupport::runBenchmarks(&argc, argv);
}
