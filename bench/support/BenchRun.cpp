#include "BenchRun.h"

#include <benchmark/benchmark.h>

#include <ostream>
#include <string>
#include <vector>

namespace BenchSupport {
namespace {

// Hands everything to the reporter the command line chose and keeps the names of the runs that
// reported an error.
class ErrorWatch : public benchmark::BenchmarkReporter
{
public:
    explicit ErrorWatch(benchmark::BenchmarkReporter* shown)
        : m_shown(shown)
    {
    }

    bool ReportContext(const Context& context) override { return m_shown->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.error_occurred)
                failed.push_back(run.benchmark_name());
        m_shown->ReportRuns(runs);
    }
    void Finalize() override { m_shown->Finalize(); }

    std::vector<std::string> failed;

private:
    benchmark::BenchmarkReporter* m_shown;
};

}  // namespace

int runBenchmarks(int* argc, char** argv)
{
    benchmark::Initialize(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(*argc, argv))
        return 1;
    // The library keeps the reporter it makes for the program's whole life.
    ErrorWatch watch(benchmark::CreateDefaultDisplayReporter());
    const size_t ran = benchmark::RunSpecifiedBenchmarks(&watch);
    benchmark::Shutdown();
    for (const std::string& name : watch.failed)
        watch.GetErrorStream() << "benchmark failed: " << name << '\n';
    return ran == 0 || !watch.failed.empty() ? 1 : 0;
}

}  // namespace BenchSupport
