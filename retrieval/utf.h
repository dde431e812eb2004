#pragma once

#include <string>
#include <string_view>

// UTF-8 and UTF-16, converted by ICU. Page text is UTF-16 inside the reader; libcurl, addresses and
// failure descriptions take UTF-8.
namespace MIYXMLHTTP {

// Each maximal ill-formed subsequence becomes one U+FFFD, and conversion goes on behind it. With
// replaced, also how many were replaced.
std::u16string FromUtf8(std::string_view utf8, int* replaced = nullptr);

// The same, written onto the end of text, which keeps what it held.
void AppendFromUtf8(std::u16string& text, std::string_view utf8, int* replaced = nullptr);

// A lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// What a look at the bytes, without converting them, finds.
struct Utf8Shape {
    bool valid = false;     // not one byte needed replacing
    bool multiByte = false; // at least one character beyond ASCII
};
Utf8Shape ShapeOfUtf8(std::string_view bytes);

} // namespace MIYXMLHTTP
