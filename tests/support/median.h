#pragma once

#include <algorithm>
#include <vector>

// The middle of the measurements, so that one slow moment of a busy machine does not count.
inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
