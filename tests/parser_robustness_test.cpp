#include "chapter_index.h"
#include "chapter_text.h"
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
    const std::vector<std::u16string> pieces = {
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
        u"<div class=\"wrap book_reader\">",
        u"<div class=\"book_con\">",
        u"<div class=\"addition\">",
        u"<span class=\"watermark\">",
        u"</span></p><p>",
        u"</span>",
        u"<p>",
        u"</p>",
        u"itemprop=\"acticleBody\"",
        u"<div id=\"chapterContent\" class=\"content\" itemprop=\"acticleBody\"><p>",
        u"</p></div>",
        u" ",
        u"x",
        u"章",
        std::u16string(1, char16_t{0xD83D}),
        std::u16string(1, char16_t{0xDE00}),
        u"\r\n"};
    std::mt19937 random(20261218);
    for (int round = 0; round < 3000; ++round) {
        std::u16string page;
        const int count = static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i) {
            page += pieces[random() % pieces.size()];
        }
        ParseEverything(page);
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
