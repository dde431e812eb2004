#include "chapter_index.h"

#include "markup_cleanup.h"
#include "text_primitives.h"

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

// The first marker at or after start that begins before end, 0 when none; start < end.
inline Position OpenBefore(std::u16string_view page, const MarkerSearch& marker, Position start,
                           Position end) noexcept {
    if (marker.Marker().empty()) {
        return start;
    }
    const std::size_t room = static_cast<std::size_t>(end - 1) + marker.Marker().size() - 1;
    return Next(start, page.substr(0, room), marker);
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
            sink.AddAddress(WithReferencesDecoded(TrimmedRun(page, a, l), addressScratch));
            sink.AddTitle(WithoutMarkup(TrimmedRun(page, t, m), titleScratch));
        }
        sink.CountEntry();
        if (!sink.WantsMore()) {
            return;
        }
        if (complete) {
            // The next entry is sought from the title close. It is the first entry open at or after the
            // entry close unless one begins between the two, which is rare and asked separately: so
            // the search for the next entry waits only for this entry's close, not for its address and
            // title, and the processor finds the next entry while it still checks this one.
            const Position inside = OpenBefore(page, markers.entryOpen, p, e);
            p = inside > 0 ? inside : e;
        } else if (e > 0) {
            // A broken entry must not swallow the chapter behind it: go on from its close.
            p = e > entryOpen ? e : entryOpen + 1;
        }
        // Otherwise, with no entry close (e == 0), from wherever the searches stopped; 0 ends the scan.
    }
}

} // namespace Module1
