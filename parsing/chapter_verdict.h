#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Module1 {

// What sites write on a page that stands where a chapter should: "访问太频繁", "章节内容正在手打中",
// "Just a moment". Kept as data, one phrase a line, so that a reader can add what a site of theirs says.
class BlockPhrases {
public:
    // One phrase a line, trimmed; empty lines and lines that begin with "#" are left out.
    void AddLines(std::u16string_view lines);
    // The first phrase the text holds, ASCII letter case aside; nullptr when it holds none.
    const std::u16string* FoundIn(std::u16string_view text) const;
    bool Empty() const noexcept { return phrases_.empty(); }

private:
    std::vector<std::u16string> phrases_; // as written
    std::vector<std::u16string> folded_;  // ASCII letters in lower case, what is sought
};

// The text of a chapter as it is counted and compared: characters other than blanks and line breaks,
// a surrogate pair counting once.
std::size_t ChapterLength(std::u16string_view paragraphs);
// FNV-1a over the paragraphs' code units: the same on every run, so that it can be kept.
std::uint64_t ChapterTextHash(std::u16string_view paragraphs);

// The chapters of one book that were kept as good so far: their lengths and the hashes of their texts.
class KeptChapters {
public:
    // paragraphs as ChapterParagraphs gives them.
    void Keep(std::u16string_view paragraphs, std::u16string_view title);
    // The median length of the chapters kept, 0 while there is none.
    std::size_t MedianLength() const;
    // The title of a kept chapter with this text, or nullptr.
    const std::u16string* TitleWithText(std::uint64_t hash) const;

private:
    std::vector<std::size_t> lengths_; // sorted
    std::unordered_map<std::uint64_t, std::u16string> titles_;
};

enum class Suspicion { None, Empty, Short, BlockPage, SameText };

struct ChapterVerdict {
    Suspicion kind = Suspicion::None;
    std::u16string reason; // why, for a reader; empty when the chapter looks real
    bool Suspect() const noexcept { return kind != Suspicion::None; }
};

// Below this a text is short whatever the book's other chapters hold.
inline constexpr std::size_t ShortChapterLength = 100;
// A block phrase counts only in a text shorter than this, or in the page's <title>: a real chapter may
// quote "请稍后再试", but a page that is nothing but a refusal is short.
inline constexpr std::size_t BlockPageLength = 500;

// Whether a chapter's text is what it claims to be. paragraphs as ChapterParagraphs gives them (a first
// paragraph that is the chapter's title is not counted); pageTitle is the <title> of the page it came
// from, which may be empty. Checked in this order: empty, a block page, another kept chapter's text,
// short. Never a reason to drop the chapter: a short chapter can be real.
ChapterVerdict JudgeChapter(std::u16string_view paragraphs, std::u16string_view chapterTitle,
                            std::u16string_view pageTitle, const BlockPhrases& phrases, const KeptChapters& kept);

// The line a book holds above a suspect chapter's text.
std::u16string SuspectLine(std::u16string_view reason);

} // namespace Module1
