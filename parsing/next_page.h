#pragma once

#include "parsing/page_rules.h"

#include <string>
#include <string_view>

namespace Module1 {

// The address of the next page as the page writes it (references decoded, spaces trimmed): the text
// between an `open` and the first `close` behind it, from the first `open` whose text there can be an
// address (holds no markup, quotes or line breaks). Empty when there is none.
std::u16string NextPageAddress(std::u16string_view page, const AddressMarkers& markers);

} // namespace Module1
