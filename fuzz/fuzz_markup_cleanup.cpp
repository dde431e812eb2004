// The cleanup on arbitrary text: it works in place, so it must never grow the text; it changes
// nothing it need not; well-formed UTF-16 stays well-formed; and the scan's view form copies only
// what holds "<" or "&".
#include "fuzz/fuzz_input.h"
#include "parsing/markup_cleanup.h"

#include <cstdlib>

namespace {

bool WellFormed(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

bool HoldsClosedTag(std::u16string_view text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const char16_t next = text[i + 1];
        const bool opens =
            (next >= u'a' && next <= u'z') || (next >= u'A' && next <= u'Z') || next == u'/' || next == u'!';
        if (text[i] == u'<' && opens && text.find(u'>', i + 2) != std::u16string_view::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string input = UnitsOf(data, size);
    std::u16string cleaned = input;
    Module1::RemoveMarkup(cleaned);
    std::u16string decoded = input;
    Module1::DecodeReferences(decoded);
    if (cleaned.size() > input.size() || decoded.size() > input.size()) {
        std::abort();
    }
    // What needs no change is left alone, and without tags the cleanup is the decoding alone.
    if (input.find(u'&') == std::u16string::npos && decoded != input) {
        std::abort();
    }
    if (!HoldsClosedTag(input) && cleaned != decoded) {
        std::abort();
    }
    if (WellFormed(input) && (!WellFormed(cleaned) || !WellFormed(decoded))) {
        std::abort();
    }
    std::u16string scratch;
    const std::u16string_view view = Module1::WithoutMarkup(input, scratch);
    const bool plain = input.find_first_of(u"<&") == std::u16string::npos;
    if (view != cleaned || (plain && view.data() != input.data())) {
        std::abort();
    }
    return 0;
}
