#include "chapter_index.h"
#include "chapter_text.h"
#include "markup_cleanup.h"
#include "sinks.h"
#include "test_text.h"
#include "text_between.h"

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
            events.push_back(u"A:" + address);
            events.push_back(u"T:" + title);
        }
        events.push_back(u"C");
        if (!complete && close != None) {
            p = close > open ? close : open + 1;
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
