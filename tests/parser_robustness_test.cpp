#include "parsing/chapter_index.h"
#include "parsing/chapter_text.h"
#include "parsing/markup_cleanup.h"
#include "parsing/text_between.h"
#include "tests/support/sinks.h"
#include "tests/support/test_text.h"

#include <gtest/gtest.h>

#include <random>

using namespace Module1;

namespace {

// Every parser on one text: any text gives a result or nothing, never a failure, and the lists
// always stay parallel.
void ParseEverything(std::u16string_view page) {
    for (const MarkerSet* markers : {&TableLayoutMarkers, &ListLayoutMarkers}) {
        RecordingSink sink;
        ASSERT_NO_THROW(ExtractChapterIndex(page, *markers, sink));
        ASSERT_EQ(sink.addresses.size(), sink.titles.size());
        ASSERT_LE(sink.addresses.size(), static_cast<std::size_t>(sink.count));
    }
    ASSERT_NO_THROW(ExtractChapterText(page, u"t"));
    ASSERT_NO_THROW(TextBetween(page, u"<p>", u"</p>"));
}

// The markers of both index layouts, whole entries of each, and text between them.
const std::vector<std::u16string>& IndexPieces() {
    static const std::vector<std::u16string> pieces = {
        u"<table",
        u" <td class=",
        u"</td>",
        u"href=\"",
        u"\" title",
        u"\">",
        u"</a>",
        u"<li>",
        u"</li>",
        u">",
        u"\"",
        u"<div class=\"book_chapter chapter_newwidth\">",
        u" ",
        u"x",
        u"章",
        u" <td class=\"c\"><a href=\"c1.html\" title=\"t\">第1章 风起</a></td>",
        u"<li><a href=\"l1.html\">第1章</a></li>"};
    return pieces;
}

// Up to most pieces picked at random and joined.
std::u16string RandomPage(std::mt19937& random, const std::vector<std::u16string>& pieces, int most) {
    std::u16string page;
    const int count = static_cast<int>(random() % static_cast<unsigned>(most));
    for (int i = 0; i < count; ++i) {
        page += pieces[random() % pieces.size()];
    }
    return page;
}

TEST(ParserRobustness, EveryTruncationOfEveryFixtureParses) {
    for (const char* name :
         {"index_table.html", "index_list.html", "index_both.html", "chapter_book_con.html", "chapter_content.html"}) {
        const std::u16string page = U16(ReadFixture(name));
        ASSERT_FALSE(page.empty()) << name;
        for (std::size_t length = 0; length <= page.size(); ++length) {
            ParseEverything(std::u16string_view(page).substr(0, length));
            ParseEverything(std::u16string_view(page).substr(length));
        }
    }
}

TEST(ParserRobustness, RandomPagesOfMarkerFragmentsParse) {
    std::vector<std::u16string> pieces = IndexPieces();
    pieces.insert(pieces.end(),
                  {u"<div class=\"wrap book_reader\">", u"<div class=\"book_con\">", u"<div class=\"addition\">",
                   u"<span class=\"watermark\">", u"</span></p><p>", u"</span>", u"<p>", u"</p>",
                   u"itemprop=\"acticleBody\"",
                   u"<div id=\"chapterContent\" class=\"content\" itemprop=\"acticleBody\"><p>", u"</p></div>",
                   std::u16string(1, char16_t{0xD83D}), std::u16string(1, char16_t{0xDE00}), u"\r\n"});
    std::mt19937 random(20261218);
    for (int round = 0; round < 3000; ++round) {
        ParseEverything(RandomPage(random, pieces, 60));
    }
}

// The scan's rules written the plainest way, with the standard library's search, 0-based indices
// and the cleanup of each text in place: what the fast scan must report, event for event.
std::vector<std::u16string> PlainScan(std::u16string_view page, const MarkerSet& markers) {
    constexpr std::size_t None = std::u16string_view::npos;
    const auto find = [&](std::size_t from, std::u16string_view marker) {
        return from >= page.size() ? None : page.find(marker, from);
    };
    const auto trimmed = [](std::u16string_view run) {
        while (!run.empty() && run.front() == u' ') {
            run.remove_prefix(1);
        }
        while (!run.empty() && run.back() == u' ') {
            run.remove_suffix(1);
        }
        return std::u16string(run);
    };
    std::vector<std::u16string> events;
    std::size_t p = find(0, markers.listStart);
    while (p != None) {
        p = find(p, markers.entryOpen);
        if (p == None) {
            break;
        }
        const std::size_t open = p;
        const std::size_t close = find(p, markers.entryClose);
        bool complete = false;
        std::size_t a = 0, addressEnd = 0, t = 0;
        p = find(p, markers.addressOpen);
        if (p != None) {
            a = p + markers.addressOpen.size();
            p = find(a, markers.addressClose);
            if (p != None) {
                addressEnd = p;
                p = find(p, markers.titleOpen);
                if (p != None) {
                    t = p + markers.titleOpen.size();
                    p = find(p, markers.titleClose);
                    complete = p != None && close != None && addressEnd < close && p < close && p >= t;
                }
            }
        }
        if (complete) {
            std::u16string address = trimmed(page.substr(a, addressEnd - a));
            std::u16string title = trimmed(page.substr(t, p - t));
            DecodeReferences(address);
            RemoveMarkup(title);
            title = trimmed(title); // the spaces its tags stood between go too
            events.push_back(u"A:" + address);
            events.push_back(u"T:" + title);
        }
        events.push_back(u"C");
        if (!complete && close != None) {
            p = close > open ? close : open + 1;
        }
        if (p != None && p <= open) {
            p = open + 1;
        }
    }
    return events;
}

TEST(ParserRobustness, ScanAgreesWithThePlainRulesOnRandomPages) {
    const std::vector<std::u16string>& pieces = IndexPieces();
    std::mt19937 random(31);
    for (int round = 0; round < 4000; ++round) {
        const std::u16string page = RandomPage(random, pieces, 80);
        for (const MarkerSet* markers : {&TableLayoutMarkers, &ListLayoutMarkers}) {
            RecordingSink sink;
            ExtractChapterIndex(page, *markers, sink);
            ASSERT_EQ(sink.events, PlainScan(page, *markers)) << "round " << round;
        }
    }
}

// A sink that asks for no more after a number of entries, as one superseded by a newer open does.
struct StoppingSink : RecordingSink {
    explicit StoppingSink(int entries) : entries(entries) {}
    bool WantsMore() const override { return count < entries; }
    int entries;
};

struct MarkerCase {
    const char* name;
    MarkerSet markers;
};

void PrintTo(const MarkerCase& c, std::ostream* out) { *out << c.name; }

class ScanAgainstPlainRules : public testing::TestWithParam<MarkerCase> {};

// Marker sets the built-in layouts do not have, on random pages of their own markers, pieces of
// them and whole entries. Each page lies in a buffer of exactly its size, so that a search reading
// past the page's end shows under AddressSanitizer.
TEST_P(ScanAgainstPlainRules, EventForEventAndStoppingWhenAsked) {
    const MarkerSet& m = GetParam().markers;
    std::vector<std::u16string> pieces = {u" ", u"x", u"章", u"<", u">", u"\"", u"\r\n"};
    for (const std::u16string_view marker :
         {m.listStart, m.entryOpen, m.entryClose, m.addressOpen, m.addressClose, m.titleOpen, m.titleClose}) {
        pieces.emplace_back(marker);
        pieces.emplace_back(marker.substr(0, marker.size() / 2)); // near misses
        pieces.emplace_back(marker.substr(marker.size() / 2));
        if (marker.size() >= 3) { // first and last units right, one between them wrong
            std::u16string wrong(marker);
            wrong[marker.size() / 2] = u'#';
            pieces.push_back(wrong);
        }
    }
    const std::u16string entry = std::u16string(m.entryOpen) + u" " + std::u16string(m.addressOpen) + u"c1.html" +
                                 std::u16string(m.addressClose) + u" x" + std::u16string(m.titleOpen) + u" 第1章 " +
                                 std::u16string(m.titleClose) + std::u16string(m.entryClose);
    pieces.insert(pieces.end(), 6, entry); // mostly whole entries, as real pages are
    std::mt19937 random(47);
    for (int round = 0; round < 1500; ++round) {
        const std::u16string text = std::u16string(m.listStart) + RandomPage(random, pieces, 60);
        const std::vector<char16_t> exact(text.begin(), text.end());
        const std::u16string_view page(exact.data(), exact.size());
        const std::vector<std::u16string> plain = PlainScan(page, m);
        RecordingSink sink;
        ExtractChapterIndex(page, m, sink);
        ASSERT_EQ(sink.events, plain) << "round " << round;

        // Stopped after its second entry, the scan has reported exactly what came before.
        StoppingSink stopping(2);
        ExtractChapterIndex(page, m, stopping);
        std::vector<std::u16string> upToSecond;
        for (int entries = 0; entries < 2 && upToSecond.size() < plain.size();) {
            upToSecond.push_back(plain[upToSecond.size()]);
            entries += upToSecond.back() == u"C" ? 1 : 0;
        }
        ASSERT_EQ(stopping.events, upToSecond) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(
    MarkerSets, ScanAgainstPlainRules,
    testing::Values(
        // Longer than one 16-unit step: confirmed unit by unit, and their loads reach furthest.
        MarkerCase{"markersLongerThanAStep",
                   {u"<div class=\"chapter-list-container\">", u"<li class=\"chapter-entry-item\">",
                    u"</li><!-- chapter entry end -->", u"<a data-chapter-href=\"", u"\" data-chapter-end",
                    u"\" data-title-opening>", u"</a><!-- title end -->"}},
        // The entry closes with the title's own close: no entry is ever whole, each is left from its close.
        MarkerCase{"entryCloseSameAsTitleClose", {u"<ul", u"<li", u"</a>", u"href=", u"'", u">", u"</a>"}},
        // One-unit markers, which every position of a step may match.
        MarkerCase{"singleUnitMarkers", {u"[", u"{", u"}", u"(", u")", u":", u";"}},
        // Empty markers are found where the search starts.
        MarkerCase{"emptyListStartAddressOpenAndTitleOpen", {u"", u"<li>", u"</li>", u"", u"|", u"", u"</a>"}},
        MarkerCase{"emptyEntryCloseBreaksEveryEntry", {u"<ul>", u"<li>", u"", u"href=\"", u"\"", u">", u"</a>"}},
        // Every search stands on the entry's own open, which is also the title close: the scan must
        // still move on, with or without an entry close in the page.
        MarkerCase{"titleCloseOnTheEntryOpen", {u"<ul>", u"<li>", u"</li>", u"", u"", u"", u"<li>"}},
        // Markers beyond ASCII, and an entry open that holds the entry close.
        MarkerCase{"wideUnitsAndNestedMarkers", {u"目录", u"《章节》", u"》", u"址「", u"」", u"题『", u"』"}}),
    [](const testing::TestParamInfo<MarkerCase>& info) { return std::string(info.param.name); });

TEST(ParserRobustness, RandomCodeUnitsParse) {
    std::mt19937 random(7);
    for (int round = 0; round < 500; ++round) {
        std::u16string page(random() % 400, u'\0');
        for (char16_t& unit : page) {
            unit = static_cast<char16_t>(random() % 2 ? u"<>\"/ ptdliacs="[random() % 14] : random());
        }
        ParseEverything(page);
    }
}

} // namespace
