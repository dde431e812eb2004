/*
 * Matches a host against a layout's list until one entry equals it or is its suffix behind a dot,
 * folding only A-Z.
 */
#include "sites/host_match.h"

#include <algorithm>

namespace Sites {

namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool SameLetters(std::u16string_view a, std::u16string_view b) {
    // Sizes go first: std::equal takes no end for b and would read past a shorter one.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return Lower(x) == Lower(y); });
}

} // namespace

bool LayoutCoversHost(const PageLayout& layout, std::u16string_view seen) {
    // An empty host would otherwise equal an empty entry in the list.
    if (seen.empty()) {
        return false;
    }
    return std::any_of(layout.hosts.begin(), layout.hosts.end(), [seen](const std::u16string& wanted) {
        if (SameLetters(seen, wanted)) {
            return true;
        }
        // A subdomain: the host ends in "." + the wanted host.
        return seen.size() > wanted.size() && seen[seen.size() - wanted.size() - 1] == u'.' &&
               SameLetters(seen.substr(seen.size() - wanted.size()), wanted);
    });
}

} // namespace Sites
