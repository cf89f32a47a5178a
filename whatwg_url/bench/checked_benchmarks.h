// A benchmark program's main that also answers whether the code under
// measurement answered correctly: a benchmark that reports an error
// (State::SkipWithError) makes the program exit 1, so a ctest run of the
// program fails instead of printing the error and passing.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace checked_benchmarks {

class error_counting_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports) {
            if (run.error_occurred) ++errors_;
        }
        ConsoleReporter::ReportRuns(reports);
    }
    int errors() const { return errors_; }

private:
    int errors_ = 0;
};

// Runs the benchmarks selected by the command line; 0 when none reported an
// error, 1 when one did or an argument was not understood.
inline int run(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    error_counting_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.errors() > 0) {
        std::fprintf(stderr, "%s: FAILED: %d benchmark(s) reported an error (above)\n", argv[0],
                     reporter.errors());
        return 1;
    }
    return 0;
}

}  // namespace checked_benchmarks
