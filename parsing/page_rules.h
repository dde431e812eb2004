#pragma once

#include "parsing/chapter_index.h"
#include "parsing/text_pattern.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Module1 {

// The two texts around an address that a page holds, such as the link to a next page.
struct AddressMarkers {
    std::u16string open;
    std::u16string close;
};

// The seven markers of a chapter index, owned, in the order of MarkerSet.
struct IndexRules {
    std::u16string listStart;
    std::u16string entryOpen;
    std::u16string entryClose;
    std::u16string addressOpen;
    std::u16string addressClose;
    std::u16string titleOpen;
    std::u16string titleClose;

    MarkerSet Markers() const noexcept {
        return {listStart, entryOpen, entryClose, addressOpen, addressClose, titleOpen, titleClose};
    }
};

// One step of a chapter's cleanup: every occurrence of a literal, or every match of a pattern,
// becomes `to`. A pattern's `to` may name its groups as $1, $2, ...
struct Replacement {
    std::u16string from;
    std::u16string to;
    std::shared_ptr<const TextPattern> pattern; // set when `from` is a regular expression
};

// A site's watermark: the stretch from the first `open` at or behind the body's start through the end
// of the first `close` behind it; wherever that exact stretch recurs it becomes one line break.
struct WatermarkRule {
    std::u16string open;
    std::u16string close;
};

// Whether the replacements run over the "\r\n" + title + "\r\n" head as well as over the body.
enum class TitleLines { ReplacedToo, AsGiven };

struct ChapterRules {
    std::u16string start; // the body begins behind the first occurrence
    std::u16string end;   // and ends before the first occurrence behind it
    // The built-ins end the body at the first end marker of the whole page, even one before the start
    // (which leaves the body empty); the reader's own layouts do not, as an end marker such as "</div>"
    // nearly always stands somewhere before the body too.
    bool endFromPageStart = false;
    TitleLines titleLines = TitleLines::AsGiven;
    std::optional<WatermarkRule> watermark;
    std::vector<Replacement> replacements; // in order, after the markers
    // After the replacements, <br>, </p> and </div> become line breaks where the other tags go. The
    // built-ins read their pages as they always have: their replacements end every paragraph, and the
    // </div> that closes a book_con body would otherwise add a line to every chapter.
    bool markupBreaksLines = true;
    std::vector<std::u16string> removeLinesContaining;
};

} // namespace Module1
