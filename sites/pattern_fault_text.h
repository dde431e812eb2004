#pragma once

#include <string>
#include <string_view>

namespace Sites {

// What an ICU fault in a regular expression (or in its replacement) means, in Chinese, by ICU's
// name for it ("U_REGEX_MISMATCHED_PAREN"); a fault this does not know is called a syntax fault.
std::u16string PatternFaultText(std::string_view icuName);

} // namespace Sites
