#include "parsing/next_page.h"

#include "parsing/markup_cleanup.h"
#include "parsing/text_primitives.h"

namespace Module1 {

std::u16string NextPageAddress(std::u16string_view page, const AddressMarkers& markers) {
    if (markers.open.empty() || markers.close.empty()) {
        return {};
    }
    const Position open = Find(1, page, markers.open);
    if (open == 0) {
        return {};
    }
    const Position start = AddPositions(open, Length(markers.open));
    const Position close = Find(start, page, markers.close);
    if (close == 0) {
        return {};
    }
    const std::u16string_view written = TrimSpacesView(CutView(page, start, close - start));
    // Markers that miss the link they were written for catch a stretch of the page instead; following
    // that would fetch nonsense.
    if (written.empty() || written.find_first_of(u"<>\"\r\n\t") != std::u16string_view::npos) {
        return {};
    }
    std::u16string address(written);
    DecodeReferences(address);
    return address;
}

} // namespace Module1
