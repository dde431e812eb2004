/*
 * Normalises chapter text in two stages. ChapterParagraphs splits at line ends, trims each line
 * and appends it through AppendLegal; TidyParagraphs runs that first and then only adds indents
 * and spacing, so both share one idea of a paragraph.
 */
#include "parsing/chapter_paragraphs.h"

namespace Module1 {

namespace {

// Line breaks are missing here because the text is split at them before a line is trimmed.
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\f' || c == u'\v' || c == u'\u00A0' || c == u'\u3000' || c == u'\uFEFF';
}

std::u16string_view Trimmed(std::u16string_view line) {
    std::size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) {
        ++first;
    }
    std::size_t last = line.size();
    while (last > first && IsBlank(line[last - 1])) {
        --last;
    }
    return line.substr(first, last - first);
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Checks only the part just appended, and swaps one unit for one, so the length stays the same.
void AppendLegal(std::u16string& out, std::u16string_view line) {
    const std::size_t from = out.size();
    out.append(line);
    for (std::size_t i = from; i < out.size(); ++i) {
        const char16_t c = out[i];
        if (IsHigh(c) && i + 1 < out.size() && IsLow(out[i + 1])) {
            // A complete pair is legal and is stepped over whole; otherwise its low half would
            // next be taken for a lone one.
            ++i;
        } else if ((c < 0x20 && c != u'\t') || c == 0xFFFE || c == 0xFFFF || IsHigh(c) || IsLow(c)) {
            out[i] = u'\uFFFD';
        }
    }
}

} // namespace

std::u16string ChapterParagraphs(std::u16string_view text) {
    std::u16string paragraphs;
    paragraphs.reserve(text.size());
    std::size_t start = 0;
    // start may equal the size, for empty text or after a final line end; that pass finds an empty
    // line, and start then moves past the size.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string_view::npos) {
            end = text.size();
        }
        const std::u16string_view line = Trimmed(text.substr(start, end - start));
        if (!line.empty()) {
            if (!paragraphs.empty()) {
                paragraphs.push_back(u'\n');
            }
            AppendLegal(paragraphs, line);
        }
        start = end + 1; // "\r\n" leaves an empty line behind, which is dropped like any other
    }
    return paragraphs;
}

std::u16string TidyParagraphs(std::u16string_view text) {
    const std::u16string paragraphs = ChapterParagraphs(text);
    std::u16string tidy;
    tidy.reserve(paragraphs.size() + paragraphs.size() / 8);
    std::size_t start = 0;
    while (start < paragraphs.size()) {
        std::size_t end = paragraphs.find(u'\n', start);
        if (end == std::u16string::npos) {
            end = paragraphs.size();
        }
        // The separator goes before each paragraph but the first, so none trails.
        if (!tidy.empty()) {
            tidy.append(u"\r\n\r\n");
        }
        tidy.append(u"\u3000\u3000");
        tidy.append(paragraphs, start, end - start);
        start = end + 1;
    }
    return tidy;
}

} // namespace Module1
