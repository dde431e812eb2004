#pragma once

#include "parsing/page_rules.h"

#include <string>
#include <string_view>

namespace Module1 {

// The address of the next page as the page writes it (references decoded, spaces trimmed): the text
// between the first `open` and the first `close` behind it. Empty when there is none, or when what
// stands there cannot be an address (markup, quotes, line breaks).
std::u16string NextPageAddress(std::u16string_view page, const AddressMarkers& markers);

} // namespace Module1
