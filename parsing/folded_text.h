#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Module1 {

// A text as a search sees it: Latin letters in one case, full-width and half-width forms alike (ICU's
// NFKC case folding, one code point at a time), and line breaks left out, so that a phrase that a
// site broke over two lines is still found. Every folded unit remembers where it came from.
class FoldedText {
public:
    explicit FoldedText(std::u16string_view text);

    // Where a hit lies in the original text: 0-based, end exclusive.
    struct Hit {
        std::size_t start = 0;
        std::size_t end = 0;
    };
    // Every non-overlapping hit of the query, in text order; none for a query that folds to nothing.
    std::vector<Hit> FindAll(std::u16string_view query) const;

    const std::u16string& Folded() const { return folded_; }

private:
    std::u16string folded_;
    struct Origin {
        std::uint32_t start; // the original character a folded unit came from, end exclusive
        std::uint32_t end;
    };
    std::vector<Origin> origin_;
};

// The query as FoldedText folds texts, so that a caller can compare it with folded texts of its own.
std::u16string FoldForSearch(std::u16string_view text);

} // namespace Module1
