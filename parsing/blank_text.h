#pragma once

#include <string_view>

namespace Module1 {

// True when the text shows nothing: it is empty or holds only white space of any kind (Unicode's
// White_Space, such as tabs, line breaks, U+00A0 and the ideographic space U+3000) and the invisible
// zero-width space and byte-order mark. A chapter body like that is no chapter text.
bool IsBlankText(std::u16string_view text);

} // namespace Module1
