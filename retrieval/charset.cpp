#include "retrieval/charset.h"

#include "parsing/failure.h"
#include "retrieval/failure_numbers.h"
#include "retrieval/utf.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <iconv.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace MIYXMLHTTP {

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

bool IsLabelCharacter(char c) {
    const char lower = AsciiLower(c);
    return (lower >= 'a' && lower <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':';
}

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

// The labels that the encoding standard gives GBK and GB18030.
constexpr std::array<std::string_view, 10> GbLabels{
    "chinese", "csgb2312", "csiso58gb231280", "gb18030", "gb2312", "gb_2312", "gb_2312-80", "gbk", "iso-ir-58", "x-gbk",
};

struct Declarations {
    bool utf8 = false;
    bool gb = false;
};

// Where "charset" may begin, at or after at: its first, second and last letters in either case;
// text.size() when nowhere. A declaration can stand anywhere in a page of many megabytes, so three
// letters are tested 16 bytes at a time; "c" alone would stop at every "chapter" and "class".
std::size_t NextCharsetCandidate(std::string_view text, std::size_t at) {
    const auto is = [&text](std::size_t i, char lower) { return AsciiLower(text[i]) == lower; };
#if defined(__SSE2__)
    // A byte | 0x20 is the lower-case letter only for that letter in either case.
    const __m128i lowerCase = _mm_set1_epi8(0x20);
    const auto letters = [&](std::size_t i, char lower) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        return _mm_cmpeq_epi8(_mm_or_si128(bytes, lowerCase), _mm_set1_epi8(lower));
    };
    for (; at + 6 + 16 <= text.size(); at += 16) {
        const __m128i found =
            _mm_and_si128(_mm_and_si128(letters(at, 'c'), letters(at + 1, 'h')), letters(at + 6, 't'));
        if (const int mask = _mm_movemask_epi8(found); mask != 0) {
            return at + static_cast<unsigned>(__builtin_ctz(static_cast<unsigned>(mask)));
        }
    }
#endif
    for (; at + 7 <= text.size(); ++at) {
        if (is(at, 'c') && is(at + 1, 'h') && is(at + 6, 't')) {
            return at;
        }
    }
    return text.size();
}

// Every "charset" followed by optional blanks, "=", optional blanks, an optional quote and a label,
// in any letter case. A UTF-8 label counts when it begins the value (the literal "charset=utf-8"
// and its standard variants); a GBK or GB18030 label must be the whole value.
Declarations DeclaredCharsets(std::string_view text) {
    Declarations found;
    for (std::size_t at = NextCharsetCandidate(text, 0); at + 7 <= text.size() && !found.utf8;
         at = NextCharsetCandidate(text, at + 1)) {
        if (!StartsWithNoCase(text, at, "charset")) {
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
            found.utf8 = true;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && IsLabelCharacter(text[end])) {
            ++end;
        }
        for (const std::string_view label : GbLabels) {
            found.gb = found.gb || (end - i == label.size() && StartsWithNoCase(text, i, label));
        }
    }
    return found;
}

