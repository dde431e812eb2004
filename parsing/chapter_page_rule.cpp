#include "chapter_page_rule.h"

#include "chapter_text.h"

namespace Module1 {

ChapterPagePart SinglePageChapter(std::u16string_view page, std::u16string_view, std::u16string_view chapterTitle) {
    ChapterPagePart part;
    part.text = ExtractChapterText(page, chapterTitle);
    // The reading pane shows the title above the text; a book writes it once, as the chapter's heading.
    std::u16string heading;
    heading.append(u"\r\n").append(chapterTitle).append(u"\r\n");
    if (std::u16string_view(part.text).starts_with(heading)) {
        part.text.erase(0, heading.size());
    }
    return part;
}

} // namespace Module1
