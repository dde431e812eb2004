#pragma once

#include <functional>
#include <string_view>

namespace Module1 {

// Run between the stretches of a long search, so that the window can handle its events; may be empty.
using SearchBreak = std::function<void()>;

// Whether the signature occurs anywhere in the page, sought a few million units at a time with a break
// between: a page of many megabytes that lacks it would otherwise hold the window for the whole search.
bool HoldsSignature(std::u16string_view page, std::u16string_view signature, const SearchBreak& pause = {});

} // namespace Module1
