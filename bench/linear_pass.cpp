/*
 * Counts one UTF-16 unit by reading the whole text, without early exit.
 */
#include "bench/linear_pass.h"

#include <algorithm>
#include <cstdint>

std::size_t CountUnit(std::u16string_view text, char16_t unit) noexcept {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), unit));
}

std::size_t CountUnitNarrow(std::u16string_view text, char16_t unit) noexcept {
    constexpr std::size_t Block = 65535; // the most a 16-bit count can hold
    std::size_t total = 0;
    for (std::size_t from = 0; from < text.size(); from += Block) {
        // Fresh for each block, since a 65,536th match would wrap it to 0.
        std::uint16_t count = 0;
        // substr clamps the last block: 70,000 units split into 65,535 and 4,465.
        for (const char16_t u : text.substr(from, Block)) {
            count = static_cast<std::uint16_t>(count + (u == unit));
        }
        total += count;
    }
    return total;
}
