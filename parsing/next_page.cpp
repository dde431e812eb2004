#include "parsing/next_page.h"

#include "parsing/markup_cleanup.h"
#include "parsing/substring_search.h"
#include "parsing/text_primitives.h"

namespace Module1 {

std::u16string NextPageAddress(std::u16string_view page, const AddressMarkers& markers) {
    if (markers.open.empty() || markers.close.empty()) {
        return {};
    }
    // The text that tells the next page's link from the next chapter's may stand in `close`
    // ("\">下一页"): a stretch that reaches over another link is no address, and the next `open` is tried.
    const MarkerSearch opening(markers.open);
    const MarkerSearch closing(markers.close);
    for (Position open = Find(1, page, opening); open > 0; open = Find(AddPositions(open, 1), page, opening)) {
        const Position start = AddPositions(open, Length(markers.open));
        const Position close = Find(start, page, closing);
        if (close == 0) {
            return {};
        }
        const std::u16string_view written = TrimSpacesView(CutView(page, start, close - start));
        // Markers that miss the link they were written for catch a stretch of the page instead; following
        // that would fetch nonsense.
        if (!written.empty() && written.find_first_of(u"<>\"\r\n\t") == std::u16string_view::npos) {
            std::u16string address(written);
            DecodeReferences(address);
            return address;
        }
    }
    return {};
}

} // namespace Module1
