/*
 * Folds UTF-16 text for matching and maps each hit back to the text as it was written. The
 * searched text and the query go through the same code point walk and the same folder, so the two
 * can be compared unit by unit. The constructor fills two parallel arrays with one entry each per
 * folded unit; FindAll searches the first and reads the second for positions in the original.
 */
#include "parsing/folded_text.h"

#include "parsing/substring_search.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

namespace Module1 {

namespace {

// Ideographs, kana and hangul fold to themselves, so the normaliser is only asked about the rest.
bool FoldsToItself(UChar32 c) {
    // The voicing marks U+309B and U+309C lie inside the kana range but have compatibility
    // decompositions, so they must reach the normaliser.
    return (c >= 0x3041 && c <= 0x30FF && c != 0x309B && c != 0x309C) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x20000 && c <= 0x2A6DF);
}

class Folder {
public:
    Folder() {
        UErrorCode status = U_ZERO_ERROR;
        normalizer_ = icu::Normalizer2::getNFKCCasefoldInstance(status);
        if (U_FAILURE(status)) {
            normalizer_ = nullptr; // the text is then searched as it stands
        }
    }

    // Appends c folded; origin is recorded once for every unit appended.
    template <typename Sink> void Append(UChar32 c, Sink&& sink) const {
        // A dropped break leaves no unit and no origin, yet a hit across it still covers it:
        // "ab\r\ncd" folds to "abcd", and "bc" is reported as 1 to 5.
        if (c == u'\r' || c == u'\n') {
            return;
        }
        if (c < 0x80) {
            sink(static_cast<char16_t>(c >= u'A' && c <= u'Z' ? c + 32 : c));
            return;
        }
        // A lone surrogate is no character to normalise, so it is kept as it is. Without a
        // normaliser, ASCII letters have still been lowered above.
        if (normalizer_ == nullptr || FoldsToItself(c) || U_IS_SURROGATE(c)) {
            AppendUnits(c, sink);
            return;
        }
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString folded = normalizer_->normalize(icu::UnicodeString(c), status);
        if (U_FAILURE(status)) {
            AppendUnits(c, sink);
            return;
        }
        // One character can fold to several units ("ß" gives "ss") or to none (a soft hyphen), so
        // the folded length can differ from the original either way.
        for (int32_t i = 0; i < folded.length(); ++i) {
            sink(static_cast<char16_t>(folded.charAt(i)));
        }
    }

private:
    template <typename Sink> static void AppendUnits(UChar32 c, Sink&& sink) {
        if (c > 0xFFFF) {
            sink(static_cast<char16_t>(U16_LEAD(c)));
            sink(static_cast<char16_t>(U16_TRAIL(c)));
        } else {
            sink(static_cast<char16_t>(c));
        }
    }

    const icu::Normalizer2* normalizer_ = nullptr;
};

const Folder& TheFolder() {
    // Built on first use and shared from then on, so ICU is asked for its instance once.
    static const Folder folder;
    return folder;
}

// Walks text by code point; a lone surrogate stands for itself.
template <typename Each> void ForEachCodePoint(std::u16string_view text, Each&& each) {
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const std::size_t at = i;
        UChar32 c = text[i++];
        if (U16_IS_LEAD(c) && i < n && U16_IS_TRAIL(text[i])) {
            c = U16_GET_SUPPLEMENTARY(c, text[i]);
            ++i;
        }
        each(c, at, i);
    }
}

} // namespace

FoldedText::FoldedText(std::u16string_view text) {
    folded_.reserve(text.size());
    origin_.reserve(text.size());
    const Folder& folder = TheFolder();
    ForEachCodePoint(text, [&](UChar32 c, std::size_t at, std::size_t next) {
        // Both arrays must grow together, since FindAll uses one index for both.
        folder.Append(c, [&](char16_t unit) {
            folded_.push_back(unit);
            origin_.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(next)});
        });
    });
}

std::u16string FoldForSearch(std::u16string_view text) {
    std::u16string folded;
    folded.reserve(text.size());
    const Folder& folder = TheFolder();
    ForEachCodePoint(
        text, [&](UChar32 c, std::size_t, std::size_t) { folder.Append(c, [&](char16_t u) { folded.push_back(u); }); });
    return folded;
}

std::vector<FoldedText::Hit> FoldedText::FindAll(std::u16string_view query) const {
    std::vector<Hit> hits;
    const std::u16string needle = FoldForSearch(query);
    // An empty needle has no last unit, so the origin lookup below would go out of range.
    if (needle.empty() || needle.size() > folded_.size()) {
        return hits;
    }
    const MarkerSearch search(needle);
    const MarkerSearch::Bounds bounds = search.BoundsFor(folded_.size());
    // Going on behind the whole needle keeps hits apart: "aa" in "aaaa" is found at 0 and 2, not
    // at 1.
    for (std::size_t at = search.In(folded_.data(), folded_.size(), bounds, 0); at != std::u16string::npos;
         at = search.In(folded_.data(), folded_.size(), bounds, at + needle.size())) {
        // A hit that begins or ends inside one character's folding takes that character whole.
        hits.push_back({origin_[at].start, origin_[at + needle.size() - 1].end});
    }
    return hits;
}

} // namespace Module1
