#include "parsing/markup_cleanup.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <iterator>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Module1 {

namespace {

struct NamedReference {
    std::string_view name; // without its "&" and ";"
    std::u16string_view value;
};

#include "named_references.inc"

constexpr char16_t Replacement = u'\uFFFD';
constexpr char32_t Beyond = 0x110000; // first value past the last code point

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int HexValue(char16_t c) {
    if (IsDigit(c)) {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

bool OpensTag(std::u16string_view text, std::size_t at) {
    if (at + 1 >= text.size()) {
        return false;
    }
    const char16_t next = text[at + 1];
    return IsAsciiLetter(next) || next == u'/' || next == u'!';
}

// The code point as UTF-16, in units.
std::u16string_view Encoded(char32_t c, std::array<char16_t, 2>& units) {
    if (c < 0x10000) {
        units[0] = static_cast<char16_t>(c);
        return {units.data(), 1};
    }
    c -= 0x10000;
    units[0] = static_cast<char16_t>(0xD800 + (c >> 10));
    units[1] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    return {units.data(), 2};
}

// What a numeric reference to 0x80-0x9F shows, as browsers read it: the windows-1252 character of
// that byte ("&#150;" is "–"), which pages that were once in that charset meant. This is the HTML
// standard's own table, a fixed list rather than a converter; the five bytes windows-1252 lacks stay.
char32_t Windows1252(char32_t c1Control) {
    static constexpr std::array<char16_t, 32> table{
        u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
        u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
        u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
        u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
    };
    return table[c1Control - 0x80];
}

// A numeric reference at text[at] ("&#"); the number of units it takes, 0 when it is none.
std::size_t NumericReference(std::u16string_view text, std::size_t at, char32_t& value) {
    std::size_t i = at + 2;
    const bool hex = i < text.size() && (text[i] == u'x' || text[i] == u'X');
    if (hex) {
        ++i;
    }
    const std::size_t digits = i;
    char32_t v = 0;
    for (; i < text.size(); ++i) {
        const int d = hex ? HexValue(text[i]) : (IsDigit(text[i]) ? text[i] - u'0' : -1);
        if (d < 0) {
            break;
        }
        // Saturates: any value past the last code point is as good as any other.
        v = std::min<char32_t>(v * (hex ? 16 : 10) + static_cast<char32_t>(d), Beyond);
    }
    if (i == digits || i >= text.size() || text[i] != u';') {
        return 0;
    }
    if (v >= 0x80 && v <= 0x9F) {
        value = Windows1252(v);
    } else {
        value = (v == 0 || v >= Beyond || (v >= 0xD800 && v <= 0xDFFF)) ? Replacement : v;
    }
    return i + 1 - at;
}

// A named reference at text[at] ("&"); the number of units it takes, 0 when it is none.
std::size_t NamedReferenceAt(std::u16string_view text, std::size_t at, std::u16string_view& value) {
    std::array<char, LongestReferenceName> name{};
    std::size_t length = 0;
    std::size_t i = at + 1;
    for (; i < text.size() && text[i] != u';'; ++i) {
        if (length == name.size() || !(IsAsciiLetter(text[i]) || IsDigit(text[i]))) {
            return 0;
        }
        name[length++] = static_cast<char>(text[i]);
    }
    if (length == 0 || i >= text.size()) {
        return 0;
    }
    const std::string_view wanted(name.data(), length);
    const auto* found = std::lower_bound(std::begin(NamedReferences), std::end(NamedReferences), wanted,
                                         [](const NamedReference& r, std::string_view n) { return r.name < n; });
    if (found == std::end(NamedReferences) || found->name != wanted) {
        return 0;
    }
    value = found->value;
    return i + 1 - at;
}

// The first of the two units at or after from, or npos. Every title and address of an index and
// every chapter body goes through this, so where the processor has SSE2 (every x86-64 does) it
// compares eight units at once.
std::size_t FirstOf(std::u16string_view text, std::size_t from, char16_t a, char16_t b) {
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i unitA = _mm_set1_epi16(static_cast<short>(a));
    const __m128i unitB = _mm_set1_epi16(static_cast<short>(b));
    for (; i + 8 <= text.size(); i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(units, unitA), _mm_cmpeq_epi16(units, unitB)));
        if (found != 0) {
            return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(found))) / 2;
        }
    }
#endif
    for (; i < text.size(); ++i) {
        if (text[i] == a || text[i] == b) {
            return i;
        }
    }
    return std::u16string_view::npos;
}

// Rewrites a text in place from front to back. What is written never overtakes what is still to be
// read, because every replacement is at most as long as what it replaces.
class Rewrite {
public:
    explicit Rewrite(std::u16string& text) : text_(text) {}

