#pragma once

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
        }
    }

    // Returns false when a ratio is over its target.
    bool PrintRatios() const {
        bool met = true;
        std::printf("\n%-58s %10s %8s\n", "ratio", "measured", "target");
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
            met = met && ratio <= r.target;
            std::printf("%-58s %9.2fx %7.2fx %s\n", r.label.c_str(), ratio, r.target, ratio <= r.target ? "" : "OVER");
        }
        return met;
    }

private:
    std::vector<Ratio> ratios_;
    std::map<std::string, double> seconds_;
};

// The main of a benchmark program: runs every registered benchmark, then prints the ratios.
inline int RunAndPrintRatios(int argc, char** argv, std::vector<RatioReporter::Ratio> ratios) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
