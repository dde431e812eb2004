#pragma once

#include "bench/ratio_row.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

// Prints what Google Benchmark measured, then each named ratio of two benchmarks of the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Ratio {
        std::string label;
        std::string numerator;
        std::string denominator;
        double target; // 0: shown for comparison, no target
    };

    explicit RatioReporter(std::vector<Ratio> ratios)
        : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular), ratios_(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
            // With repetitions, the median of each benchmark's repetitions stands for it.
            if (run.run_type == Run::RT_Iteration && !seconds_.contains(run.run_name.function_name)) {
                seconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                seconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }

    // Returns false when a ratio is over its target.
    bool PrintRatios() const {
        bool met = true;
        PrintRatioHeader();
        for (const Ratio& r : ratios_) {
            const auto n = seconds_.find(r.numerator);
            const auto d = seconds_.find(r.denominator);
            if (n == seconds_.end() || d == seconds_.end() || d->second <= 0) {
                std::printf("%-58s %10s %8.2f\n", r.label.c_str(), "n/a", r.target);
                continue;
            }
            const double ratio = n->second / d->second;
            if (r.target == 0) {
                std::printf("%-58s %9.2fx %8s\n", r.label.c_str(), ratio, "-");
                continue;
            }
            met = PrintRatioRow(r.label.c_str(), ratio, r.target) && met;
        }
        return met;
    }

private:
    std::vector<Ratio> ratios_;
    std::map<std::string, double> seconds_;
};

// The main of a benchmark program: runs every registered benchmark, then prints the ratios. Unless
// told otherwise, each benchmark runs in repetitions shuffled among the others', so that a busy
// moment of the machine weighs on both sides of a ratio alike, and each ratio is of medians.
inline int RunAndPrintRatios(int argc, char** argv, std::vector<RatioReporter::Ratio> ratios) {
    std::vector<char*> args(argv, argv + argc);
    bool repetitionsGiven = false;
    for (char* arg : args) {
        repetitionsGiven = repetitionsGiven || std::string(arg).starts_with("--benchmark_repetitions");
    }
    static char repetitions[] = "--benchmark_repetitions=9";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    static char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    if (!repetitionsGiven) {
        args.insert(args.end(), {repetitions, interleaving, aggregatesOnly});
    }
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
