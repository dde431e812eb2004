#include "parsing/chapter_index.h"

#include "parsing/markup_cleanup.h"
#include "parsing/text_primitives.h"

#include <cstddef>
#include <limits>

namespace Module1 {

namespace {

constexpr std::size_t None = std::u16string_view::npos;

// A marker made ready once per page, and what its last search found. The first occurrence at or
// after any point from that search's start up to its find is that same find, so such a search is
// answered without reading the page again, and each marker reads every unit of the page at most
// once however far an entry's searches run ahead. Without it a page of entries that never close,
// or close once at its end, would be read again for every entry.
struct SoughtMarker {
    SoughtMarker(std::u16string_view marker, std::size_t pageSize) noexcept
        : search(marker), bounds(search.BoundsFor(pageSize)) {}
    MarkerSearch search;
    MarkerSearch::Bounds bounds;
    std::size_t from = None; // None: not sought yet
    std::size_t found = None;
};

// The markers made ready once per page rather than once per search.
struct PreparedMarkers {
    PreparedMarkers(const MarkerSet& m, std::size_t n)
        : listStart(m.listStart, n), entryOpen(m.entryOpen, n), entryClose(m.entryClose, n),
          addressOpen(m.addressOpen, n), addressClose(m.addressClose, n), titleOpen(m.titleOpen, n),
          titleClose(m.titleClose, n) {}
    bool AnyEmpty() const noexcept {
        for (const SoughtMarker* marker :
             {&listStart, &entryOpen, &entryClose, &addressOpen, &addressClose, &titleOpen, &titleClose}) {
            if (marker->search.Marker().empty()) {
                return true;
            }
        }
        return false;
    }
    SoughtMarker listStart, entryOpen, entryClose, addressOpen, addressClose, titleOpen, titleClose;
};

// The first occurrence at or after from, as Find counts but 0-based: an empty marker is found at from
// itself while from lies in the page. Inline, as the scan seeks six times an entry and a call with
// its checks would cost a third as much as the searches. The scan of markers that are none of them
// empty, as every layout file's are, is compiled without asking.
template <bool MayBeEmpty>
[[gnu::always_inline]] inline std::size_t Seek(std::u16string_view page, SoughtMarker& marker,
                                               std::size_t from) noexcept {
    if (MayBeEmpty && marker.search.Marker().empty()) {
        return from < page.size() ? from : None;
    }
    // Usually false at its first compare; true also when nothing was found from there on.
    if (from <= marker.found && from >= marker.from) {
        return marker.found;
    }
    marker.from = from;
    marker.found = marker.search.In(page.data(), page.size(), marker.bounds, from);
    return marker.found;
}

// The first marker at or after start, sought from earlier, a point known sooner. When that finds one at
// or after start, none lies between the two and it is the answer; one before start is sought again
// from start. Entries are regular, so the second search is rare and well predicted, and the address
// close and the title open need only the address's start, not each other.
template <bool MayBeEmpty>
[[gnu::always_inline]] inline std::size_t SeekFrom(std::u16string_view page, SoughtMarker& marker, std::size_t earlier,
                                                   std::size_t start) noexcept {
    const std::size_t found = Seek<MayBeEmpty>(page, marker, earlier);
    return found == None || found >= start ? found : Seek<MayBeEmpty>(page, marker, start);
}

// Just past a marker found at at, checked as the 1-based positions the page's length was checked for.
inline std::size_t Past(std::size_t at, std::size_t length) {
    if (at + length >= static_cast<std::size_t>(std::numeric_limits<Position>::max())) {
        AddPositions(static_cast<Position>(at + 1), static_cast<Position>(length)); // fails
    }
    return at + length;
}

// The text without its leading and trailing U+0020: both around a run of the page, and where a
// title's tags stood between them and its text, as in "<b> 第一章</b>".
inline std::u16string_view WithoutEndSpaces(std::u16string_view text) noexcept {
    const char16_t* first = text.data();
    const char16_t* last = first + text.size();
    while (first < last && *first == u' ') {
        ++first;
    }
    while (last > first && last[-1] == u' ') {
        --last;
    }
    return {first, static_cast<std::size_t>(last - first)};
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

template <bool MayBeEmpty>
void Scan(std::u16string_view page, const MarkerSet& layout, PreparedMarkers& markers, ChapterListSink& sink) {
    std::u16string addressScratch, titleScratch; // reused: only an entry with markup needs them
    std::size_t p = Seek<MayBeEmpty>(page, markers.listStart, 0);
    while (p != None) {
        p = Seek<MayBeEmpty>(page, markers.entryOpen, p);
        if (p == None) {
            return;
        }
        const std::size_t entryOpen = p;
        const std::size_t e = Seek<MayBeEmpty>(page, markers.entryClose, p);

        // The searches inside an entry start in it but are not bounded by its end; what they find is
        // kept only when its closing markers begin before the entry closes.
        std::size_t a = 0, addressEnd = 0, t = 0;
        bool complete = false;
        p = Seek<MayBeEmpty>(page, markers.addressOpen, p);
        if (p != None) {
            a = Past(p, layout.addressOpen.size());
            p = SeekFrom<MayBeEmpty>(page, markers.addressClose, a, a);
            if (p != None) {
                addressEnd = p;
                p = SeekFrom<MayBeEmpty>(page, markers.titleOpen, a, p);
                if (p != None) {
                    t = Past(p, layout.titleOpen.size());
                    // From the title open found: the title's close is read from there only, which
                    // saves more than waiting for that find costs.
                    p = Seek<MayBeEmpty>(page, markers.titleClose, p);
                    // The title close lies at or behind the address close, so it alone is compared.
                    complete = p != None && e != None && p < e && p >= t;
                }
            }
        }
        if (complete) {
            // The sink sees text: a title loses its tags, and both lose their character references.
            // Most hold neither "<" nor "&", which the check here finds without a call.
            const std::u16string_view address = WithoutEndSpaces({page.data() + a, addressEnd - a});
            const std::u16string_view title = WithoutEndSpaces({page.data() + t, p - t});
            sink.AddAddress(Holds(page, address, u'&', u'&') ? WithReferencesDecoded(address, addressScratch)
                                                             : address);
            sink.AddTitle(Holds(page, title, u'<', u'&') ? WithoutEndSpaces(WithoutMarkup(title, titleScratch))
                                                         : title);
        }
        sink.CountEntry();
        if (!sink.WantsMore()) {
            return;
        }
        // After a whole entry the next is sought from its title close, where p is: one may open
        // before this one closes.
        if (!complete && e != None) {
            // A broken entry must not swallow the chapter behind it: go on from its close.
            p = e > entryOpen ? e : entryOpen + 1;
        }
        // Otherwise, with no entry close, from wherever the searches stopped; None ends the scan. Empty
        // markers can leave the searches standing on this entry's open, which would find it again.
        if (p != None && p <= entryOpen) {
            p = entryOpen + 1;
        }
    }
}

} // namespace

void ExtractChapterIndex(std::u16string_view page, const MarkerSet& layout, ChapterListSink& sink) {
    Length(page); // a page beyond the 32-bit position range is refused before any search
    PreparedMarkers markers(layout, page.size());
    if (markers.AnyEmpty()) {
        Scan<true>(page, layout, markers, sink);
    } else {
        Scan<false>(page, layout, markers, sink);
    }
}

} // namespace Module1
