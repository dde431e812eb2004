/*
 * Prepares a marker's compare lanes once for the inline search in the header, and tests singly the
 * candidates its vector steps leave.
 */
#include "parsing/substring_search.h"

#include <algorithm>

namespace Module1 {

MarkerSearch::MarkerSearch(std::u16string_view marker) noexcept : marker_(marker) {
    const std::size_t m = marker.size();
    if (m == 0) {
        return;
    }
    std::fill_n(first_, Lanes, marker.front());
    std::fill_n(last_, Lanes, marker.back());
    vectorConfirm_ = m <= 2 * Lanes;
    if (!vectorConfirm_) {
        return;
    }
    std::copy_n(marker.begin(), std::min(m, Lanes), head_);
    if (m <= Lanes) {
        std::copy_n(head_, Lanes, tail_);
        // Two mask bits a unit: a marker of 3 units ignores 0xFFC0, one of 8 ignores nothing.
        ignored_ = ~((1u << (2 * m)) - 1) & 0xFFFF;
    } else {
        // With 10 units the tail starts at 2, overlapping the head.
        tailOffset_ = m - Lanes;
        std::copy_n(marker.end() - Lanes, Lanes, tail_);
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

} // namespace Module1
