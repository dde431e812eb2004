/*
 * Follows multi-page indexes and chapters from a first page already in hand, and checks which
 * later pages are fetched and what comes of them. A layout parsed from JSON supplies the markers,
 * while a site held in memory serves the pages and records the addresses. An index trail that
 * meets a repeated page, its cap or a link off the web just ends and keeps its entries. A chapter
 * that cannot be completed throws a Failure instead, so no partial text is returned.
 */
#include "parsing/failure.h"
#include "retrieval/failure_numbers.h"
#include "retrieval/multi_page.h"
#include "sites/layout_file.h"
#include "tests/support/sinks.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace MIYXMLHTTP;

namespace {

using Texts = std::vector<std::u16string>;

// A site held in memory: the test sees every address asked for, in order.
struct Site {
    std::map<std::u16string, std::u16string> pages;
    Texts asked;

    // The returned function holds a pointer to this Site, so the Site must outlive it and stay
    // where it is.
    PageFetch Fetch() {
        return [this](const std::u16string& address) -> std::optional<FetchedPage> {
            // Recorded before the lookup, so an address that fails to load still shows in the
            // list.
            asked.push_back(address);
            const auto page = pages.find(address);
            if (page == pages.end()) {
                // An address the case did not list fails like a lost connection, so a wrongly
                // resolved link cannot pass unnoticed.
                throw Failure(FailureNumber::HttpClientBase + 7, "连接不上");
            }
            // The page comes back under the address asked for, and its relative links are resolved
            // against that.
            return FetchedPage{page->second, address};
        };
    }
};

// The caps argument is a piece of raw JSON spliced in before the closing brace, so it must bring
// its own leading comma, as in `, "caps": {"indexPages": 2}`. Left empty, the file has no caps
// key.
Sites::PageLayout Layout(const std::string& caps = {}) {
    const std::string file = R"({"signatures": ["<div id=\"list\">", "<div id=\"content\">"],
      "index": {"listStart": "<div id=\"list\">", "entryOpen": "<dd>", "entryClose": "</dd>",
                "addressOpen": "href=\"", "addressClose": "\"", "titleOpen": ">", "titleClose": "</a>"},
      "indexNextPage": {"open": "id=\"next\" href=\"", "close": "\""},
      "chapter": {"start": "<div id=\"content\">", "end": "</div>"},
      "chapterNextPage": {"open": "id=\"next\" href=\"", "close": "\""})" +
                             caps + "}";
    Sites::LayoutFileResult read = Sites::ReadLayoutFile(u"t.json", file);
    EXPECT_TRUE(read.faults.empty());
    return *read.layout;
}

// Builds an index page of one entry. An empty next leaves the link out, which is how a trail
// reaches its natural end.
std::u16string IndexPage(std::u16string_view entry, std::u16string_view next) {
    std::u16string page = u"<div id=\"list\"><dl><dd><a href=\"" + std::u16string(entry) + u"\">章</a></dd></dl></div>";
    if (!next.empty()) {
        page += u"<a id=\"next\" href=\"" + std::u16string(next) + u"\">下一页</a>";
    }
    return page;
}

struct TrailCase {
    // Becomes part of the GoogleTest name, so it must be unique and hold just letters, digits and
    // underscores.
    const char* name;
    std::string caps;
    std::map<std::u16string, std::u16string> pages; // http://s/1 is the first
    Texts asked;                                    // every later page fetched, in order
    Texts addresses;                                // what the list holds at the end
};

class IndexTrail : public testing::TestWithParam<TrailCase> {};

