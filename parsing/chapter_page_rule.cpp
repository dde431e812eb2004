/*
 * Makes a chapter part from the text ExtractChapterText gives, less its heading; an unknown layout
 * leaves that text empty, and the part's other fields keep their defaults.
 */
#include "parsing/chapter_page_rule.h"

#include "parsing/chapter_text.h"

namespace Module1 {

void DropHeading(std::u16string& text, std::u16string_view chapterTitle) {
    std::u16string heading;
    heading.append(u"\r\n").append(chapterTitle).append(u"\r\n");
    // Only an exact match at the very start is cut.
    if (std::u16string_view(text).starts_with(heading)) {
        text.erase(0, heading.size());
    }
}

ChapterPagePart SinglePageChapter(std::u16string_view page, std::u16string_view, std::u16string_view chapterTitle,
                                  int32_t) {
    ChapterPagePart part;
    part.text = ExtractChapterText(page, chapterTitle);
    DropHeading(part.text, chapterTitle);
    return part;
}

} // namespace Module1
