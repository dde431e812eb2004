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

PageTrail::PageTrail(std::u16string_view firstAddress, int32_t cap, ListedChapter listed)
    : current_(firstAddress), cap_(cap), listed_(std::move(listed)) {
    seen_.insert(WithoutFragment(firstAddress));
}

std::optional<std::u16string> PageTrail::Stop(End why) {
    ended_ = why;
    return std::nullopt;
}

std::optional<std::u16string> PageTrail::Next(std::u16string_view written) {
    if (written.empty()) {
        return Stop(End::LastPage);
    }
    std::u16string next = ResolveAddress(current_, written);
    if (!IsWebAddress(next)) {
        return Stop(End::LastPage);
    }
    std::u16string page = WithoutFragment(next);
    if (seen_.contains(page)) {
        return Stop(End::LastPage);
    }
    // Before the cap: a chapter that ends in a link to the next one is complete, however many pages it had.
    if (listed_ && listed_(page)) {
        return Stop(End::ListedChapter);
    }
    if (pages_ >= cap_) {
        return Stop(End::Capped);
    }
    seen_.insert(std::move(page));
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
