#pragma once

#include <string>
#include <string_view>

namespace MIYXMLHTTP {

enum class Charset { Utf8, Gbk };

// UTF-8 when the body or the Content-Type header declares it in any standard form, when the body
// starts with a UTF-8 byte-order mark, or when an undeclared body is valid UTF-8 with at least one
// multi-byte sequence; GBK otherwise.
Charset ChooseCharset(std::string_view body, std::string_view contentType);

// The whole body decoded; a byte sequence invalid in the charset becomes U+FFFD and decoding goes
// on. A leading UTF-8 byte-order mark is dropped.
std::u16string DecodeBody(std::string_view body, Charset charset);

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view bytes, bool* hasMultiByte = nullptr);

// Conversions between page text and the UTF-8 that the HTTP client and failure texts use.
std::string TextToUtf8(std::u16string_view text);
std::u16string Utf8ToText(std::string_view utf8);

} // namespace MIYXMLHTTP
