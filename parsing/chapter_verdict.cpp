/*
 * Judges whether fetched text is a real chapter, by phrases, by length and by comparison with
 * chapters kept before. JudgeChapter only reads BlockPhrases and KeptChapters, so the caller fills
 * them beforehand through AddLines and Keep. Keep and JudgeChapter both strip a repeated title
 * through Body before they measure and hash, which makes their lengths and hashes comparable.
 */
#include "parsing/chapter_verdict.h"

#include <algorithm>

namespace Module1 {

namespace {

// Line breaks count as blanks here, so ChapterLength leaves them out.
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\f' || c == u'\v' || c == u'\r' || c == u'\n' || c == u'\u00A0' ||
           c == u'\u3000' || c == u'\uFEFF';
}

std::u16string_view Trimmed(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

char16_t Folded(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

std::u16string AsciiLowered(std::u16string_view text) {
    std::u16string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(), Folded);
    return folded;
}

std::u16string Number(std::size_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// The paragraphs without a first one that only repeats the chapter's title, as many sites begin a chapter.
std::u16string_view Body(std::u16string_view paragraphs, std::u16string_view chapterTitle) {
    const std::u16string_view title = Trimmed(chapterTitle);
    const std::size_t end = paragraphs.find(u'\n');
    const std::u16string_view first = Trimmed(paragraphs.substr(0, end));
    if (!title.empty() && first == title) {
        // A text that is only its title leaves an empty body, which JudgeChapter reports as Empty.
        return end == std::u16string_view::npos ? std::u16string_view() : paragraphs.substr(end + 1);
    }
    return paragraphs;
}

// The page's title less the chapter's own, which is where a chapter called "验证码" has the word.
std::u16string TitleWithoutChapter(std::u16string_view pageTitle, std::u16string_view chapterTitle) {
    std::u16string title(pageTitle);
    const std::u16string_view own = Trimmed(chapterTitle);
    // An empty title would be found at every position, and the loop below would not end.
    if (!own.empty()) {
        for (std::size_t at = title.find(own); at != std::u16string::npos; at = title.find(own, at)) {
            // The space keeps the words on either side from joining into a phrase. It cannot
            // contain the trimmed title, so searching on from the same place comes to an end.
            title.replace(at, own.size(), u" ");
        }
    }
    return title;
}

ChapterVerdict Verdict(Suspicion kind, std::u16string reason) { return {kind, std::move(reason)}; }

} // namespace

void BlockPhrases::AddLines(std::u16string_view lines) {
    while (!lines.empty()) {
        const std::size_t end = lines.find(u'\n');
        const std::u16string_view line = Trimmed(lines.substr(0, end));
        // The line is taken off before the skip below, so that continue still moves on. The view
        // in line stays valid, as only lines itself shrinks.
        lines.remove_prefix(end == std::u16string_view::npos ? lines.size() : end + 1);
        if (line.empty() || line.front() == u'#') {
            continue;
        }
        std::u16string folded = AsciiLowered(line);
        // Phrases that differ only in ASCII case are one phrase, and the first spelling stands.
        // Both vectors grow together, so an index in one fits the other.
        if (std::find(folded_.begin(), folded_.end(), folded) == folded_.end()) {
            phrases_.emplace_back(line);
            folded_.push_back(std::move(folded));
        }
    }
}

// Phrases are tried in the order they were added, not by their place in the text. The result
// points into phrases_, so a later AddLines may invalidate it.
const std::u16string* BlockPhrases::FoundIn(std::u16string_view text) const {
    const std::u16string folded = AsciiLowered(text);
    for (std::size_t i = 0; i < folded_.size(); ++i) {
        if (folded.find(folded_[i]) != std::u16string::npos) {
            return &phrases_[i];
        }
    }
    return nullptr;
}

std::size_t ChapterLength(std::u16string_view paragraphs) {
    std::size_t length = 0;
    for (const char16_t c : paragraphs) {
        // A low surrogate finishes the character its high surrogate began.
        if (!IsBlank(c) && !(c >= 0xDC00 && c <= 0xDFFF)) {
            ++length;
        }
    }
    return length;
}

std::uint64_t ChapterTextHash(std::u16string_view paragraphs) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char16_t c : paragraphs) {
        // The low byte goes in before the high one by arithmetic, so the hash does not depend on
        // the machine's byte order.
        hash = (hash ^ static_cast<std::uint64_t>(c & 0xFF)) * 1099511628211ull;
        hash = (hash ^ static_cast<std::uint64_t>(c >> 8)) * 1099511628211ull;
    }
    return hash;
}

