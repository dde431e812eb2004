#pragma once

#include <cstddef>
#include <string_view>

// The yardsticks the scans are measured against: plain passes that read every unit of the text. They
// live in their own file, built with -O3 whatever the build type, so that the compiler vectorises
// them; an unvectorised pass would flatter every ratio measured against it.

// std::count, as anyone would write the pass.
std::size_t CountUnit(std::u16string_view text, char16_t unit) noexcept;
// The same count kept in 16-bit lanes block by block: the fastest pass found, about four times
// std::count, whose 64-bit count spends most of the pass widening.
std::size_t CountUnitNarrow(std::u16string_view text, char16_t unit) noexcept;
