#pragma once

#include "parsing/chapter_index.h"
#include "parsing/text_pattern.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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
    std::vector<std::u16string> removeLinesContaining;
};

// How politely a whole-book download treats a layout's hosts; what is not given is the reader's default.
struct DownloadLimits {
    std::optional<int32_t> connections;               // transfers at once to one host
    std::optional<std::pair<int32_t, int32_t>> gapMs; // the least and most gap between two requests' starts
};

// How the pages of one site are read. A layout applies to a page whose address has one of its hosts,
// or that holds one of its signatures.
struct PageLayout {
    std::u16string name; // the built-in's name, or the file a reader's layout came from
    bool builtIn = false;
    std::vector<std::u16string> hosts;
    std::vector<std::u16string> indexSignatures;
    std::vector<std::u16string> chapterSignatures;
    std::optional<IndexRules> index;
    std::optional<ChapterRules> chapter;
    std::optional<AddressMarkers> indexNextPage;
    std::optional<AddressMarkers> chapterNextPage;
    int32_t indexPageCap = 1000;
    int32_t chapterPageCap = 50;
    std::string charset; // a charset label that overrides detection for the layout's hosts; empty: detect
    DownloadLimits download;
};

// The table-layout index with the book_con chapter page, and the list-layout index with the
// chapterContent chapter page: the reader's two sites, as data.
const PageLayout& TableLayout();
const PageLayout& ListLayout();
// Both, in the order they are tried.
std::span<const PageLayout> BuiltInLayouts();

// The host of an absolute address, lower-cased and without user or port; empty when it has none.
std::u16string HostOf(std::u16string_view address);
// A host matches itself and any of its subdomains, letter case aside.
bool LayoutCoversHost(const PageLayout& layout, std::u16string_view address);
// Run between the stretches of a long search, so that the window can handle its events; may be empty.
using SearchBreak = std::function<void()>;

// Whether the signature occurs anywhere in the page, sought a few million units at a time with a break
// between: a page of many megabytes that lacks it would otherwise hold the window for the whole search.
bool HoldsSignature(std::u16string_view page, std::u16string_view signature, const SearchBreak& pause = {});

// Whether a layout reads this page as an index, or as a chapter: it has the rules, and the page's
// host or one of its signatures says so.
bool AppliesToIndex(const PageLayout& layout, std::u16string_view page, std::u16string_view address,
                    const SearchBreak& pause = {});
bool AppliesToChapter(const PageLayout& layout, std::u16string_view page, std::u16string_view address);
// The reader's own layout for an address, known before its page is fetched (by host only), or nullptr.
const PageLayout* LayoutForAddress(std::span<const PageLayout> layouts, std::u16string_view address);

} // namespace Module1
