#include "substring_search.h"

#include <algorithm>

namespace Module1 {

MarkerSearch::MarkerSearch(std::u16string_view marker) noexcept : marker_(marker) {
    if (marker.empty()) {
        return;
    }
    std::fill_n(first_, Lanes, marker.front());
    std::fill_n(last_, Lanes, marker.back());
    std::copy_n(marker.begin(), std::min(marker.size(), Lanes), padded_);
    paddedMask_ = marker.size() <= Lanes ? (1u << (2 * marker.size())) - 1 : 0;
    twoRegisters_ = marker.size() > Lanes && marker.size() <= 2 * Lanes;
    if (twoRegisters_) {
        std::copy_n(marker.end() - Lanes, Lanes, final_);
    }
}

std::size_t MarkerSearch::Rest(const char16_t* data, std::size_t n, std::size_t i) const noexcept {
    const std::size_t m = marker_.size();
    for (; i + m <= n; ++i) {
        if (data[i] == first_[0] && data[i + m - 1] == last_[0] && Confirmed(data + i, n - i)) {
            return i;
        }
    }
    return std::u16string_view::npos;
}

std::size_t SearchFrom(std::u16string_view haystack, std::u16string_view needle, std::size_t from) noexcept {
    return MarkerSearch(needle).In(haystack, from);
}

} // namespace Module1
