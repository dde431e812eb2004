#include "charset.h"

#include "failure.h"
#include "fetch_failure.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <unicode/ustring.h>

namespace MIYXMLHTTP {

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view lowerWord) {
    if (text.size() - at < lowerWord.size()) {
        return false;
    }
    for (std::size_t i = 0; i < lowerWord.size(); ++i) {
        if (AsciiLower(text[at + i]) != lowerWord[i]) {
            return false;
        }
    }
    return true;
}

// Any "charset" followed by optional blanks, "=", optional blanks, an optional quote and utf-8 or
// utf8, in any letter case. This covers the literal "charset=utf-8" as well as its standard variants.
bool DeclaresUtf8(std::string_view text) {
    for (std::size_t at = 0; at + 7 <= text.size(); ++at) {
        if (AsciiLower(text[at]) != 'c' || !StartsWithNoCase(text, at, "charset")) {
            continue;
        }
        std::size_t i = at + 7;
        while (i < text.size() && IsBlank(text[i])) {
            ++i;
        }
        if (i >= text.size() || text[i] != '=') {
            continue;
        }
        ++i;
        while (i < text.size() && IsBlank(text[i])) {
            ++i;
        }
        if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
            ++i;
        }
        if (StartsWithNoCase(text, i, "utf-8") || StartsWithNoCase(text, i, "utf8")) {
            return true;
        }
    }
    return false;
}

const char* NativeUtf16() { return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE"; }

// Length of the well-formed UTF-8 sequence at the front, or of its maximal well-formed prefix when
// it is broken.
std::size_t Utf8SequenceLength(std::string_view bytes) {
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    std::size_t need = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        low = b0 == 0xE0 ? 0xA0 : 0x80;
        high = b0 == 0xED ? 0x9F : 0xBF;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        low = b0 == 0xF0 ? 0x90 : 0x80;
        high = b0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 1;
    }
    std::size_t length = 1;
    for (std::size_t k = 0; k < need && length < bytes.size(); ++k) {
        const auto b = static_cast<unsigned char>(bytes[length]);
        if (b < low || b > high) {
            break;
        }
        low = 0x80;
        high = 0xBF;
        ++length;
    }
    return length;
}

// UTF-8 through ICU, which decodes it about twice as fast as iconv; each maximal invalid subpart
// becomes one U+FFFD. Bodies are capped far below the 32-bit lengths ICU takes.
std::u16string DecodeUtf8(std::string_view bytes) {
    std::u16string out(bytes.size(), u'\0'); // never more units than bytes
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &length, bytes.data(),
                         static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) {
        throw Failure(FetchFailureNumber::ClientSetup, std::string("字符集转换失败：") + u_errorName(status));
    }
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// GBK through iconv, which is the faster of the two converters for it.
class Converter {
public:
    explicit Converter(const char* from) : handle_(iconv_open(NativeUtf16(), from)) {
        if (handle_ == reinterpret_cast<iconv_t>(-1)) {
            throw Failure(FetchFailureNumber::ClientSetup, std::string("字符集转换组件无法使用：") + from);
        }
    }
    ~Converter() { iconv_close(handle_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    std::u16string Decode(std::string_view bytes) {
        // Every byte yields at most one code unit in UTF-8 and GBK alike.
        std::u16string out(bytes.size(), u'\0');
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        char* outStart = reinterpret_cast<char*>(out.data());
        char* outPtr = outStart;
        std::size_t outLeft = out.size() * sizeof(char16_t);
        while (inLeft > 0) {
            const std::size_t r = iconv(handle_, &in, &inLeft, &outPtr, &outLeft);
            if (r != static_cast<std::size_t>(-1)) {
                break;
            }
            if (errno != EILSEQ && errno != EINVAL) {
                break; // E2BIG cannot happen: the output holds one unit per input byte
            }
            // An invalid or truncated sequence: one replacement character, then go on behind the lead byte,
            // so that an ASCII byte after a broken lead byte is kept.
            const std::size_t skip = 1;
            const char16_t replacement = u'\uFFFD';
            std::memcpy(outPtr, &replacement, sizeof replacement);
            outPtr += sizeof replacement;
            outLeft -= sizeof replacement;
            in += skip;
            inLeft -= skip;
            iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        }
        out.resize(static_cast<std::size_t>(outPtr - outStart) / sizeof(char16_t));
        return out;
    }

private:
    iconv_t handle_;
};

} // namespace

bool IsValidUtf8(std::string_view bytes, bool* hasMultiByte) {
    bool multi = false;
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = Utf8SequenceLength(bytes.substr(i));
        const std::size_t expected = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        if (b < 0xC2 || b > 0xF4 || length != expected) {
            return false;
        }
        multi = true;
        i += length;
    }
    if (hasMultiByte != nullptr) {
        *hasMultiByte = multi;
    }
    return true;
}

Charset ChooseCharset(std::string_view body, std::string_view contentType) {
    if (body.starts_with(Bom) || DeclaresUtf8(body) || DeclaresUtf8(contentType)) {
        return Charset::Utf8;
    }
    bool multi = false;
    if (IsValidUtf8(body, &multi) && multi) {
        return Charset::Utf8;
    }
    return Charset::Gbk;
}

std::u16string DecodeBody(std::string_view body, Charset charset) {
    if (charset == Charset::Utf8) {
        if (body.starts_with(Bom)) {
            body.remove_prefix(Bom.size());
        }
        return DecodeUtf8(body);
    }
    return Converter("GBK").Decode(body);
}

std::string TextToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // a lone surrogate has no UTF-8 form
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u16string Utf8ToText(std::string_view utf8) { return DecodeBody(utf8, Charset::Utf8); }

} // namespace MIYXMLHTTP