    std::size_t Read() const { return read_; }
    void KeepUntil(std::size_t end) {
        if (write_ != read_) {
            std::char_traits<char16_t>::move(text_.data() + write_, text_.data() + read_, end - read_);
        }
        write_ += end - read_;
        read_ = end;
    }
    void Replace(std::size_t count, std::u16string_view with) {
        read_ += count;
        if (!with.empty()) {
            std::char_traits<char16_t>::copy(text_.data() + write_, with.data(), with.size());
            write_ += with.size();
        }
    }
    void Finish() {
        KeepUntil(text_.size());
        text_.resize(write_);
    }

private:
    std::u16string& text_;
    std::size_t read_ = 0;
    std::size_t write_ = 0;
};

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c; }

// Whether the tag between text[at] ("<") and text[close] (">") ends a line as a browser shows it: a
// <br> with whatever attributes or "/", or the end of a paragraph or a block.
bool BreaksLine(std::u16string_view text, std::size_t at, std::size_t close) {
    std::size_t i = at + 1;
    const bool ending = text[i] == u'/';
    if (ending) {
        ++i;
    }
    std::size_t end = i;
    while (end < close && IsAsciiLetter(text[end])) {
        ++end;
    }
    const auto named = [&](std::u16string_view name) {
        return end - i == name.size() &&
               std::equal(name.begin(), name.end(), text.begin() + static_cast<std::ptrdiff_t>(i),
                          [](char16_t n, char16_t c) { return n == LowerAscii(c); });
    };
    return ending ? named(u"p") || named(u"div") : named(u"br");
}

// Whether a "&" is left behind, outside the tags removed: a body without one needs no decoding pass.
bool RemoveTags(std::u16string& text, bool breakLines) {
    Rewrite rewrite(text);
    bool ampersand = false;
    std::size_t from = 0;
    for (std::size_t at = FirstOf(text, 0, u'<', u'&'); at != std::u16string::npos;
         at = FirstOf(text, from, u'<', ampersand ? u'<' : u'&')) {
        if (text[at] == u'&') {
            ampersand = true;
            from = at + 1;
            continue;
        }
        rewrite.KeepUntil(at);
        if (!OpensTag(text, at)) {
            rewrite.KeepUntil(at + 1);
            from = at + 1;
            continue;
        }
        const std::size_t close = FirstOf(text, at + 2, u'>', u'>');
        if (close == std::u16string::npos) {
            ampersand = true; // an unclosed tag is text, and so is all behind it, unread
            break;
        }
        rewrite.Replace(close + 1 - at, breakLines && BreaksLine(text, at, close) ? u"\r\n" : u"");
        from = rewrite.Read();
    }
    rewrite.Finish();
    return ampersand;
}

} // namespace

void DecodeReferences(std::u16string& text) {
    Rewrite rewrite(text);
    // Searching on from behind each reference means a decoded "&" is never read again: "&amp;lt;"
    // shows as "&lt;".
    for (std::size_t at = FirstOf(text, 0, u'&', u'&'); at != std::u16string::npos;
         at = FirstOf(text, rewrite.Read(), u'&', u'&')) {
        rewrite.KeepUntil(at);
        std::array<char16_t, 2> units{};
        std::u16string_view value;
        std::size_t taken = 0;
        if (at + 1 < text.size() && text[at + 1] == u'#') {
            char32_t codePoint = 0;
            taken = NumericReference(text, at, codePoint);
            if (taken > 0) {
                value = Encoded(codePoint, units);
            }
        } else {
            taken = NamedReferenceAt(text, at, value);
        }
        if (taken > 0) {
            rewrite.Replace(taken, value);
        } else {
            rewrite.KeepUntil(at + 1);
        }
    }
    rewrite.Finish();
}

void RemoveMarkup(std::u16string& text) {
    if (RemoveTags(text, false)) {
        DecodeReferences(text);
    }
}

void RemoveBodyMarkup(std::u16string& text) {
    if (RemoveTags(text, true)) {
        DecodeReferences(text);
    }
}

namespace {

// Only a text holding one of the two units can change, and only that one is copied.
std::u16string_view Cleaned(std::u16string_view text, std::u16string& scratch, char16_t a, char16_t b,
                            void (*clean)(std::u16string&)) {
    if (FirstOf(text, 0, a, b) == std::u16string_view::npos) {
        return text;
    }
    scratch.assign(text);
    clean(scratch);
    return scratch;
}

} // namespace

std::u16string_view WithoutMarkup(std::u16string_view text, std::u16string& scratch) {
    return Cleaned(text, scratch, u'<', u'&', RemoveMarkup);
}

std::u16string_view WithReferencesDecoded(std::u16string_view text, std::u16string& scratch) {
    return Cleaned(text, scratch, u'&', u'&', DecodeReferences);
}

} // namespace Module1
