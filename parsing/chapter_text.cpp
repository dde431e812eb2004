#include "parsing/chapter_text.h"

#include "parsing/layout_chapter.h"

namespace Module1 {

std::u16string ExtractChapterText(std::u16string_view page, std::u16string_view chapterTitle) {
    return ExtractChapterText(page, chapterTitle, BuiltInLayouts());
}

} // namespace Module1
