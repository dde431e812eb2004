#pragma once

#include "parsing/page_rules.h"

#include <string>
#include <string_view>

namespace Module1 {

// The two chapter pages the reader has always read, told apart by a text each holds.
inline constexpr std::u16string_view BookConChapterSignature = u"<div class=\"wrap book_reader\">";
inline constexpr std::u16string_view ChapterContentSignature = u"itemprop=\"acticleBody\"";
const ChapterRules& BookConChapterRules();
const ChapterRules& ChapterContentRules();

// The reading text of a chapter page: "\r\n" + title + "\r\n" + the body with paragraph markup turned
// into line breaks (and, in the book_con layout, the watermark removed), then with every other tag
// removed and its character references decoded. Empty for an unknown layout.
std::u16string ExtractChapterText(std::u16string_view page, std::u16string_view chapterTitle);

} // namespace Module1
