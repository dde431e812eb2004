#include "page_title.h"

#include <cstdint>

namespace Module1 {

namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

std::size_t FindNoCase(std::u16string_view text, std::u16string_view lowerMarker, std::size_t from) {
    for (std::size_t at = from; at + lowerMarker.size() <= text.size(); ++at) {
        std::size_t i = 0;
        while (i < lowerMarker.size() && Lower(text[at + i]) == lowerMarker[i]) {
            ++i;
        }
        if (i == lowerMarker.size()) {
            return at;
        }
    }
    return std::u16string_view::npos;
}

void AppendCodePoint(std::u16string& out, std::uint32_t c) {
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        out.push_back(u'\uFFFD');
    } else if (c >= 0x10000) {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

// The reference at text[0] ('&'); how much of text it takes, 0 when it is no reference known here.
std::size_t DecodeReference(std::u16string_view text, std::u16string& out) {
    const std::size_t end = text.find(u';');
    if (end == std::u16string_view::npos || end > 12) {
        return 0;
    }
    const std::u16string_view name = text.substr(1, end - 1);
    static constexpr std::pair<std::u16string_view, char16_t> Named[] = {
        {u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"apos", u'\''}, {u"nbsp", u' '},
    };
    for (const auto& [known, c] : Named) {
        if (name == known) {
            out.push_back(c);
            return end + 1;
        }
    }
    if (name.size() < 2 || name[0] != u'#') {
        return 0;
    }
    const bool hex = name[1] == u'x' || name[1] == u'X';
    std::uint32_t value = 0;
    const std::u16string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) {
        return 0;
    }
    for (const char16_t d : digits) {
        std::uint32_t v = 0;
        if (d >= u'0' && d <= u'9') {
            v = d - u'0';
        } else if (hex && Lower(d) >= u'a' && Lower(d) <= u'f') {
            v = Lower(d) - u'a' + 10;
        } else {
            return 0;
        }
        value = value * (hex ? 16 : 10) + v;
        if (value > 0x10FFFF) {
            value = 0x110000;
        }
    }
    AppendCodePoint(out, value);
    return end + 1;
}

} // namespace

std::u16string PageTitle(std::u16string_view page) {
    const std::size_t open = FindNoCase(page, u"<title", 0);
    if (open == std::u16string_view::npos) {
        return {};
    }
    const std::size_t start = page.find(u'>', open);
    if (start == std::u16string_view::npos) {
        return {};
    }
    const std::size_t close = FindNoCase(page, u"</title", start);
    const std::u16string_view raw = page.substr(start + 1, close == std::u16string_view::npos ? 0 : close - start - 1);
    std::u16string title;
    bool blank = false;
    for (std::size_t i = 0; i < raw.size();) {
        const char16_t c = raw[i];
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\u3000' || c == u'\u00A0') {
            blank = true;
            ++i;
            continue;
        }
        if (blank && !title.empty()) {
            title.push_back(u' ');
        }
        blank = false;
        if (c == u'&') {
            if (const std::size_t used = DecodeReference(raw.substr(i), title); used > 0) {
                i += used;
                continue;
            }
        }
        title.push_back(c);
        ++i;
    }
    return title;
}

} // namespace Module1
