/*
 * Builds the built-in layouts and decides whether a layout applies to a page, by the host in its
 * address or by a signature in its text. Both AppliesTo functions ask about the host first, which
 * needs no scan of the page, and seek signatures only when that fails. The built-ins live in one
 * static array whose order TableLayout and ListLayout rely on.
 */
#include "parsing/page_layout.h"

#include "parsing/text_primitives.h"

#include <algorithm>

namespace Module1 {

namespace {

constexpr std::u16string_view LineBreak = u"\r\n";

Replacement Literal(std::u16string_view from, std::u16string_view to) {
    return {std::u16string(from), std::u16string(to), nullptr};
}

// Copies the marker views into strings that the layout owns. The values are matched to the fields
// of IndexRules by position and are all of one type, so a swapped pair would still compile.
IndexRules Owned(const MarkerSet& m) {
    return {std::u16string(m.listStart),   std::u16string(m.entryOpen),    std::u16string(m.entryClose),
            std::u16string(m.addressOpen), std::u16string(m.addressClose), std::u16string(m.titleOpen),
            std::u16string(m.titleClose)};
}

PageLayout MakeTableLayout() {
    PageLayout layout;
    layout.name = u"表格目录";
    layout.builtIn = true;
    layout.indexSignatures = {std::u16string(TableLayoutSignature)};
    layout.chapterSignatures = {u"<div class=\"wrap book_reader\">"};
    layout.index = Owned(TableLayoutMarkers);
    ChapterRules chapter;
    chapter.start = u"<div class=\"book_con\">";
    chapter.end = u"<div class=\"addition\">";
    chapter.endFromPageStart = true;
    chapter.titleLines = TitleLines::ReplacedToo;
    chapter.watermark = WatermarkRule{u"<span class=\"watermark\">", u"</span></p><p>"};
    chapter.replacements = {Literal(u"</span>", LineBreak), Literal(u"</p>", LineBreak), Literal(u"<p>", LineBreak)};
    layout.chapter = std::move(chapter);
    return layout;
}

PageLayout MakeListLayout() {
    PageLayout layout;
    layout.name = u"列表目录";
    layout.builtIn = true;
    layout.indexSignatures = {std::u16string(ListLayoutSignature)};
    layout.chapterSignatures = {u"itemprop=\"acticleBody\""};
    layout.index = Owned(ListLayoutMarkers);
    ChapterRules chapter;
    // The opening holds the attributes in this order and the first paragraph's <p>, so the body starts
    // with that paragraph's text.
    chapter.start = u"<div id=\"chapterContent\" class=\"content\" itemprop=\"acticleBody\"><p>";
    // The last paragraph's closing tag belongs to the end marker, as the first one's opening tag
    // belongs to the start.
    chapter.end = u"</p></div>";
    chapter.endFromPageStart = true;
    chapter.titleLines = TitleLines::AsGiven;
    // The two tags between paragraphs are one rule, so they give one line break; the table layout
    // has a rule for each tag.
    chapter.replacements = {Literal(u"</p><p>", LineBreak)};
    layout.chapter = std::move(chapter);
    return layout;
}

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool SameLetters(std::u16string_view a, std::u16string_view b) {
    // The sizes are compared first because std::equal takes no end for b and would read past a
    // shorter one.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return Lower(x) == Lower(y); });
}

// An empty list gives false, so a layout without signatures can apply only by its host.
bool HoldsAny(std::u16string_view page, const std::vector<std::u16string>& signatures, const SearchBreak& pause) {
    return std::any_of(signatures.begin(), signatures.end(), [page, &pause](const std::u16string& signature) {
        return HoldsSignature(page, signature, pause);
    });
}

} // namespace

// The index must match the order of the array in BuiltInLayouts.
const PageLayout& TableLayout() { return BuiltInLayouts()[0]; }
const PageLayout& ListLayout() { return BuiltInLayouts()[1]; }

std::span<const PageLayout> BuiltInLayouts() {
    // Built on the first call and kept until the program ends, so the span and pointers into it
    // stay valid.
    static const PageLayout layouts[] = {MakeTableLayout(), MakeListLayout()};
    return layouts;
}

bool HoldsSignature(std::u16string_view page, std::u16string_view signature, const SearchBreak& pause) {
    if (!pause) {
        return Find(1, page, signature) > 0;
    }
    constexpr std::size_t Stretch = std::size_t{1} << 22;
    // The pause runs between stretches, not before the first: a page of 10,000,000 units is
    // searched from 0, 4,194,304 and 8,388,608, with two pauses. A signature found early ends the
    // search without the rest.
    for (std::size_t from = 0; from < page.size(); from += Stretch) {
        if (from > 0) {
            pause();
        }
        // Each stretch reaches into the next by the signature's length, less one unit, so that one
        // straddling the edge is still found.
        if (Find(1, page.substr(from, Stretch + signature.size() - 1), signature) > 0) {
            return true;
        }
    }
    return false;
}

std::u16string HostOf(std::u16string_view address) {
    const std::size_t scheme = address.find(u"://");
    if (scheme == std::u16string_view::npos) {
        return {};
    }
    std::u16string_view rest = address.substr(scheme + 3);
    // The path, query and fragment go first, so that an "@" or ":" in them is not taken for part
    // of the host.
    rest = rest.substr(0, rest.find_first_of(u"/?#"));
    if (const std::size_t at = rest.rfind(u'@'); at != std::u16string_view::npos) {
        rest = rest.substr(at + 1);
    }
    if (!rest.empty() && rest.front() == u'[') { // an IPv6 literal keeps its colons
        // With no closing bracket, npos + 1 wraps to 0 and the host comes out empty.
        rest = rest.substr(0, rest.find(u']') + 1);
    } else {
        rest = rest.substr(0, rest.find(u':'));
    }
    std::u16string host(rest);
    std::transform(host.begin(), host.end(), host.begin(), Lower);
    return host;
}

bool LayoutCoversHost(const PageLayout& layout, std::u16string_view address) {
    if (layout.hosts.empty()) {
        return false;
    }
    const std::u16string host = HostOf(address);
    if (host.empty()) {
        return false;
    }
    const std::u16string_view seen = host;
    return std::any_of(layout.hosts.begin(), layout.hosts.end(), [seen](const std::u16string& wanted) {
        if (SameLetters(seen, wanted)) {
            // The size test keeps the index from wrapping below 0, and the dot keeps out names
            // that merely end alike: "site" covers "a.site" but not "mysite".
            return true;
        }
        // A subdomain: the host ends in "." + the wanted host.
        return seen.size() > wanted.size() && seen[seen.size() - wanted.size() - 1] == u'.' &&
               SameLetters(seen.substr(seen.size() - wanted.size()), wanted);
    });
}

bool AppliesToIndex(const PageLayout& layout, std::u16string_view page, std::u16string_view address,
                    const SearchBreak& pause) {
    // A layout without index rules never applies, whatever its hosts or signatures say.
    return layout.index && (LayoutCoversHost(layout, address) || HoldsAny(page, layout.indexSignatures, pause));
}

bool AppliesToChapter(const PageLayout& layout, std::u16string_view page, std::u16string_view address) {
    // The empty pause makes the signature search run through the page in one go.
    return layout.chapter && (LayoutCoversHost(layout, address) || HoldsAny(page, layout.chapterSignatures, {}));
}

// Needs only the address, so it can be asked before there is a page. Built-ins are passed over,
// and the first other layout that covers the host wins, so the order of the span matters.
const PageLayout* LayoutForAddress(std::span<const PageLayout> layouts, std::u16string_view address) {
    for (const PageLayout& layout : layouts) {
        if (!layout.builtIn && LayoutCoversHost(layout, address)) {
            return &layout;
        }
    }
    return nullptr;
}

} // namespace Module1
