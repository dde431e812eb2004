#pragma once

#include <string>
#include <string_view>

namespace Module1 {

// The text between the first opening marker and the first closing marker of the whole text;
// empty when either is missing or the closing one does not follow the opening one.
std::u16string TextBetween(std::u16string_view text, std::u16string_view opening, std::u16string_view closing);
// The same run as a view into text.
std::u16string_view TextBetweenView(std::u16string_view text, std::u16string_view opening, std::u16string_view closing);

} // namespace Module1
