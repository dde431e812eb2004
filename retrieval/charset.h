#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace MIYXMLHTTP {

// GB18030 stands for the gbk and gb2312 labels too: it is their superset, and browsers read those
// labels as it.
enum class Charset { Utf8, Gb18030 };

// UTF-8 when the body starts with a UTF-8 byte-order mark, or when the body or the Content-Type
// header declares UTF-8 in any standard form; otherwise GB18030 when either declares gbk, gb2312 or
// gb18030. A body that declares neither is UTF-8 when it is valid UTF-8 with at least one character
// beyond ASCII, and GB18030 otherwise.
Charset ChooseCharset(std::string_view body, std::string_view contentType);

// What the byte-order mark and the declarations of ChooseCharset decide; nothing when they decide
// nothing and only the bytes themselves could.
std::optional<Charset> DeclaredCharset(std::string_view body, std::string_view contentType);

// The whole body decoded; a byte sequence invalid in the charset becomes U+FFFD and decoding goes
// on. A leading UTF-8 byte-order mark is dropped.
std::u16string DecodeBody(std::string_view body, Charset charset);

// The same, written onto the end of text, which keeps what it held.
void AppendDecodedBody(std::u16string& text, std::string_view body, Charset charset);

} // namespace MIYXMLHTTP
