// A reader's own layout, markers and all taken from the input: whatever markers a file gives, the
// scan keeps its lists parallel, a chapter's text begins with its title lines, and a next-page
// address holds no markup.
#include "fuzz/checking_sink.h"
#include "fuzz/fuzz_input.h"
#include "sites/layout_chapter.h"
#include "sites/layout_index.h"

#include <cstdlib>
#include <vector>

namespace {

// The next piece up to a U+0000, or a one-unit marker when that piece is empty: a layout file
// refuses empty markers.
std::u16string Piece(std::u16string_view& rest) {
    const auto [piece, after] = SplitAtNul(rest);
    rest = after;
    return piece.empty() ? std::u16string(u"<") : std::u16string(piece.substr(0, 16));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string input = UnitsOf(data, size);
    std::u16string_view rest = input;
    Sites::PageLayout layout;
    layout.indexSignatures = {u"<"};
    layout.chapterSignatures = {u"<"};
    Module1::IndexRules index;
    for (std::u16string* marker : {&index.listStart, &index.entryOpen, &index.entryClose, &index.addressOpen,
                                   &index.addressClose, &index.titleOpen, &index.titleClose}) {
        *marker = Piece(rest);
    }
    layout.index = index;
    Module1::ChapterRules chapter;
    chapter.start = Piece(rest);
    chapter.end = Piece(rest);
    chapter.replacements.push_back({Piece(rest), Piece(rest), nullptr});
    chapter.removeLinesContaining = {Piece(rest)};
    layout.chapter = chapter;
    layout.indexNextPage = Module1::AddressMarkers{Piece(rest), Piece(rest)};
    layout.chapterNextPage = layout.indexNextPage;
    const std::u16string_view page = rest;
    const std::vector<Sites::PageLayout> layouts{layout};

    CheckingSink sink;
    Sites::ExtractChapterIndex(page, layouts, sink);
    if (sink.addresses != sink.titles || sink.addresses > sink.entries) {
        std::abort();
    }
    Sites::ChapterReading reading(page, u"T", layouts);
    if (reading.Layout() != nullptr && reading.Text().compare(0, 5, u"\r\nT\r\n") != 0) {
        std::abort();
    }
    reading.AddPage(page);
    const std::u16string next = Sites::IndexNextPage(page, layout);
    if (next.find_first_of(u"<>\"\r\n") != std::u16string::npos) {
        std::abort();
    }
    return 0;
}
