#pragma once

#include "parsing/chapter_page_rule.h"
#include "sites/page_layout.h"

#include <span>
#include <string>
#include <string_view>

namespace Sites {

// Whether a layout reads this page as a chapter: it has chapter rules, and the page's host (as HostOf
// reads the page's address) or one of its signatures says so.
bool AppliesToChapter(const PageLayout& layout, std::u16string_view page, std::u16string_view host);

// The layout whose chapter rules read a chapter page, or nullptr. Built-ins are tested first and the
// last one that matches wins, as the reader always has; otherwise the first other layout that applies.
const PageLayout* ChapterLayoutFor(std::u16string_view page, std::span<const PageLayout> layouts,
                                   std::u16string_view host = {});

// The reading text of a chapter page; empty when no layout reads it.
std::u16string ExtractChapterText(std::u16string_view page, std::u16string_view chapterTitle,
                                  std::span<const PageLayout> layouts, std::u16string_view host = {});

// The address of the chapter's next page as the page writes it; empty when the layout gives none.
std::u16string ChapterNextPage(std::u16string_view page, const PageLayout& layout);

// A chapter read page by page: the first page picks the layout, and every later page adds its body on
// a line of its own. The caller fetches NextPage() (resolved against the page it came from) and hands
// it to AddPage until NextPage() is empty.
class ChapterReading {
public:
    ChapterReading(std::u16string_view firstPage, std::u16string_view chapterTitle, std::span<const PageLayout> layouts,
                   std::u16string_view host = {});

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

// The site layouts, the reader's own files among them: the layout that reads the page gives the text
// (its first page without the title lines, a later page its body alone), the next page's address by its
// chapterNextPage markers, and its chapterPageCap. The layouts must outlive the rule.
Module1::ChapterPageRule LayoutChapterPages(std::span<const PageLayout> layouts);

} // namespace Sites
