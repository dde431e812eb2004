#pragma once

#include "parsing/page_layout.h"

#include <span>
#include <string>
#include <string_view>

namespace Module1 {

// The layout whose chapter rules read a chapter page, or nullptr. Built-ins are tested first and the
// last one that matches wins, as the reader always has; otherwise the first other layout that applies.
const PageLayout* ChapterLayoutFor(std::u16string_view page, std::span<const PageLayout> layouts,
                                   std::u16string_view address = {});

// The chapter text of one page under a layout: "\r\n" + title + "\r\n" + the cleaned body.
std::u16string ChapterPageText(std::u16string_view page, std::u16string_view chapterTitle, const ChapterRules& rules);
// A later page of a multi-page chapter: its cleaned body alone.
std::u16string ChapterContinuationText(std::u16string_view page, const ChapterRules& rules);

// The reading text of a chapter page; empty when no layout reads it.
std::u16string ExtractChapterText(std::u16string_view page, std::u16string_view chapterTitle,
                                  std::span<const PageLayout> layouts, std::u16string_view address = {});

// A chapter read page by page: the first page picks the layout, and every later page adds its body on
// a line of its own. The caller fetches NextPage() (resolved against the page it came from) and hands
// it to AddPage until NextPage() is empty.
class ChapterReading {
public:
    ChapterReading(std::u16string_view firstPage, std::u16string_view chapterTitle, std::span<const PageLayout> layouts,
                   std::u16string_view address = {});

    // False, and the chapter ends, when the page holds no body of this layout: a chapter is never
    // kept with a page missing.
    bool AddPage(std::u16string_view page);
    // nullptr when no layout reads the first page; the text is empty then.
    const PageLayout* Layout() const noexcept { return layout_; }
    // Where the chapter goes on, as the page read last writes it; empty once it is complete.
    const std::u16string& NextPage() const noexcept { return nextPage_; }
    std::u16string& Text() noexcept { return text_; }

private:
    const PageLayout* layout_;
    std::u16string text_;
    std::u16string nextPage_;
};

} // namespace Module1
