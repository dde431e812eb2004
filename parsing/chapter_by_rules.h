#pragma once

#include "parsing/page_rules.h"

#include <string>
#include <string_view>

namespace Module1 {

// The chapter text of one page under a layout's rules: "\r\n" + title + "\r\n" + the cleaned body.
std::u16string ChapterPageText(std::u16string_view page, std::u16string_view chapterTitle, const ChapterRules& rules);
// A later page of a multi-page chapter: its cleaned body alone.
std::u16string ChapterContinuationText(std::u16string_view page, const ChapterRules& rules);

} // namespace Module1
