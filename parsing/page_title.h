#pragma once

#include <string>
#include <string_view>

namespace Module1 {

// The text of a page's first <title> element (any letter case) in its head, the first 64 Ki units, with its
// character references decoded and runs of blanks made one space, trimmed. Empty when the page has no title.
std::u16string PageTitle(std::u16string_view page);

} // namespace Module1
