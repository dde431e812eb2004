#include "substring_search.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Module1 {

namespace {

bool MiddleMatches(const char16_t* at, std::u16string_view needle) noexcept {
    // First and last units are already known to match. Markers are a few units long, so a plain loop
    // beats a call to memcmp for every candidate.
    for (std::size_t k = 1; k + 1 < needle.size(); ++k) {
        if (at[k] != needle[k]) {
            return false;
        }
    }
    return true;
}

std::size_t ScalarFrom(const char16_t* data, std::size_t last, std::u16string_view needle, std::size_t i) noexcept {
    const char16_t first = needle.front();
    const char16_t tail = needle.back();
    const std::size_t m = needle.size();
    for (; i <= last; ++i) {
        if (data[i] == first && data[i + m - 1] == tail && MiddleMatches(data + i, needle)) {
            return i;
        }
    }
    return std::u16string_view::npos;
}

} // namespace

std::size_t SearchFrom(std::u16string_view haystack, std::u16string_view needle, std::size_t from) noexcept {
    const std::size_t m = needle.size();
    const std::size_t n = haystack.size();
    if (m == 0 || m > n || from > n - m) {
        return std::u16string_view::npos;
    }
    const char16_t* data = haystack.data();
    const std::size_t last = n - m; // last candidate index
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi16(static_cast<short>(needle.front()));
    const __m128i tail = _mm_set1_epi16(static_cast<short>(needle.back()));
    constexpr std::size_t Lanes = 8;
    // Blocks of 8 candidates whose last-unit load still lies inside the haystack.
    while (i + Lanes - 1 <= last) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + m - 1));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, first), _mm_cmpeq_epi16(b, tail))));
        while (mask != 0) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
            const std::size_t at = i + bit / 2;
            if (MiddleMatches(data + at, needle)) {
                return at;
            }
            mask &= ~(3u << bit);
        }
        i += Lanes;
    }
#endif
    return ScalarFrom(data, last, needle, i);
}

} // namespace Module1
