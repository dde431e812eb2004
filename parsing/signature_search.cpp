#include "parsing/signature_search.h"

#include "parsing/text_primitives.h"

namespace Module1 {

bool HoldsSignature(std::u16string_view page, std::u16string_view signature, const SearchBreak& pause) {
    if (!pause) {
        return Find(1, page, signature) > 0;
    }
    constexpr std::size_t Stretch = std::size_t{1} << 22;
    for (std::size_t from = 0; from < page.size(); from += Stretch) {
        if (from > 0) {
            pause();
        }
        // Each stretch reaches into the next by the signature's length, less one unit, so that one
        // straddling the edge is still found.
        if (Find(1, page.substr(from, Stretch + signature.size() - 1), signature) > 0) {
            return true;
        }
    }
    return false;
}

} // namespace Module1
