#include "chapter_index.h"

#include "markup_cleanup.h"
#include "text_primitives.h"

namespace Module1 {

namespace {

Position MarkerLength(std::u16string_view marker) { return static_cast<Position>(marker.size()); }

} // namespace

void ExtractChapterIndex(std::u16string_view page, const MarkerSet& markers, ChapterListSink& sink) {
    Length(page);                                // a page beyond the 32-bit position range is refused before any search
    std::u16string addressScratch, titleScratch; // reused: only an entry with markup needs them
    Position p = Find(1, page, markers.listStart);
    while (p > 0) {
        p = Find(p, page, markers.entryOpen);
        if (p == 0) {
            return;
        }
        const Position entryOpen = p;
        const Position e = Find(p, page, markers.entryClose);

        // The searches inside an entry start in it but are not bounded by its end; what they find is
        // kept only when its closing markers begin before the entry closes.
        Position a = 0, l = 0, t = 0, m = 0;
        bool complete = false;
        p = Find(p, page, markers.addressOpen);
        if (p > 0) {
            a = AddPositions(p, MarkerLength(markers.addressOpen));
            p = Find(a, page, markers.addressClose);
            if (p > 0) {
                l = p - a;
                const bool addressInside = p < e;
                p = Find(p, page, markers.titleOpen);
                if (p > 0) {
                    t = AddPositions(p, MarkerLength(markers.titleOpen));
                    p = Find(p, page, markers.titleClose);
                    if (p > 0) {
                        m = p - t;
                        complete = addressInside && p < e && m >= 0;
                    }
                }
            }
        }
        if (complete) {
            // The sink sees text: a title loses its tags, and both lose their character references.
            sink.AddAddress(WithReferencesDecoded(TrimSpacesView(CutView(page, a, l)), addressScratch));
            sink.AddTitle(WithoutMarkup(TrimSpacesView(CutView(page, t, m)), titleScratch));
        }
        sink.CountEntry();
        if (!sink.WantsMore()) {
            return;
        }
        if (!complete && e > 0) {
            // A broken entry must not swallow the chapter behind it: go on from its close.
            p = e > entryOpen ? e : entryOpen + 1;
        }
        // Otherwise from the title close just found, or, with no entry close (e == 0), from wherever
        // the searches stopped; 0 ends the scan.
    }
}

} // namespace Module1
