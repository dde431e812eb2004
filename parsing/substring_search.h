#pragma once

#include <cstddef>
#include <string_view>

namespace Module1 {

// 0-based index of the first occurrence of a non-empty needle at or after from; npos when none.
// A vectorised first-and-last-unit filter: page scans call this thousands of times per page.
std::size_t SearchFrom(std::u16string_view haystack, std::u16string_view needle, std::size_t from) noexcept;

} // namespace Module1
