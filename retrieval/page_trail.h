#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace MIYXMLHTTP {

// The one follower of next pages, for an index and for a chapter, in reading and in downloads: given
// what the page read last writes as its next page, it says which page comes next, or why the trail
// ends there. Never the same address twice, never outside http and https, never a chapter of the
// book's list (a chapter's "next page" that is another chapter is its link to that chapter, so the
// chapter is complete), never more pages than the cap.
class PageTrail {
public:
    // Whether an absolute address, without its fragment, is a chapter of the book's list.
    using ListedChapter = std::function<bool(std::u16string_view address)>;

    enum class End {
        None,          // the trail goes on
        LastPage,      // nothing written, not a web address, or an address already read: complete
        ListedChapter, // the next page is a chapter of the list: complete
        Capped,        // there would be more pages than the cap allows
    };

    PageTrail(std::u16string_view firstAddress, int32_t cap, ListedChapter listed = {});

    // The next page to fetch: `written` resolved against the address of the page read last. Nothing
    // when the trail ends here, and Ended() says why.
    std::optional<std::u16string> Next(std::u16string_view written);
    // The page just fetched was finally read from this address (after redirects).
    void Arrived(std::u16string_view finalAddress);

    End Ended() const noexcept { return ended_; }
    int32_t Pages() const noexcept { return pages_; }

private:
    std::optional<std::u16string> Stop(End why);

    std::u16string current_;
    std::set<std::u16string> seen_;
    int32_t cap_;
    ListedChapter listed_;
    int32_t pages_ = 1;
    End ended_ = End::None;
};

} // namespace MIYXMLHTTP
