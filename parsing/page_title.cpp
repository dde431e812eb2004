/*
 * Finds a page's title by plain scanning, with no parse of the markup. The text between the tags
 * is cut out first, then its character references are decoded, and only then are blanks collapsed,
 * so that blanks which come out of the decoding collapse too.
 */
#include "parsing/page_title.h"

#include "parsing/markup_cleanup.h"

#include <algorithm>

namespace Module1 {

namespace {

constexpr std::size_t HeadUnits = 64 * 1024;

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Only the text's units are lowered, so the marker must be given in lower case.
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

} // namespace

std::u16string PageTitle(std::u16string_view page) {
    // A book's title stands in the page's head. Looking further would read the whole of a large index
    // page that has none, while the window waits.
    page = page.substr(0, std::min(page.size(), HeadUnits));
    const std::size_t open = FindNoCase(page, u"<title", 0);
    if (open == std::u16string_view::npos) {
        return {};
    }
    const std::size_t start = page.find(u'>', open);
    if (start == std::u16string_view::npos) {
        return {};
    }
    const std::size_t close = FindNoCase(page, u"</title", start);
    // Without a closing tag in the head the length is 0 and the title comes out empty.
    const std::u16string_view raw = page.substr(start + 1, close == std::u16string_view::npos ? 0 : close - start - 1);
    std::u16string decoded(raw);
    DecodeReferences(decoded);
    std::u16string title;
    bool blank = false;
    for (const char16_t c : decoded) {
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\u3000' || c == u'\u00A0') {
            blank = true;
            continue;
        }
        // A blank is written only once another unit follows it, which trims both ends: "  A \n B "
        // becomes "A B".
        if (blank && !title.empty()) {
            title.push_back(u' ');
        }
        blank = false;
        title.push_back(c);
    }
    return title;
}

} // namespace Module1
