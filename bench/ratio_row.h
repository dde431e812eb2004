#pragma once

#include <cstdio>

// One row of a benchmark's table of ratios, marked when it is over its target, so that every
// benchmark program reads the same way.
inline void PrintRatioHeader() { std::printf("\n%-58s %10s %8s\n", "ratio", "measured", "target"); }

inline bool PrintRatioRow(const char* label, double ratio, double target) {
    const bool met = ratio <= target;
    std::printf("%-58s %9.2fx %7.2fx %s\n", label, ratio, target, met ? "" : "OVER");
    return met;
}

// A ratio shown beside the others for comparison, with no target.
inline void PrintComparisonRow(const char* label, double ratio) {
    std::printf("%-58s %9.2fx %8s\n", label, ratio, "-");
}

// The same for a figure in milliseconds.
inline bool PrintMillisecondsRow(const char* label, double ms, double target) {
    const bool met = ms <= target;
    std::printf("%-58s %8.3fms %6.1fms %s\n", label, ms, target, met ? "" : "OVER");
    return met;
}
