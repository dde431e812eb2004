#include "chapter_paragraphs.h"

namespace Module1 {

namespace {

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

} // namespace

std::u16string ChapterParagraphs(std::u16string_view text) {
    std::u16string paragraphs;
    paragraphs.reserve(text.size());
    std::size_t start = 0;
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
            paragraphs.append(line);
        }
        start = end + 1; // "\r\n" leaves an empty line behind, which is dropped like any other
    }
    return paragraphs;
}

} // namespace Module1
