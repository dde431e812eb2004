#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace MIYXMLHTTP {

// The pages of one index or one chapter, followed from the first one: never the same address twice,
// never outside http and https, never more pages than the cap.
class PageTrail {
public:
    PageTrail(std::u16string_view firstAddress, int32_t cap);

    // The next page to fetch: `written` (as the page read last writes it) resolved against that page's
    // address. Nothing when the trail ends here: nothing written, not a web address, an address already
    // read, or the cap reached (Capped() tells that one apart).
    std::optional<std::u16string> Next(std::u16string_view written);
    // The page just fetched was finally read from this address (after redirects).
    void Arrived(std::u16string_view finalAddress);

    bool Capped() const noexcept { return capped_; }
    int32_t Pages() const noexcept { return pages_; }

private:
    std::u16string current_;
    std::set<std::u16string> seen_;
    int32_t cap_;
    int32_t pages_ = 1;
    bool capped_ = false;
};

} // namespace MIYXMLHTTP
