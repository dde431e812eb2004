#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Module1 {

// What one fetched page of a chapter gives: its part of the chapter's text and, when the chapter goes on
// over another page, that page's address as the page wrote it (relative addresses are resolved against
// the page's own address by the caller).
struct ChapterPagePart {
    std::u16string text;
    std::optional<std::u16string> nextPageAddress;
};

// Reads one page of a chapter. A site layout with chapters split over pages supplies its own rule.
using ChapterPageRule = std::function<ChapterPagePart(std::u16string_view page, std::u16string_view pageAddress,
                                                      std::u16string_view chapterTitle)>;

// The built-in layouts: the chapter text without its leading title lines, and never a next page.
ChapterPagePart SinglePageChapter(std::u16string_view page, std::u16string_view pageAddress,
                                  std::u16string_view chapterTitle);

} // namespace Module1
