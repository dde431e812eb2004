#include "parsing/layout_index.h"

#include "parsing/text_primitives.h"

namespace Module1 {

namespace {

// Whether a scan with these markers counts an entry: it does exactly when an entry-open marker follows
// the list start. Asked instead of wrapping the sink, which would put a call more on every entry.
bool ScanCountsAnEntry(std::u16string_view page, const MarkerSet& markers) {
    const Position listStart = Find(1, page, markers.listStart);
    return listStart > 0 && Find(listStart, page, markers.entryOpen) > 0;
}

} // namespace

const PageLayout* ExtractChapterIndex(std::u16string_view page, std::span<const PageLayout> layouts,
                                      ChapterListSink& sink, std::u16string_view address, const SearchBreak& pause) {
    const PageLayout* scanned = nullptr;
    bool counted = false;
    for (const PageLayout& layout : layouts) {
        if (!layout.builtIn || !AppliesToIndex(layout, page, address, pause)) {
            continue;
        }
        // The search may have let a newer open in.
        if (!sink.WantsMore()) {
            return scanned;
        }
        const MarkerSet markers = layout.index->Markers();
        counted = counted || ScanCountsAnEntry(page, markers);
        ExtractChapterIndex(page, markers, sink);
        scanned = &layout;
    }
    // The reader's own layouts read only what the built-ins could not, so every page the built-ins
    // read stays as it was.
    if (counted) {
        return scanned;
    }
    for (const PageLayout& layout : layouts) {
        if (!layout.builtIn && AppliesToIndex(layout, page, address, pause)) {
            if (sink.WantsMore()) {
                ExtractChapterIndex(page, layout.index->Markers(), sink);
            }
            return &layout;
        }
    }
    return scanned;
}

} // namespace Module1
