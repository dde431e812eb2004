#include "chapter_index.h"

#include "markup_cleanup.h"
#include "text_primitives.h"

#include <algorithm>
#include <cstddef>

namespace Module1 {

namespace {

Position MarkerLength(std::u16string_view marker) { return static_cast<Position>(marker.size()); }

// The markers made ready once per page rather than once per search.
struct PreparedMarkers {
    explicit PreparedMarkers(const MarkerSet& m)
        : listStart(m.listStart), entryOpen(m.entryOpen), entryClose(m.entryClose), addressOpen(m.addressOpen),
          addressClose(m.addressClose), titleOpen(m.titleOpen), titleClose(m.titleClose) {}
    MarkerSearch listStart, entryOpen, entryClose, addressOpen, addressClose, titleOpen, titleClose;
};

// Find with what the scan already knows: start is at least 1 and the page's length fits a position.
// The scan calls it six times an entry, so the checks and the call Find adds would be a tenth of it.
inline Position Next(Position start, std::u16string_view page, const MarkerSearch& marker) noexcept {
    if (static_cast<std::size_t>(start) > page.size()) {
        return 0;
    }
    if (marker.Marker().empty()) {
        return start;
    }
    const std::size_t at = marker.In(page, static_cast<std::size_t>(start - 1));
    return at == std::u16string_view::npos ? 0 : static_cast<Position>(at + 1);
}

// Length units from start, leading and trailing U+0020 removed; start and length lie in the page.
inline std::u16string_view TrimmedRun(std::u16string_view page, Position start, Position length) noexcept {
    const char16_t* first = page.data() + (start - 1);
    const char16_t* end = first + length;
    while (first < end && *first == u' ') {
        ++first;
    }
    while (end > first && end[-1] == u' ') {
        --end;
    }
    return {first, static_cast<std::size_t>(end - first)};
}

// Whether run, a part of page, holds unit a or b. Nearly every run holds neither and is a few units
// long: its last load may reach past the run, never past the page, so a short run costs one compare.
inline bool Holds(std::u16string_view page, std::u16string_view run, char16_t a, char16_t b) noexcept {
    const char16_t* at = run.data();
    const char16_t* const end = at + run.size();
#if defined(__SSE2__)
    constexpr std::ptrdiff_t Lanes = 8;
    const __m128i unitA = _mm_set1_epi16(static_cast<short>(a));
    const __m128i unitB = _mm_set1_epi16(static_cast<short>(b));
    const auto found = [&](const char16_t* units) {
        const __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(loaded, unitA), _mm_cmpeq_epi16(loaded, unitB))));
    };
    for (; end - at >= Lanes; at += Lanes) {
        if (found(at) != 0) {
            return true;
        }
    }
    if (at < end && page.data() + page.size() - at >= Lanes) {
        return (found(at) & ((1u << (2 * (end - at))) - 1)) != 0; // two mask bits a unit
    }
#endif
    for (; at < end; ++at) {
        if (*at == a || *at == b) {
            return true;
        }
    }
    (void)page;
    return false;
}

} // namespace

void ExtractChapterIndex(std::u16string_view page, const MarkerSet& layout, ChapterListSink& sink) {
    Length(page); // a page beyond the 32-bit position range is refused before any search
    const PreparedMarkers markers(layout);
    std::u16string addressScratch, titleScratch; // reused: only an entry with markup needs them
    Position p = Next(1, page, markers.listStart);
    while (p > 0) {
        p = Next(p, page, markers.entryOpen);
        if (p == 0) {
            return;
        }
        const Position entryOpen = p;
        const Position e = Next(p, page, markers.entryClose);

        // The searches inside an entry start in it but are not bounded by its end; what they find is
        // kept only when its closing markers begin before the entry closes.
        Position a = 0, l = 0, t = 0, m = 0;
        bool complete = false;
        p = Next(p, page, markers.addressOpen);
        if (p > 0) {
            a = AddPositions(p, MarkerLength(layout.addressOpen));
            p = Next(a, page, markers.addressClose);
            if (p > 0) {
                l = p - a;
                const bool addressInside = p < e;
                p = Next(p, page, markers.titleOpen);
                if (p > 0) {
                    t = AddPositions(p, MarkerLength(layout.titleOpen));
                    p = Next(p, page, markers.titleClose);
                    if (p > 0) {
                        m = p - t;
                        complete = addressInside && p < e && m >= 0;
                    }
                }
            }
        }
        if (complete) {
            // The sink sees text: a title loses its tags, and both lose their character references.
            // Most hold neither "<" nor "&", which the check here finds without a call.
            const std::u16string_view address = TrimmedRun(page, a, l);
            const std::u16string_view title = TrimmedRun(page, t, m);
            sink.AddAddress(Holds(page, address, u'&', u'&') ? WithReferencesDecoded(address, addressScratch)
                                                             : address);
            sink.AddTitle(Holds(page, title, u'<', u'&') ? WithoutMarkup(title, titleScratch) : title);
        }
        sink.CountEntry();
        if (!sink.WantsMore()) {
            return;
        }
        // After a whole entry the next is sought from its title close, where p is: one may open
        // before this one closes.
        if (!complete && e > 0) {
            // A broken entry must not swallow the chapter behind it: go on from its close.
            p = e > entryOpen ? e : entryOpen + 1;
        }
        // Otherwise, with no entry close (e == 0), from wherever the searches stopped; 0 ends the scan.
    }
}

} // namespace Module1
