#include "parsing/chapter_page_rule.h"

#include "parsing/chapter_text.h"
#include "parsing/layout_chapter.h"
#include "parsing/next_page.h"

namespace Module1 {

namespace {

// The reading pane shows the title above the text; a book writes it once, as the chapter's heading.
void DropHeading(std::u16string& text, std::u16string_view chapterTitle) {
    std::u16string heading;
    heading.append(u"\r\n").append(chapterTitle).append(u"\r\n");
    if (std::u16string_view(text).starts_with(heading)) {
        text.erase(0, heading.size());
    }
}

} // namespace

ChapterPagePart SinglePageChapter(std::u16string_view page, std::u16string_view, std::u16string_view chapterTitle,
                                  int32_t) {
    ChapterPagePart part;
    part.text = ExtractChapterText(page, chapterTitle);
    DropHeading(part.text, chapterTitle);
    return part;
}

ChapterPageRule LayoutChapterPages(std::span<const PageLayout> layouts) {
    return [layouts](std::u16string_view page, std::u16string_view address, std::u16string_view chapterTitle,
                     int32_t pageNumber) {
        ChapterPagePart part;
        const PageLayout* layout = ChapterLayoutFor(page, layouts, address);
        if (layout == nullptr || !layout->chapter) {
            return part; // no text: the page is no chapter page the reader knows
        }
        part.pageCap = layout->chapterPageCap;
        if (pageNumber <= 1) {
            part.text = ChapterPageText(page, chapterTitle, *layout->chapter);
            DropHeading(part.text, chapterTitle);
        } else {
            part.text = ChapterContinuationText(page, *layout->chapter);
        }
        if (std::u16string next = ChapterNextPage(page, *layout); !next.empty()) {
            part.nextPageAddress = std::move(next);
        }
        return part;
    };
}

} // namespace Module1
