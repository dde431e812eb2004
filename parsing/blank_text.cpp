/*
 * Decides blankness one UTF-16 unit at a time; every listed character is a single unit, so text
 * holding a surrogate is never blank.
 */
#include "parsing/blank_text.h"

#include <algorithm>

namespace Module1 {

namespace {

bool ShowsNothing(char16_t c) {
    if ((c >= u'\t' && c <= u'\r') || c == u' ' || c == u'\u0085' || c == u'\u00A0' || c == u'\u1680') {
        return true;
    }
    if (c >= u'\u2000' && c <= u'\u200B') { // the typographic spaces, then the zero-width space
        return true;
    }
    return c == u'\u2028' || c == u'\u2029' || c == u'\u202F' || c == u'\u205F' || c == u'\u3000' || c == u'\uFEFF';
}

} // namespace

// all_of is true for an empty range, which makes empty text blank.
bool IsBlankText(std::u16string_view text) { return std::all_of(text.begin(), text.end(), ShowsNothing); }

} // namespace Module1