void KeptChapters::Keep(std::u16string_view paragraphs, std::u16string_view title) {
    const std::u16string_view body = Body(paragraphs, title);
    const std::size_t length = ChapterLength(body);
    // Inserting at the upper bound keeps the lengths sorted, which MedianLength relies on.
    lengths_.insert(std::upper_bound(lengths_.begin(), lengths_.end(), length), length);
    // emplace leaves an existing entry alone, so a text kept twice stays under its first title.
    titles_.emplace(ChapterTextHash(body), title);
}

std::size_t KeptChapters::MedianLength() const {
    if (lengths_.empty()) {
        return 0;
    }
    const std::size_t middle = lengths_.size() / 2;
    // With an even count the two middle lengths are averaged: 2000 and 3000 give 2500.
    return lengths_.size() % 2 == 1 ? lengths_[middle] : (lengths_[middle - 1] + lengths_[middle]) / 2;
}

const std::u16string* KeptChapters::TitleWithText(std::uint64_t hash) const {
    const auto found = titles_.find(hash);
    return found == titles_.end() ? nullptr : &found->second;
}

ChapterVerdict JudgeChapter(std::u16string_view paragraphs, std::u16string_view chapterTitle,
                            std::u16string_view pageTitle, const BlockPhrases& phrases, const KeptChapters& kept) {
    const std::u16string_view body = Body(paragraphs, chapterTitle);
    const std::size_t length = ChapterLength(body);
    if (length == 0) {
        return Verdict(Suspicion::Empty, u"网页里没有正文");
    }
    // The page title is searched whatever the length of the text; the body only when it is short
    // and the title held no phrase.
    const std::u16string* phrase = phrases.FoundIn(TitleWithoutChapter(pageTitle, chapterTitle));
    if (phrase == nullptr && length < BlockPageLength) {
        phrase = phrases.FoundIn(body);
    }
    if (phrase != nullptr) {
        return Verdict(Suspicion::BlockPage, u"网页像是网站的拦截页或占位页（含有“" + *phrase + u"”）");
    }
    const std::u16string* same = kept.TitleWithText(ChapterTextHash(body));
    // The same text under the same title is no suspicion, as when a chapter already kept is judged
    // again.
    if (same != nullptr && Trimmed(*same) != Trimmed(chapterTitle)) {
        return Verdict(Suspicion::SameText, u"正文与“" + *same + u"”完全相同");
    }
    if (length < ShortChapterLength) {
        return Verdict(Suspicion::Short, u"正文只有 " + Number(length) + u" 个字");
    }
    // In a book of long chapters, a tenth of the usual length is a fragment rather than a chapter.
    const std::size_t median = kept.MedianLength();
    // With a median of 3000, fewer than 300 characters is short. Up to a median of 1000 a tenth is
    // at most 100, which the fixed limit above already covers.
    if (median > 1000 && length < median / 10) {
        return Verdict(Suspicion::Short,
                       u"正文只有 " + Number(length) + u" 个字，本书章节一般有 " + Number(median) + u" 个字左右");
    }
    return {};
}

std::u16string SuspectLine(std::u16string_view reason) {
    std::u16string line = u"【本章内容可能不完整：";
    return line.append(reason).append(u"】");
}

} // namespace Module1
