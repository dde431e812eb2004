#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Fuzz bytes read as UTF-16 code units, two bytes each, so that every unit value, lone surrogates
// included, reaches the parsers.
inline std::u16string UnitsOf(const uint8_t* data, std::size_t size) {
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * sizeof(char16_t));
    return text;
}

// Splits a text at its first U+0000: the part before and the part after.
inline std::pair<std::u16string_view, std::u16string_view> SplitAtNul(std::u16string_view text) {
    const std::size_t at = text.find(u'\0');
    if (at == std::u16string_view::npos) {
        return {text, {}};
    }
    return {text.substr(0, at), text.substr(at + 1)};
}
