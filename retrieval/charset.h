#pragma once

#include <optional>
#include <string>
#include <string_view>

// One converter for each job, the faster one in bench/decode_bench where both candidates read alike:
// - UTF-8 to and from UTF-16 (pages in UTF-8, addresses, the chapter cache): ICU's u_strFromUTF8 and
//   u_strToUTF8 (retrieval/utf.h).
// - GB18030 to UTF-16 (pages in gbk, gb2312 or gb18030): iconv. ICU decodes faster, but its table
//   (ICU 72) reads 24 GBK codes as private-use characters where GB18030-2022 and browsers have real
//   ones (the vertical punctuation at A6D9-A6F3, ideographs at FE51-FEA0); glibc's has them.
// - UTF-8 to GB18030 (a book saved as GB18030): iconv, the faster, with the same table.
// Qt's own conversions stay at the window's edge, where a QString meets a std::string.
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

// UTF-8 text to GB18030 bytes, a piece at a time: a book saved for readers that want GB18030.
class Gb18030Encoder {
public:
    Gb18030Encoder();
    ~Gb18030Encoder();
    Gb18030Encoder(const Gb18030Encoder&) = delete;
    Gb18030Encoder& operator=(const Gb18030Encoder&) = delete;

    // Every character has a GB18030 form; a malformed UTF-8 byte is left out.
    void Append(std::string& out, std::string_view utf8);

private:
    void* handle_; // iconv_t
};

// The whole body decoded; a byte sequence invalid in the charset becomes U+FFFD and decoding goes
// on. A leading UTF-8 byte-order mark is dropped.
std::u16string DecodeBody(std::string_view body, Charset charset);

// The same, written onto the end of text, which keeps what it held.
void AppendDecodedBody(std::u16string& text, std::string_view body, Charset charset);

} // namespace MIYXMLHTTP
