#include "retrieval/page_trail.h"

#include "retrieval/address.h"

namespace MIYXMLHTTP {

namespace {

bool IsWebAddress(std::u16string_view address) {
    const auto startsNoCase = [address](std::u16string_view prefix) {
        if (address.size() < prefix.size()) {
            return false;
        }
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            const char16_t c = address[i];
            if ((c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c) != prefix[i]) {
                return false;
            }
        }
        return true;
    };
    return startsNoCase(u"http://") || startsNoCase(u"https://");
}

// An address and the same address with a fragment differ only in where the page is scrolled.
std::u16string WithoutFragment(std::u16string_view address) {
    return std::u16string(address.substr(0, address.find(u'#')));
}

} // namespace

PageTrail::PageTrail(std::u16string_view firstAddress, int32_t cap) : current_(firstAddress), cap_(cap) {
    seen_.insert(WithoutFragment(firstAddress));
}

std::optional<std::u16string> PageTrail::Next(std::u16string_view written) {
    if (written.empty()) {
        return std::nullopt;
    }
    std::u16string next = ResolveAddress(current_, written);
    if (!IsWebAddress(next) || !seen_.insert(WithoutFragment(next)).second) {
        return std::nullopt;
    }
    if (pages_ >= cap_) {
        capped_ = true;
        return std::nullopt;
    }
    ++pages_;
    current_ = next;
    return next;
}

void PageTrail::Arrived(std::u16string_view finalAddress) {
    if (!finalAddress.empty() && finalAddress != current_) {
        current_ = finalAddress;
        seen_.insert(WithoutFragment(finalAddress));
    }
}

} // namespace MIYXMLHTTP
