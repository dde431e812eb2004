/*
 * Checks how pages that lack a layout's markers are noticed and reported. One test feeds
 * LayoutMisses a series of misses and reads and compares the message it returns, which stays empty
 * until the third miss in a row. The other gives pages to the functions that look for missing
 * markers and compares what they name.
 */
#include "parsing/layout_misses.h"
#include "tests/support/test_text.h"

#include <gtest/gtest.h>

using namespace Module1;

namespace {

const MarkerSet Markers{u"<ul>", u"<li>", u"</li>", u"href=\"", u"\"", u">", u"</a>"};

TEST(LayoutMisses, TheThirdMissInARowOfAHostSaysTheSiteChangedAndAReadStartsAgain) {
    LayoutMisses misses;
    const LayoutMiss chapter{PagePart::Chapter, u"site.json", {u"<div id=\"content\">"}};
    EXPECT_EQ(misses.Missed(u"example.org", chapter), u"");
    EXPECT_EQ(misses.Missed(u"example.org", chapter), u"");
    EXPECT_EQ(misses.Missed(u"other.org", chapter), u"") << "each host counts its own";
    misses.Read(u"example.org", PagePart::Index);
    EXPECT_EQ(misses.Missed(u"example.org", chapter),
              U16("网站 example.org 的网页格式可能已经改变：最近 3 个网页都找不到章节正文的标记 "
                  "“<div id=\"content\">”（站点规则：site.json）"))
        << "an index read is no chapter read";
    // The message keeps coming after the third miss, with the count going up.
    EXPECT_NE(misses.Missed(u"example.org", chapter).find(u"最近 4 个"), std::u16string::npos);
    misses.Read(u"example.org", PagePart::Chapter);
    EXPECT_EQ(misses.Missed(u"example.org", chapter), u"");

    // The chapter miss just above does not count here: the index needs three misses of its own.
    const LayoutMiss index{PagePart::Index, u"内置", {u"<li>"}};
    misses.Missed(u"example.org", index);
    misses.Missed(u"example.org", index);
    EXPECT_EQ(
        misses.Missed(u"example.org", index),
        U16("网站 example.org 的网页格式可能已经改变：最近 3 个网页都找不到章节目录的标记 “<li>”（站点规则：内置）"));
}

TEST(LayoutMisses, NameTheFirstMarkerThePageLacks) {
    // The second page lacks both the opening and the closing list item tag, yet just the first is
    // named. The last page has them all and gives an empty list.
    const std::pair<const char*, std::vector<std::u16string>> indexCases[] = {
        {"<ol><li><a href=\"1.html\">一</a></li></ol>", {u"<ul>"}},
        {"<ul><p><a href=\"1.html\">一</a></p></ul>", {u"<li>"}},
        {"<ul><li><a data=\"1.html\">一</a></li></ul>", {u"href=\""}},
        {"<ul><li><a href=\"1.html\">一</span></li></ul>", {u"</a>"}},
        {"<ul><li><a href=\"1.html\">一</a></li></ul>", {}},
    };
    for (const auto& [page, missing] : indexCases) {
        EXPECT_EQ(MissingIndexMarkers(U16(page), Markers), missing) << page;
    }
    EXPECT_EQ(MissingChapterMarkers(u"<div id=\"text\">正文</div>", u"<div id=\"content\">", u"</div>"),
              std::vector<std::u16string>{u"<div id=\"content\">"});
    EXPECT_EQ(MissingChapterMarkers(u"</div><div id=\"content\">正文", u"<div id=\"content\">", u"</div>"),
              std::vector<std::u16string>{u"</div>"})
        << "the end counts only behind the start";
    // A chapter with nothing between its markers is no miss, since both are there in the right
    // order.
    EXPECT_EQ(MissingChapterMarkers(u"<div id=\"content\"></div>", u"<div id=\"content\">", u"</div>"),
              std::vector<std::u16string>{});
}

} // namespace
