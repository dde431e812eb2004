#pragma once

#include "parsing/chapter_index.h"
#include "retrieval/fetch_page_text.h"
#include "retrieval/page_trail.h"
#include "sites/page_layout.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace MIYXMLHTTP {

// Fetches one page; nothing when a newer open took over. Fails with a Failure.
using PageFetch = std::function<std::optional<FetchedPage>(const std::u16string& address)>;

// The further pages of an index, each scanned into the sink with the layout that read its first page,
// up to the layout's cap. False when a newer open took over. A page that fails throws, and what the
// pages before it gave stays in the sink.
bool ReadFurtherIndexPages(const FetchedPage& first, const Sites::PageLayout& layout, const PageFetch& fetch,
                           Module1::ChapterListSink& sink);

// The chapter text of a chapter page and of every page it goes on to, up to a next page that is a
// chapter of the book's list (`listed`). Nothing when a newer open took over. A chapter is whole or not
// at all: a further page that fails, that holds no body, or one past the cap fails the whole chapter with
// a Failure that says which page.
std::optional<std::u16string> ReadWholeChapter(const FetchedPage& first, std::u16string_view chapterTitle,
                                               std::span<const Sites::PageLayout> layouts, const PageFetch& fetch,
                                               PageTrail::ListedChapter listed = {});

} // namespace MIYXMLHTTP
