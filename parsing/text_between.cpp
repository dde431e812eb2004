/*
 * Cuts out the text between two markers by the 1-based positions of Find; the owning form copies
 * the view form's result.
 */
#include "parsing/text_between.h"

#include "parsing/text_primitives.h"

namespace Module1 {

std::u16string TextBetween(std::u16string_view text, std::u16string_view opening, std::u16string_view closing) {
    return std::u16string(TextBetweenView(text, opening, closing));
}

std::u16string_view TextBetweenView(std::u16string_view text, std::u16string_view opening,
                                    std::u16string_view closing) {
    if (text.empty()) {
        return {};
    }
    const Position open = Find(1, text, opening);
    if (open == 0) {
        return {};
    }
    // From position 1, not behind the opening marker: the first closing marker of the text counts.
    const Position close = Find(1, text, closing);
    const Position start = AddPositions(open, Length(opening));
    // A missing closing marker has position 0 and start is at least 1, so the length turns
    // negative, just as for one before the opening marker.
    const Position length = SubtractPositions(close, start);
    if (length <= 0) {
        return {};
    }
    return CutView(text, start, length);
}

} // namespace Module1
