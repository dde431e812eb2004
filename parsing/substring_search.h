#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Module1 {

// A marker made ready once for the many searches of a page scan, which seeks the same few markers
// thousands of times per page. The search is inline because a scan of short entries makes six of
// them an entry, and the call and the setup of each would otherwise cost more than the search.
class MarkerSearch {
public:
    explicit MarkerSearch(std::u16string_view marker) noexcept;

    // What a search needs to know of a haystack's length, worked out once for the many searches of
    // one page rather than checked at each.
    struct Bounds {
        std::size_t candidates = 0; // how many positions an occurrence can start at
        std::size_t stepsEnd = 0;   // vector steps start below it: all their loads lie inside
    };
    Bounds BoundsFor(std::size_t n) const noexcept;

    // 0-based index of the first occurrence at or after from; npos when none, and for an empty marker.
    [[gnu::always_inline]] std::size_t In(const char16_t* data, std::size_t n, const Bounds& bounds,
                                          std::size_t from) const noexcept;
    std::size_t In(std::u16string_view haystack, std::size_t from) const noexcept {
        return In(haystack.data(), haystack.size(), BoundsFor(haystack.size()), from);
    }
    std::u16string_view Marker() const noexcept { return marker_; }

private:
    static constexpr std::size_t Lanes = 8;

    // Candidates from i on that the vector steps left: near the end of the haystack, or no SSE2.
    std::size_t Rest(const char16_t* data, std::size_t n, std::size_t i) const noexcept;
    // Whether the candidate at at, whose first and last units match, is the marker; room units from
    // at lie inside the haystack, Inside: at least 8 and the marker's length.
    bool Confirmed(const char16_t* at, std::size_t room) const noexcept;
    bool ConfirmedInside(const char16_t* at) const noexcept;
    bool ConfirmedByUnits(const char16_t* at) const noexcept;

    std::u16string_view marker_;
    alignas(16) char16_t first_[Lanes] = {}; // the first unit in every lane
    alignas(16) char16_t last_[Lanes] = {};  // the last unit in every lane
    // A marker of up to 16 units is confirmed in two compares: of its first 8 units, padded, and of
    // its last 8 from tailOffset_ (a short marker's first 8 again), the lanes past its end ignored.
    alignas(16) char16_t head_[Lanes] = {};
    alignas(16) char16_t tail_[Lanes] = {};
    std::size_t tailOffset_ = 0;
    unsigned ignored_ = 0;       // the mask bytes of the lanes past a short marker's end
    bool vectorConfirm_ = false; // 1 to 16 units
};

inline bool MarkerSearch::ConfirmedByUnits(const char16_t* at) const noexcept {
    // First and last units are already known to match.
    for (std::size_t k = 1; k + 1 < marker_.size(); ++k) {
        if (at[k] != marker_[k]) {
            return false;
        }
    }
    return true;
}

inline bool MarkerSearch::ConfirmedInside(const char16_t* at) const noexcept {
    if (marker_.size() <= 2) {
        return true; // its first and last units are all of it
    }
#if defined(__SSE2__)
    if (vectorConfirm_) {
        const __m128i head = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                                             _mm_load_si128(reinterpret_cast<const __m128i*>(head_)));
        const __m128i tail = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + tailOffset_)),
                                             _mm_load_si128(reinterpret_cast<const __m128i*>(tail_)));
        return (static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(head, tail))) | ignored_) == 0xFFFF;
    }
#endif
    return ConfirmedByUnits(at);
}

inline bool MarkerSearch::Confirmed(const char16_t* at, std::size_t room) const noexcept {
    return room >= Lanes ? ConfirmedInside(at) : ConfirmedByUnits(at);
}

inline MarkerSearch::Bounds MarkerSearch::BoundsFor(std::size_t n) const noexcept {
    const std::size_t m = marker_.size();
    if (m == 0 || m > n) {
        return {};
    }
    // A step reads 16 candidates' first units and last units, and confirms a candidate by loads of 8
    // units from it and of the marker's length.
    const std::size_t reach = std::max(m, Lanes) + 2 * Lanes - 1;
    return {n - m + 1, n >= reach ? n - reach + 1 : 0};
}

inline std::size_t MarkerSearch::In(const char16_t* data, std::size_t n, const Bounds& bounds,
                                    std::size_t from) const noexcept {
    if (from >= bounds.candidates) {
        return std::u16string_view::npos;
    }
    std::size_t i = from;
#if defined(__SSE2__)
    const std::size_t m = marker_.size();
    const __m128i first = _mm_load_si128(reinterpret_cast<const __m128i*>(first_));
    const __m128i tail = _mm_load_si128(reinterpret_cast<const __m128i*>(last_));
    if (m == 1) {
        // One unit is its own first and last: one compare a lane, and every candidate is a find.
        for (; i < bounds.stepsEnd; i += 2 * Lanes) {
            const char16_t* at = data + i;
            const __m128i low = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), first);
            const __m128i high = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + Lanes)), first);
            if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(low, high))); mask != 0) {
                return i + static_cast<unsigned>(__builtin_ctz(mask));
            }
        }
        return Rest(data, n, i);
    }
    // Steps of 16 candidates, one mask bit a candidate.
    for (; i < bounds.stepsEnd; i += 2 * Lanes) {
        const char16_t* at = data + i;
        const __m128i low =
            _mm_and_si128(_mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), first),
                          _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + m - 1)), tail));
        const __m128i high =
            _mm_and_si128(_mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + Lanes)), first),
                          _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + Lanes + m - 1)), tail));
        for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(low, high))); mask != 0;
             mask &= mask - 1) {
            const std::size_t candidate = i + static_cast<unsigned>(__builtin_ctz(mask));
            if (ConfirmedInside(data + candidate)) {
                return candidate;
            }
        }
    }
#endif
    return Rest(data, n, i);
}

} // namespace Module1
