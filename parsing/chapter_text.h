#pragma once

#include <string>
#include <string_view>

namespace Module1 {

// The reading text of a chapter page: "\r\n" + title + "\r\n" + the body with paragraph markup turned
// into line breaks (and, in the book_con layout, the watermark removed), then with every other tag
// removed and its character references decoded. Empty for an unknown layout.
std::u16string ExtractChapterText(std::u16string_view page, std::u16string_view chapterTitle);

} // namespace Module1
