#include "sites/layout_index.h"

#include "parsing/next_page.h"
#include "parsing/text_primitives.h"
#include "sites/host_match.h"

#include <algorithm>

namespace Sites {

using Module1::Find;
using Module1::MarkerSet;
using Module1::Position;

namespace {

// Whether a scan with these markers counts an entry: it does exactly when an entry-open marker follows
// the list start. Asked instead of wrapping the sink, which would put a call more on every entry.
bool ScanCountsAnEntry(std::u16string_view page, const MarkerSet& markers) {
    const Position listStart = Find(1, page, markers.listStart);
    return listStart > 0 && Find(listStart, page, markers.entryOpen) > 0;
}

} // namespace

bool AppliesToIndex(const PageLayout& layout, std::u16string_view page, std::u16string_view host,
                    const Module1::SearchBreak& pause) {
    return layout.index &&
           (LayoutCoversHost(layout, host) || std::any_of(layout.indexSignatures.begin(), layout.indexSignatures.end(),
                                                          [&](const std::u16string& signature) {
                                                              return Module1::HoldsSignature(page, signature, pause);
                                                          }));
}

const PageLayout* ExtractChapterIndex(std::u16string_view page, std::span<const PageLayout> layouts,
                                      Module1::ChapterListSink& sink, std::u16string_view host,
                                      const Module1::SearchBreak& pause) {
    const PageLayout* scanned = nullptr;
    bool counted = false;
    for (const PageLayout& layout : layouts) {
        if (!layout.builtIn || !AppliesToIndex(layout, page, host, pause)) {
            continue;
        }
        // The search may have let a newer open in.
        if (!sink.WantsMore()) {
            return scanned;
        }
        const MarkerSet markers = layout.index->Markers();
        counted = counted || ScanCountsAnEntry(page, markers);
        Module1::ExtractChapterIndex(page, markers, sink);
        scanned = &layout;
    }
    // The reader's own layouts read only what the built-ins could not, so every page the built-ins
    // read stays as it was.
    if (counted) {
        return scanned;
    }
    for (const PageLayout& layout : layouts) {
        if (!layout.builtIn && AppliesToIndex(layout, page, host, pause)) {
            if (sink.WantsMore()) {
                Module1::ExtractChapterIndex(page, layout.index->Markers(), sink);
            }
            return &layout;
        }
    }
    return scanned;
}

std::u16string IndexNextPage(std::u16string_view page, const PageLayout& layout) {
    return layout.indexNextPage ? Module1::NextPageAddress(page, *layout.indexNextPage) : std::u16string();
}

} // namespace Sites
