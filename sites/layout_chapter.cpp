/*
 * Chooses the layout that reads a chapter page, by host or by signature, and uses its rules to cut
 * out the text and the next page's address. ChapterReading settles the layout on the first page
 * and keeps it for the later ones, while the rule from LayoutChapterPages chooses again for each
 * page it is given. Both refer to the caller's layouts without copying them.
 */
#include "sites/layout_chapter.h"

#include "parsing/chapter_by_rules.h"
#include "parsing/chapter_paragraphs.h"
#include "parsing/next_page.h"
#include "parsing/signature_search.h"
#include "parsing/text_primitives.h"
#include "sites/host_match.h"
#include "sites/layout_miss.h"

#include <algorithm>

namespace Sites {

using Module1::ChapterContinuationText;
using Module1::ChapterPageText;

// The test for chapter rules comes first, and a layout chosen through here has them, which is why
// callers may dereference its chapter.
bool AppliesToChapter(const PageLayout& layout, std::u16string_view page, std::u16string_view host) {
    return layout.chapter &&
           (LayoutCoversHost(layout, host) ||
            std::any_of(layout.chapterSignatures.begin(), layout.chapterSignatures.end(),
                        [page](const std::u16string& signature) { return Module1::HoldsSignature(page, signature); }));
}

const PageLayout* ChapterLayoutFor(std::u16string_view page, std::span<const PageLayout> layouts,
                                   std::u16string_view host) {
    // The loop does not stop at a match, so a later built-in replaces an earlier one. The other
    // layouts are tried only when no built-in applies, and there the first match ends the search.
    const PageLayout* chosen = nullptr;
    for (const PageLayout& layout : layouts) {
        // A page of both built-in layouts is read by the later one.
        if (layout.builtIn && AppliesToChapter(layout, page, host)) {
            chosen = &layout;
        }
    }
    if (chosen != nullptr) {
        return chosen;
    }
    for (const PageLayout& layout : layouts) {
        if (!layout.builtIn && AppliesToChapter(layout, page, host)) {
            return &layout;
        }
    }
    return nullptr;
}

std::u16string ExtractChapterText(std::u16string_view page, std::u16string_view chapterTitle,
                                  std::span<const PageLayout> layouts, std::u16string_view host) {
    const PageLayout* layout = ChapterLayoutFor(page, layouts, host);
    return layout != nullptr ? ChapterPageText(page, chapterTitle, *layout->chapter) : std::u16string();
}

std::u16string ChapterNextPage(std::u16string_view page, const PageLayout& layout) {
    return layout.chapterNextPage ? Module1::NextPageAddress(page, *layout.chapterNextPage) : std::u16string();
}

ChapterReading::ChapterReading(std::u16string_view firstPage, std::u16string_view chapterTitle,
                               std::span<const PageLayout> layouts, std::u16string_view host)
    : layout_(ChapterLayoutFor(firstPage, layouts, host)) {
    if (layout_ != nullptr) {
        text_ = ChapterPageText(firstPage, chapterTitle, *layout_->chapter);
        nextPage_ = ChapterNextPage(firstPage, *layout_);
    }
}

bool ChapterReading::AddPage(std::u16string_view page) {
    // Cleared before any test, so a refused page leaves no address to go on to.
    nextPage_.clear();
    if (layout_ == nullptr || Module1::Find(1, page, layout_->chapter->start) == 0) {
        return false;
    }
    const std::u16string part = ChapterContinuationText(page, *layout_->chapter);
    // Each page's text starts on a line of its own.
    if (!part.empty() && !text_.empty() && text_.back() != u'\n' && part.front() != u'\r' && part.front() != u'\n') {
        text_.append(u"\r\n");
    }
    // An empty part still counts as a page read: the start marker was found, and the address of
    // the next page is taken as usual.
    text_.append(part);
    nextPage_ = ChapterNextPage(page, *layout_);
    return true;
}

Module1::ChapterPageRule LayoutChapterPages(std::span<const PageLayout> layouts) {
    return [layouts](std::u16string_view page, std::u16string_view host, std::u16string_view chapterTitle,
                     int32_t pageNumber) {
        Module1::ChapterPagePart part;
        const PageLayout* layout = ChapterLayoutFor(page, layouts, host);
        if (layout == nullptr || !layout->chapter) {
            return part; // no text: the page is no chapter page the reader knows
        }
        part.pageCap = layout->chapterPageCap;
        // Only the first page is cut with the title and has its heading dropped; later pages give
        // their body alone.
        if (pageNumber <= 1) {
            part.text = ChapterPageText(page, chapterTitle, *layout->chapter);
            Module1::DropHeading(part.text, chapterTitle);
        } else {
            part.text = ChapterContinuationText(page, *layout->chapter);
        }
        // A page without paragraphs that still names a next page is no miss; the layout is
        // reported only when both are absent.
        if (std::u16string next = ChapterNextPage(page, *layout); !next.empty()) {
            part.nextPageAddress = std::move(next);
        } else if (Module1::ChapterParagraphs(part.text).empty()) {
            part.layoutMiss = ChapterMiss(page, *layout);
        }
        return part;
    };
}

} // namespace Sites