TEST_P(IndexTrail, FollowsNextPagesOnceEachWithinTheCapAndOnTheWeb) {
    const TrailCase& c = GetParam();
    Site site{c.pages, {}};
    RecordingSink sink;
    const Sites::PageLayout layout = Layout(c.caps);
    const FetchedPage first{c.pages.at(u"http://s/1"), u"http://s/1"};
    // The caller reads the first page itself, and the trail adds the later ones to the same sink.
    // That is why the first entry stays "a.html" as written, while later ones come out as full
    // addresses.
    Module1::ExtractChapterIndex(first.text, layout.index->Markers(), sink);
    // True is expected for each way of ending in the table, the cap and refused links included.
    EXPECT_TRUE(ReadFurtherIndexPages(first, layout, site.Fetch(), sink));
    EXPECT_EQ(site.asked, c.asked);
    EXPECT_EQ(sink.addresses, c.addresses);
    // An entry can be counted without giving an address, so equal numbers show that none was
    // broken.
    EXPECT_EQ(sink.count, static_cast<int>(c.addresses.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, IndexTrail,
    testing::Values(
        TrailCase{"laterPageAddressesAreResolvedAgainstTheirOwnPage",
                  {},
                  {{u"http://s/1", IndexPage(u"a.html", u"/b/2")}, {u"http://s/b/2", IndexPage(u"c.html", u"")}},
                  {u"http://s/b/2"},
                  {u"a.html", u"http://s/b/c.html"}},
        TrailCase{"aPageLinkingBackIsNotFetchedTwice",
                  {},
                  {{u"http://s/1", IndexPage(u"a", u"2")}, {u"http://s/2", IndexPage(u"b", u"1#top")}},
                  {u"http://s/2"},
                  {u"a", u"http://s/b"}},
        TrailCase{"theCapEndsTheIndexQuietly",
                  R"(, "caps": {"indexPages": 2})",
                  {{u"http://s/1", IndexPage(u"a", u"2")},
                   {u"http://s/2", IndexPage(u"b", u"3")},
                   {u"http://s/3", IndexPage(u"c", u"")}},
                  {u"http://s/2"},
                  {u"a", u"http://s/b"}},
        TrailCase{"aNextPageOutsideTheWebIsNotFollowed",
                  {},
                  {{u"http://s/1", IndexPage(u"a", u"javascript:void(0)")}},
                  {},
                  {u"a"}},
        TrailCase{
            "fileAddressesAreNotFollowed", {}, {{u"http://s/1", IndexPage(u"a", u"file:///etc/passwd")}}, {}, {u"a"}}),
    [](const testing::TestParamInfo<TrailCase>& info) { return info.param.name; });

std::u16string ChapterPage(std::u16string_view body, std::u16string_view next) {
    std::u16string page = u"<div id=\"content\">" + std::u16string(body) + u"</div>";
    if (!next.empty()) {
        page += u"<a id=\"next\" href=\"" + std::u16string(next) + u"\">下一页</a>";
    }
    return page;
}

TEST(ChapterTrail, EveryPageIsReadInOrder) {
    // The first page is handed over directly and is missing here, so asking for it again would
    // fail the test.
    Site site{{{u"http://s/1_2", ChapterPage(u"乙", u"1_3")}, {u"http://s/1_3", ChapterPage(u"丙", u"")}}, {}};
    const std::vector<Sites::PageLayout> layouts{Layout()};
    const auto text = ReadWholeChapter({ChapterPage(u"甲", u"1_2"), u"http://s/1"}, u"T", layouts, site.Fetch());
    EXPECT_EQ(site.asked, (Texts{u"http://s/1_2", u"http://s/1_3"}));
    // The title stands once at the top, and each page's text follows after its own line break.
    EXPECT_EQ(text, u"\r\nT\r\n甲\r\n乙\r\n丙");
}

struct ChapterFailureCase {
    const char* name;
    std::string caps;
    std::map<std::u16string, std::u16string> pages;
    int32_t number;
};

class ChapterTrailFailures : public testing::TestWithParam<ChapterFailureCase> {};

TEST_P(ChapterTrailFailures, FailTheWholeChapter) {
    Site site{GetParam().pages, {}};
    const std::vector<Sites::PageLayout> layouts{Layout(GetParam().caps)};
    try {
        // The first page is sound and links to 1_2, so whatever fails comes from the later pages.
        ReadWholeChapter({ChapterPage(u"甲", u"1_2"), u"http://s/1"}, u"T", layouts, site.Fetch());
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), GetParam().number) << failure.description();
        // Whatever the cause, the message must tell the reader that the whole chapter is not
        // shown.
        EXPECT_NE(failure.description().find("整章没有显示"), std::string::npos) << failure.description();
    }
}

// With no pages listed, the fetch of 1_2 throws its own number, which must come out as
// ChapterPageFailed. With a cap of 2, pages 1 and 1_2 use it up, and the link to 1_3 then fails
// the chapter, where an index would have ended quietly.
INSTANTIATE_TEST_SUITE_P(
    Pages, ChapterTrailFailures,
    testing::Values(ChapterFailureCase{"aPageThatCannotBeFetched", {}, {}, FailureNumber::ChapterPageFailed},
                    ChapterFailureCase{"aPageWithoutTheBody",
                                       {},
                                       {{u"http://s/1_2", u"<html>出错了</html>"}},
                                       FailureNumber::ChapterPageWithoutText},
                    ChapterFailureCase{
                        "morePagesThanTheCap",
                        R"(, "caps": {"chapterPages": 2})",
                        {{u"http://s/1_2", ChapterPage(u"乙", u"1_3")}, {u"http://s/1_3", ChapterPage(u"丙", u"")}},
                        FailureNumber::ChapterPagesOverCap}),
    [](const testing::TestParamInfo<ChapterFailureCase>& info) { return info.param.name; });

} // namespace
