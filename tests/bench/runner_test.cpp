// The benchmarks' runner: a program whose benchmark reported an error, that measured nothing or
// was given an option nobody knows ends with a non-zero status, so a broken benchmark cannot
// pass unseen.
#include "BenchRun.h"

#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two quick benchmarks: one gives its figure, one stops with an error as a broken benchmark does.
bool registerRunnerBenchmarks()
{
    benchmark::RegisterBenchmark("LkRunnerTest_Gives", [](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(state.iterations());
    })->Iterations(1);
    benchmark::RegisterBenchmark("LkRunnerTest_Fails", [](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(state.iterations());
        state.SkipWithError("the work was not done");
    })->Iterations(1);
    return true;
}
[[maybe_unused]] const bool kRunnerBenchmarksRegistered = registerRunnerBenchmarks();

int runBenchmarksWith(std::vector<std::string> args)
{
    args.insert(args.begin(), "bench_runner_test");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    return BenchSupport::runBenchmarks(&argc, argv.data());
}

TEST(BenchRunnerTest, StatusSaysWhetherEveryBenchmarkGaveItsFigures)
{
    const struct Case {
        const char* args;
        int status;
    } cases[] = {
        {"--benchmark_filter=^LkRunnerTest_Gives/", 0},
        {"--benchmark_filter=^LkRunnerTest_Fails/", 1},
        {"--benchmark_filter=^LkRunnerTest_", 1},       // one of two failed
        {"--benchmark_filter=^LkRunnerTest_None/", 1},  // nothing measured
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(runBenchmarksWith({c.args}), c.status);
    }
    EXPECT_EQ(runBenchmarksWith({"--benchmark_filter=^LkRunnerTest_Gives/", "--no_such_option"}), 1);
}

}  // namespace
