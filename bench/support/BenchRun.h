#pragma once
// Runs the benchmarks a program registered, as chosen on its command line, and gives the
// program's exit status: 0 when every benchmark run gave its figures, 1 when one of them reported
// an error (State::SkipWithError: its figures are missing or wrong), when the command line held
// an option nobody knows, or when no benchmark matched the filter. The report is the one the
// command line asks for (console, JSON or CSV), written as usual.
namespace BenchSupport {

int runBenchmarks(int* argc, char** argv);

}  // namespace BenchSupport