const char* NativeUtf16() { return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE"; }

// GB18030 through iconv, for its table (see charset.h).
class Gb18030Decoder {
public:
    Gb18030Decoder() : handle_(iconv_open(NativeUtf16(), "GB18030")) {
        if (handle_ == reinterpret_cast<iconv_t>(-1)) {
            throw Failure(FailureNumber::ClientSetup, "字符集转换组件无法使用：GB18030");
        }
    }
    ~Gb18030Decoder() { iconv_close(handle_); }
    Gb18030Decoder(const Gb18030Decoder&) = delete;
    Gb18030Decoder& operator=(const Gb18030Decoder&) = delete;

    void AppendDecoded(std::u16string& out, std::string_view bytes) {
        // Every byte yields at most one code unit: a four-byte sequence gives at most two.
        const std::size_t start = out.size();
        out.resize(start + bytes.size());
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        char* outStart = reinterpret_cast<char*>(out.data() + start);
        char* outPtr = outStart;
        std::size_t outLeft = bytes.size() * sizeof(char16_t);
        while (inLeft > 0) {
            const std::size_t r = iconv(handle_, &in, &inLeft, &outPtr, &outLeft);
            if (r != static_cast<std::size_t>(-1)) {
                break;
            }
            if (errno != EILSEQ && errno != EINVAL) {
                break; // E2BIG cannot happen: the output holds one unit per input byte
            }
            // An invalid or truncated sequence: one replacement character, then go on behind the lead
            // byte, so that an ASCII byte after a broken lead byte is kept. The single byte 0x80 is the
            // euro sign in GBK, and browsers read it so under every one of these labels.
            const char16_t replacement = static_cast<unsigned char>(*in) == 0x80 ? u'\u20AC' : u'\uFFFD';
            std::memcpy(outPtr, &replacement, sizeof replacement);
            outPtr += sizeof replacement;
            outLeft -= sizeof replacement;
            ++in;
            --inLeft;
            iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        }
        out.resize(start + static_cast<std::size_t>(outPtr - outStart) / sizeof(char16_t));
    }

private:
    iconv_t handle_;
};

} // namespace

std::optional<Charset> DeclaredCharset(std::string_view body, std::string_view contentType) {
    if (body.starts_with(Bom)) {
        return Charset::Utf8;
    }
    const Declarations header = DeclaredCharsets(contentType);
    if (header.utf8) {
        return Charset::Utf8; // the page's own declarations could not change that
    }
    const Declarations page = DeclaredCharsets(body);
    if (page.utf8) {
        return Charset::Utf8;
    }
    // A declaration wins over the bytes: GBK text can happen to be valid UTF-8 ("浣犲ソ" is "你好").
    if (page.gb || header.gb) {
        return Charset::Gb18030;
    }
    return std::nullopt;
}

Charset ChooseCharset(std::string_view body, std::string_view contentType) {
    if (const std::optional<Charset> declared = DeclaredCharset(body, contentType)) {
        return *declared;
    }
    const Utf8Shape shape = ShapeOfUtf8(body);
    return shape.valid && shape.multiByte ? Charset::Utf8 : Charset::Gb18030;
}

Gb18030Encoder::Gb18030Encoder() : handle_(iconv_open("GB18030", "UTF-8")) {
    if (handle_ == reinterpret_cast<iconv_t>(-1)) {
        throw Failure(FailureNumber::ClientSetup, "字符集转换组件无法使用：GB18030");
    }
}

Gb18030Encoder::~Gb18030Encoder() { iconv_close(static_cast<iconv_t>(handle_)); }

void Gb18030Encoder::Append(std::string& out, std::string_view utf8) {
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    while (inLeft > 0) {
        // Four bytes at most for each character, which takes at least one byte of UTF-8.
        const std::size_t start = out.size();
        out.resize(start + inLeft * 2 + 4);
        char* to = out.data() + start;
        std::size_t outLeft = out.size() - start;
        const std::size_t result = iconv(static_cast<iconv_t>(handle_), &in, &inLeft, &to, &outLeft);
        out.resize(out.size() - outLeft);
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            ++in; // malformed UTF-8, which the chapter cache never holds: skip the byte rather than stop
            --inLeft;
            iconv(static_cast<iconv_t>(handle_), nullptr, nullptr, nullptr, nullptr);
        }
    }
}

std::u16string DecodeBody(std::string_view body, Charset charset) {
    std::u16string text;
    AppendDecodedBody(text, body, charset);
    return text;
}

void AppendDecodedBody(std::u16string& text, std::string_view body, Charset charset) {
    if (charset == Charset::Utf8) {
        if (body.starts_with(Bom)) {
            body.remove_prefix(Bom.size());
        }
        AppendFromUtf8(text, body);
    } else {
        Gb18030Decoder().AppendDecoded(text, body);
    }
}

} // namespace MIYXMLHTTP
