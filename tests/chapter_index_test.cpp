/*
 * Checks how chapter lists are read from index pages in two layouts, table cells and list items.
 * ExtractChapterIndex walks a page with one layout's markers and reports to a sink, which records
 * the events in order, the addresses, the titles and a count. The small pages built here mostly
 * break a single entry, to pin down that addresses and titles stay paired and that an entry can be
 * counted without being reported.
 */
#include "parsing/chapter_index.h"
#include "parsing/text_primitives.h"
#include "tests/support/sinks.h"
#include "tests/support/test_text.h"

#include <gtest/gtest.h>

using namespace Module1;

namespace {

using Texts = std::vector<std::u16string>;

TEST(ChapterIndex, TableLayoutFixtureReportsEachCellTrimmedAndWithoutTooltip) {
    const std::u16string page = U16(ReadFixture("index_table.html"));
    RecordingSink sink;
    ExtractChapterIndex(page, TableLayoutMarkers, sink);
    // Comparing events rather than separate lists fixes the order of the calls too: address,
    // title, then the count, cell by cell.
    EXPECT_EQ(sink.events, (Texts{u"A:http://book.example/chapter/1.html", U16("T:第一章 风起"), u"C",
                                  u"A:http://book.example/chapter/2.html", U16("T:第二章 云涌"), u"C"}));
}

TEST(ChapterIndex, ListLayoutFixtureKeepsFurtherAttributesOutAndDecodesTheTitle) {
    const std::u16string page = U16(ReadFixture("index_list.html"));
    RecordingSink sink;
    ExtractChapterIndex(page, ListLayoutMarkers, sink);
    // The addresses stay relative, as the extractor is given no page address to resolve them
    // against.
    EXPECT_EQ(sink.addresses, (Texts{u"/chapter/1.html", u"/chapter/2.html"}));
    EXPECT_EQ(sink.titles, (Texts{U16("第一章 初入江湖"), U16("第二章 & 夜雨")}));
    EXPECT_EQ(sink.count, 2);
}

TEST(ChapterIndex, PageWithBothSignaturesAppendsListResultsAfterTableResults) {
    const std::u16string page = U16(ReadFixture("index_both.html"));
    // Both signatures must be in the fixture, or the rest would prove nothing about a page with
    // two layouts. A position above 0 means found.
    ASSERT_GT(Find(1, page, TableLayoutSignature), 0);
    ASSERT_GT(Find(1, page, ListLayoutSignature), 0);
    RecordingSink sink;
    // Both passes write to the same sink, which is not cleared in between, so the order of these
    // two calls is the order of the result: one table entry, then two list entries, 3 in all.
    ExtractChapterIndex(page, TableLayoutMarkers, sink);
    ExtractChapterIndex(page, ListLayoutMarkers, sink);
    EXPECT_EQ(sink.addresses, (Texts{u"t1.html", u"l1.html", u"l2.html"}));
    EXPECT_EQ(sink.titles, (Texts{U16("表格一"), U16("列表一"), U16("列表二")}));
    EXPECT_EQ(sink.count, 3);
}

// The leading space belongs to the entry: a cell that follows a newline or a tab is not
// recognised. The title attribute has to be there as well, since the address runs up to it, and
// whatever stands between the two ends up in the address.
std::u16string Cell(std::u16string_view address, std::u16string_view title) {
    return u" <td class=\"c\"><a href=\"" + std::u16string(address) + u"\" title=\"tip\">" + std::u16string(title) +
           u"</a></td>";
}

// The bare <li> directly before the link matters, as an item tag with an attribute is no entry.
std::u16string Item(std::u16string_view address, std::u16string_view title) {
    return u"<li><a href=\"" + std::u16string(address) + u"\">" + std::u16string(title) + u"</a></li>";
}

// Items count only after this opening; the same item without it gives a count of 0.
const std::u16string ListStart = u"<div class=\"book_chapter chapter_newwidth\"><ul>";

struct IndexCase {
    const char* name;
    bool table;
    std::u16string page;
    Texts addresses;
    Texts titles;
    // Entries seen, not entries reported: it exceeds the number of addresses when an entry has no
    // usable link.
    int count;
};

class BrokenEntries : public testing::TestWithParam<IndexCase> {};

TEST_P(BrokenEntries, ListsStayParallelAndNoChapterIsLost) {
    const IndexCase& c = GetParam();
    RecordingSink sink;
    ExtractChapterIndex(c.page, c.table ? TableLayoutMarkers : ListLayoutMarkers, sink);
    // Addresses and titles are checked as two whole lists, so an entry that gave only one of them
    // would show as a shift in the other.
    EXPECT_EQ(sink.addresses, c.addresses);
    EXPECT_EQ(sink.titles, c.titles);
    EXPECT_EQ(sink.count, c.count);
}

// In the first row the empty second cell is counted but must not reach forward for x3, so 4 cells
// give 3 addresses. The end of the list does not stop the walk: the /about item after </ul></div>
// is reported as a second chapter.
INSTANTIATE_TEST_SUITE_P(
    Pages, BrokenEntries,
    testing::Values(
        IndexCase{"emptyCellDoesNotSwallowNextChapter",
                  true,
                  u"<table>" + Cell(u"x1", u"t1") + u" <td class=\"c\"></td>" + Cell(u"x3", u"t3") + Cell(u"x4", u"t4"),
                  {u"x1", u"x3", u"x4"},
                  {u"t1", u"t3", u"t4"},
                  4},
        IndexCase{"linkWithoutTitleAttributeAddsNothingAndKeepsNextCell",
                  true,
                  u"<table> <td class=\"c\"><a href=\"x1\">t1</a></td>" + Cell(u"x2", u"t2") + Cell(u"x3", u"t3"),
                  {u"x2", u"x3"},
                  {u"t2", u"t3"},
                  3},
        IndexCase{"itemWithoutLinkCloseKeepsListsParallel",
                  false,
                  ListStart + u"<li><a href=\"x1\">t1</li>" + Item(u"x2", u"t2") + Item(u"x3", u"t3"),
                  {u"x2", u"x3"},
                  {u"t2", u"t3"},
                  3},
        IndexCase{"furtherAttributeBeforeTitleStaysInAddress",
                  true,
                  u"<table> <td class=\"c\"><a href=\"x1\" class=\"k\" title=\"tip\">t1</a></td>",
                  {u"x1\" class=\"k"},
                  {u"t1"},
                  1},
        IndexCase{"listStartWithoutEntriesCountsNothing", false, ListStart + u"</ul></div>", {}, {}, 0},
        IndexCase{"entriesWithoutListStartCountNothing", false, Item(u"x1", u"t1"), {}, {}, 0},
        IndexCase{"listItemWithAttributeIsNoEntry",
                  false,
                  ListStart + u"<li class=\"v\"><a href=\"x0\">t0</a></li>" + Item(u"x1", u"t1"),
                  {u"x1"},
                  {u"t1"},
                  1},
        IndexCase{"cellNotPrecededBySpaceIsNoEntry",
                  true,
                  u"<table>\n<td class=\"c\"><a href=\"x0\" title=\"\">t0</a></td>\t<td class=\"c\"></td>" +
                      Cell(u"x1", u"t1"),
                  {u"x1"},
                  {u"t1"},
                  1},
        IndexCase{"laterItemWithForeignLinkCountsAsChapter",
                  false,
                  ListStart + Item(u"x1", u"t1") + u"</ul></div><ul>" + Item(u"/about", u"about"),
                  {u"x1", u"/about"},
                  {u"t1", u"about"},
                  2},
        IndexCase{"trailingItemWithoutLinkIsCountedOnly",
                  false,
                  ListStart + Item(u"x1", u"t1") + u"<li>end</li>",
                  {u"x1"},
                  {u"t1"},
                  2},
        IndexCase{"entryWithoutCloseAddsNothing", false, ListStart + u"<li><a href=\"x1\">t1</a>", {}, {}, 1}),
    [](const testing::TestParamInfo<IndexCase>& info) { return info.param.name; });

} // namespace
