#include "sites/host_match.h"

#include <algorithm>

namespace Sites {

namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool SameLetters(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return Lower(x) == Lower(y); });
}

} // namespace

std::u16string HostOf(std::u16string_view address) {
    const std::size_t scheme = address.find(u"://");
    if (scheme == std::u16string_view::npos) {
        return {};
    }
    std::u16string_view rest = address.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of(u"/?#"));
    if (const std::size_t at = rest.rfind(u'@'); at != std::u16string_view::npos) {
        rest = rest.substr(at + 1);
    }
    if (!rest.empty() && rest.front() == u'[') { // an IPv6 literal keeps its colons
        rest = rest.substr(0, rest.find(u']') + 1);
    } else {
        rest = rest.substr(0, rest.find(u':'));
    }
    std::u16string host(rest);
    std::transform(host.begin(), host.end(), host.begin(), Lower);
    return host;
}

bool LayoutCoversHost(const PageLayout& layout, std::u16string_view address) {
    if (layout.hosts.empty()) {
        return false;
    }
    const std::u16string host = HostOf(address);
    if (host.empty()) {
        return false;
    }
    const std::u16string_view seen = host;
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
