#pragma once

#include "parsing/layout_misses.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Module1 {

// What one fetched page of a chapter gives: its part of the chapter's text and, when the chapter goes on
// over another page, that page's address as the page wrote it (the caller resolves it against the page's
// own address and never follows one twice), and how many pages a chapter of this site may have at most.
struct ChapterPagePart {
    std::u16string text;
    std::optional<std::u16string> nextPageAddress;
    int32_t pageCap = 50;
    // Set when the site's layout claimed the page but found no chapter text in it.
    std::optional<LayoutMiss> layoutMiss;
};

// Reads one page of a chapter; pageHost is the host of the page's address, which a site's layout may
// name, and pageNumber counts from 1. Stateless, so that many chapters can be read at once, each a page
// at a time.
using ChapterPageRule = std::function<ChapterPagePart(std::u16string_view page, std::u16string_view pageHost,
                                                      std::u16string_view chapterTitle, int32_t pageNumber)>;

// The built-in layouts: the chapter text without its leading title lines, and never a next page.
ChapterPagePart SinglePageChapter(std::u16string_view page, std::u16string_view pageHost,
                                  std::u16string_view chapterTitle, int32_t pageNumber);

// The reading pane shows the title above the text; a book writes it once, as the chapter's heading, so
// a chapter's part drops the "\r\n" + title + "\r\n" its text begins with.
void DropHeading(std::u16string& text, std::u16string_view chapterTitle);

} // namespace Module1
