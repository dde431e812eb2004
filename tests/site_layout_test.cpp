#include "parsing/signature_search.h"
#include "sites/layout_chapter.h"
#include "sites/layout_file.h"
#include "sites/layout_index.h"
#include "sites/site_policy.h"
#include "tests/support/sinks.h"
#include "tests/support/test_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

using namespace Module1;
using namespace Sites;

namespace {

using Texts = std::vector<std::u16string>;

// A layout for the <div id="list"><dl><dd> sites, with whatever a case adds inside its braces.
std::string DlLayoutFile(const std::string& more = {}, const std::string& nextClose = "\\\"") {
    return R"({
  "signatures": ["<div id=\"list\">", "<div id=\"content\">"],
  "index": {"listStart": "<div id=\"list\">", "entryOpen": "<dd>", "entryClose": "</dd>",
            "addressOpen": "href=\"", "addressClose": "\"", "titleOpen": ">", "titleClose": "</a>"},
  "indexNextPage": {"open": "id=\"next\" href=\"", "close": ")" +
           nextClose + R"("},
  "chapter": {"start": "<div id=\"content\">", "end": "</div>"},
  "chapterNextPage": {"open": "id=\"next\" href=\"", "close": "\""})" +
           more + "}";
}

std::vector<PageLayout> WithBuiltIns(const std::string& file) {
    const LayoutFileResult read = ReadLayoutFile(u"site.json", file);
    EXPECT_EQ(read.faults, Texts());
    const auto builtIn = BuiltInLayouts();
    std::vector<PageLayout> layouts(builtIn.begin(), builtIn.end());
    if (read.layout) {
        layouts.push_back(*read.layout);
    }
    return layouts;
}

struct UserLayoutCase {
    const char* name;
    std::string file;
    std::u16string page;
    std::u16string address;
    Texts addresses; // index entries read from the page
    Texts titles;
    // What the row is about; the rest is not compared.
    std::optional<std::u16string> indexNext; // next index page as written
    std::optional<std::u16string> text;      // chapter text for the title "T"
    std::optional<std::u16string> chapterNext;
};

class UserLayouts : public testing::TestWithParam<UserLayoutCase> {};

TEST_P(UserLayouts, ReadThePageAsTheFileSays) {
    const UserLayoutCase& c = GetParam();
    const std::vector<PageLayout> layouts = WithBuiltIns(c.file);
    RecordingSink sink;
    const PageLayout* index = ExtractChapterIndex(c.page, layouts, sink, c.address);
    EXPECT_EQ(sink.addresses, c.addresses);
    EXPECT_EQ(sink.titles, c.titles);
    if (c.indexNext) {
        EXPECT_EQ(index != nullptr ? IndexNextPage(c.page, *index) : u"", *c.indexNext);
    }
    if (c.text) {
        EXPECT_EQ(ExtractChapterText(c.page, u"T", layouts, c.address), *c.text);
    }
    if (c.chapterNext) {
        const PageLayout* chapter = ChapterLayoutFor(c.page, layouts, c.address);
        EXPECT_EQ(chapter != nullptr ? ChapterNextPage(c.page, *chapter) : u"", *c.chapterNext);
    }
}

const std::u16string DlList = u"<div id=\"list\"><dl><dt>正文</dt><dd><a href=\"1.html\">第一章</a></dd>\n"
                              u"<dd><a href=\"2.html\"> 第二章 </a></dd></dl></div>";

constexpr auto Any = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Files, UserLayouts,
    testing::Values(
        UserLayoutCase{"indexMarkersReadEveryEntryTrimmed",
                       DlLayoutFile(),
                       DlList,
                       u"",
                       {u"1.html", u"2.html"},
                       {u"第一章", u"第二章"},
                       u"",
                       Any,
                       Any},
        UserLayoutCase{"indexNextPageIsTheAddressBetweenItsMarkersDecoded",
                       DlLayoutFile(),
                       DlList + u"<a id=\"next\" href=\"index_2.html?a=1&amp;b=2\">下一页</a>",
                       u"",
                       {u"1.html", u"2.html"},
                       {u"第一章", u"第二章"},
                       u"index_2.html?a=1&b=2",
                       Any,
                       Any},
        UserLayoutCase{"nextPageMarkersThatCatchMarkupGiveNoAddress",
                       DlLayoutFile({}, "</a>"),
                       DlList + u"<a id=\"next\" href=\"2.html\">下一页</a>",
                       u"",
                       {u"1.html", u"2.html"},
                       {u"第一章", u"第二章"},
                       u"",
                       Any,
                       Any},
        UserLayoutCase{"chapterBodyRunsToTheFirstEndMarkerAndNextPageIsFound",
                       DlLayoutFile(),
                       u"<div id=\"content\">甲<br />乙</div><div><a id=\"next\" href=\"1_2.html\">下一页</a></div>",
                       u"",
                       {},
                       {},
                       Any,
                       u"\r\nT\r\n甲乙",
                       u"1_2.html"},
        UserLayoutCase{"bodyEndsAtTheFirstEndMarkerBehindItsStart",
                       DlLayoutFile(),
                       u"<div class=\"title\">T</div><div id=\"content\">甲</div>乙</div>",
                       u"",
                       {},
                       {},
                       Any,
                       u"\r\nT\r\n甲",
                       Any},
        UserLayoutCase{"replacementsRunInFileOrderAfterTheMarkers",
                       DlLayoutFile(R"(, "replace": [{"from": "<br />", "to": "\n"}, {"from": "\n", "to": "|"}])"),
                       u"<div id=\"content\">甲<br />乙</div>",
                       u"",
                       {},
                       {},
                       Any,
                       u"\r\nT\r\n甲|乙",
                       u""},
        UserLayoutCase{"regexReplacementUsesItsGroups",
                       DlLayoutFile(R"(, "replace": [{"uregex": "(?:&nbsp;)+([^<]+)<br />", "to": "　　$1\r\n"}])"),
                       u"<div id=\"content\">&nbsp;&nbsp;甲<br />&nbsp;乙<br /></div>",
                       u"",
                       {},
                       {},
                       Any,
                       u"\r\nT\r\n　　甲\r\n　　乙\r\n",
                       Any},
        UserLayoutCase{"removedLinesGoWithTheirLineEnds",
                       DlLayoutFile(R"(, "replace": [{"from": "<br />", "to": "\r\n"}],
                                       "removeLinesContaining": ["记住本站", "广告"])"),
                       u"<div id=\"content\">甲<br />请记住本站网址<br />乙<br />广告</div>",
                       u"",
                       {},
                       {},
                       Any,
                       u"\r\nT\r\n甲\r\n乙\r\n",
                       Any},
        UserLayoutCase{"hostSelectsTheLayoutWithoutAnySignature",
                       R"({"hosts": ["Example.org"], "chapter": {"start": "<article>", "end": "</article>"}})",
                       u"<article>正文</article>",
                       u"https://m.example.ORG:8080/b/1.html",
                       {},
                       {},
                       Any,
                       u"\r\nT\r\n正文",
                       u""},
        UserLayoutCase{"hostOfAnotherSiteDoesNotSelectTheLayout",
                       R"({"hosts": ["example.org"], "chapter": {"start": "<article>", "end": "</article>"}})",
                       u"<article>正文</article>",
                       u"https://notexample.org/b/1.html",
                       {},
                       {},
                       Any,
                       u"",
                       Any},
        UserLayoutCase{"builtInLayoutStillReadsItsOwnPage",
                       DlLayoutFile(),
                       u"<script src=\"Flashget_base64.js\"></script><div class=\"book_chapter chapter_newwidth\">"
                       u"<li><a href=\"b.html\">内置</a></li>" +
                           DlList,
                       u"",
                       {u"b.html"},
                       {u"内置"},
                       Any,
                       Any,
                       Any},
        UserLayoutCase{"userLayoutReadsAPageWhoseBuiltInSignatureFoundNothing",
                       DlLayoutFile(),
                       u"<script src=\"jquery-1.4.2.min.js\"></script>" + DlList,
                       u"",
                       {u"1.html", u"2.html"},
                       {u"第一章", u"第二章"},
                       Any,
                       Any,
                       Any}),
    [](const testing::TestParamInfo<UserLayoutCase>& info) { return info.param.name; });

TEST(UserLayouts, MultiPageChapterJoinsEveryPageOnItsOwnLine) {
    const std::vector<PageLayout> layouts =
        WithBuiltIns(DlLayoutFile(R"(, "replace": [{"from": "<br />", "to": "\r\n"}])"));
    ChapterReading reading(u"<div id=\"content\">甲<br />乙</div><a id=\"next\" href=\"1_2.html\">下一页</a>", u"T",
                           layouts);
    ASSERT_NE(reading.Layout(), nullptr);
    EXPECT_EQ(reading.NextPage(), u"1_2.html");
    EXPECT_TRUE(reading.AddPage(u"<div id=\"content\">丙<br />丁</div><a id=\"next_chapter\" href=\"2.html\">"));
    EXPECT_EQ(reading.NextPage(), u"");
    EXPECT_EQ(reading.Text(), u"\r\nT\r\n甲\r\n乙\r\n丙\r\n丁");
}

TEST(UserLayouts, LaterPageWithoutTheBodyEndsTheChapterAsIncomplete) {
    const std::vector<PageLayout> layouts = WithBuiltIns(DlLayoutFile());
    ChapterReading reading(u"<div id=\"content\">甲</div><a id=\"next\" href=\"1_2.html\">", u"T", layouts);
    EXPECT_FALSE(reading.AddPage(u"<html>404 页面不存在</html>"));
    EXPECT_EQ(reading.NextPage(), u"");
}

TEST(UserLayouts, BuiltInsReadBothSignaturesOfOnePageInTheirOrder) {
    const std::u16string page = U16(ReadFixture("index_both.html"));
    RecordingSink sink;
    EXPECT_EQ(ExtractChapterIndex(page, BuiltInLayouts(), sink), &ListLayout());
    EXPECT_EQ(sink.addresses, (Texts{u"t1.html", u"l1.html", u"l2.html"}));
    EXPECT_EQ(sink.count, 3);
}

TEST(UserLayouts, CharsetCapsAndDownloadLimitsComeFromTheFileAndTheHostFindsTheLayoutBeforeTheFetch) {
    const std::vector<PageLayout> layouts = WithBuiltIns(
        R"({"hosts": ["127.0.0.1"], "chapter": {"start": "<p>", "end": "</p>"}, "charset": "GBK",
            "caps": {"indexPages": 3, "chapterPages": 2}, "download": {"connections": 2, "gapMs": [500, 900]}})");
    const SitePolicy site = PolicyForAddress(layouts, u"http://127.0.0.1:8808/1.html");
    ASSERT_NE(site.layout, nullptr);
    EXPECT_EQ(site.charset, "gbk");
    EXPECT_EQ(site.layout->indexPageCap, 3);
    EXPECT_EQ(site.layout->chapterPageCap, 2);
    EXPECT_EQ(site.download.connections, 2);
    EXPECT_EQ(site.download.gapMs, (std::pair<int32_t, int32_t>{500, 900}));
    const SitePolicy other = PolicyForAddress(layouts, u"http://127.0.0.2/1.html");
    EXPECT_EQ(other.layout, nullptr);
    EXPECT_EQ(other.charset, "");
    EXPECT_FALSE(other.download.connections || other.download.gapMs);
}

TEST(UserLayouts, DownloadLimitsLeftOutStayUnsetForTheReadersDefault) {
    const std::vector<PageLayout> layouts = WithBuiltIns(
        R"({"hosts": ["a.org"], "chapter": {"start": "<p>", "end": "</p>"}, "download": {"gapMs": [0, 0]}})");
    const SitePolicy site = PolicyForAddress(layouts, u"http://a.org/1.html");
    ASSERT_NE(site.layout, nullptr);
    EXPECT_FALSE(site.download.connections.has_value());
    EXPECT_EQ(site.download.gapMs, (std::pair<int32_t, int32_t>{0, 0}));
}

struct BadFileCase {
    const char* name;
    std::string file;
    std::u16string fault;
};

class BadLayoutFiles : public testing::TestWithParam<BadFileCase> {};

TEST_P(BadLayoutFiles, AreNamedWithFileLineAndProblemAndGiveNoLayout) {
    const LayoutFileResult read = ReadLayoutFile(u"坏.json", GetParam().file);
    EXPECT_FALSE(read.layout.has_value());
    ASSERT_FALSE(read.faults.empty());
    EXPECT_EQ(read.faults.front(), GetParam().fault);
}

const std::string Chapter = R"("chapter": {"start": "<p>", "end": "</p>"})";

INSTANTIATE_TEST_SUITE_P(
    Files, BadLayoutFiles,
    testing::Values(
        BadFileCase{"missingComma", "{\n\"hosts\": [\"a.org\"]\n" + Chapter + "}",
                    u"坏.json 第 3 行：JSON 格式有误：这里缺少逗号 , 或右花括号 }"},
        BadFileCase{"trailingComma", "{\"hosts\": [\"a.org\"],\n" + Chapter + ",\n}",
                    u"坏.json 第 3 行：JSON 格式有误：右花括号 } 前多了一个逗号"},
        BadFileCase{"unclosedString", "{\"hosts\": [\"a.org],\n" + Chapter + "}",
                    u"坏.json 第 1 行：JSON 格式有误：字符串不能跨行：缺少右边的双引号 \"，或换行要写成 \\n"},
        BadFileCase{"singleQuotes", "{'hosts': ['a.org']}",
                    u"坏.json 第 1 行：JSON 格式有误：键名要用双引号 \" 括起来"},
        BadFileCase{"emptyFile", "\n\n", u"坏.json 第 3 行：JSON 格式有误：文件是空的，应当是一个 { } 对象"},
        BadFileCase{"notUtf8", "{\"hosts\": [\"\xC4\xE3\"]}", u"坏.json 第 1 行：文件不是 UTF-8 编码，请用 UTF-8 保存"},
        BadFileCase{"keyTwice", "{\"hosts\": [\"a.org\"],\n\"hosts\": [\"b.org\"], " + Chapter + "}",
                    u"坏.json 第 2 行：JSON 格式有误：键“hosts”出现了两次"},
        BadFileCase{"unknownKey", "{\"hosts\": [\"a.org\"],\n" + Chapter + ",\n\"chapters\": 1}",
                    u"坏.json 第 3 行：站点规则里没有“chapters”这个键；可用的键是：hosts、signatures、"
                    "index、indexNextPage、chapter、chapterNextPage、replace、removeLinesContaining、"
                    "charset、download、caps"},
        BadFileCase{"misspeltIndexMarker",
                    "{\"hosts\": [\"a.org\"], \"index\": {\"listStart\": \"<dl>\", \"entryOpen\": \"<dd>\",\n"
                    "\"entryClose\": \"</dd>\", \"addressOpen\": \"href=\", \"addressClose\": \">\", "
                    "\"titleOpen\": \">\",\n\"titleClosing\": \"</a>\"}}",
                    u"坏.json 第 3 行：“index”里没有“titleClosing”这个键；可用的键是：listStart、entryOpen、"
                    "entryClose、addressOpen、addressClose、titleOpen、titleClose"},
        BadFileCase{"missingMarker", "{\"hosts\": [\"a.org\"],\n\"chapter\": {\"start\": \"<p>\"}}",
                    u"坏.json 第 2 行：“chapter”缺少标记“end”"},
        BadFileCase{"emptyMarker", "{\"hosts\": [\"a.org\"],\n\"chapter\": {\"start\": \"\",\n\"end\": \"</p>\"}}",
                    u"坏.json 第 2 行：“start”是空的；标记必须是网页里确实出现的一段文字"},
        BadFileCase{"markerNotText", "{\"hosts\": [\"a.org\"], \"chapter\": {\"start\": 1, \"end\": \"</p>\"}}",
                    u"坏.json 第 1 行：“start”应当是一个用双引号括起来的字符串"},
        BadFileCase{"badRegex",
                    "{\"hosts\": [\"a.org\"], " + Chapter +
                        ",\n\"replace\": [\n{\"uregex\": \"([a-z\", \"to\": \"\"}]}",
                    u"坏.json 第 3 行：正则表达式“([a-z”有误（第 6 个字符处，U_REGEX_MISSING_CLOSE_BRACKET）"},
        BadFileCase{"regexReplacementNamesMissingGroup",
                    "{\"hosts\": [\"a.org\"], " + Chapter + ",\n\"replace\": [{\"uregex\": \"a+\",\n\"to\": \"$1\"}]}",
                    u"坏.json 第 3 行：“to”里的“$1”有误（第 1 个字符处，U_INDEX_OUTOFBOUNDS_ERROR）；$1、$2 "
                    "指正则表达式里的第几个括号，字面的 $ 要写成 \\\\$"},
        BadFileCase{"replacementWithBothKinds",
                    "{\"hosts\": [\"a.org\"], " + Chapter +
                        ",\n\"replace\": [{\"from\": \"a\", \"uregex\": \"b\", \"to\": \"\"}]}",
                    u"坏.json 第 2 行：replace 的每一项要么给“from”（原样的文字），要么给“uregex”（正则表达式），"
                    "只能给其中一个"},
        BadFileCase{"replacementWithoutTo",
                    "{\"hosts\": [\"a.org\"], " + Chapter + ",\n\"replace\": [{\"from\": \"a\"}]}",
                    u"坏.json 第 2 行：replace 的这一项缺少“to”（替换成什么；删除就写 \"\"）"},
        BadFileCase{"noHostsNorSignatures", "{\n" + Chapter + "}",
                    u"坏.json 第 1 行：缺少“hosts”或“signatures”：不知道这套规则用于哪些网页"},
        BadFileCase{"neitherIndexNorChapter", "{\"hosts\": [\"a.org\"]}",
                    u"坏.json 第 1 行：缺少“index”（目录页的标记）或“chapter”（章节页的标记），至少要有一个"},
        BadFileCase{"replaceWithoutChapter",
                    "{\"hosts\": [\"a.org\"], \"index\": {\"listStart\": \"a\", \"entryOpen\": \"a\", \"entryClose\": "
                    "\"a\", \"addressOpen\": \"a\", \"addressClose\": \"a\", \"titleOpen\": \"a\", \"titleClose\": "
                    "\"a\"},\n\"removeLinesContaining\": [\"x\"]}",
                    u"坏.json 第 2 行：“replace”和“removeLinesContaining”要和“chapter”一起用"},
        BadFileCase{"unknownCharset", "{\"hosts\": [\"a.org\"], " + Chapter + ",\n\"charset\": \"big5\"}",
                    u"坏.json 第 2 行：“charset”只能是 \"utf-8\"、\"gbk\"、\"gb2312\" 或 \"gb18030\""},
        BadFileCase{"charsetWithoutHosts", "{\"signatures\": [\"<p>\"], " + Chapter + ",\n\"charset\": \"gbk\"}",
                    u"坏.json 第 2 行：“charset”要和“hosts”一起用：网页下载之前只能按网址认出站点"},
        BadFileCase{"capNotAWholeNumber",
                    "{\"hosts\": [\"a.org\"], " + Chapter + ",\n\"caps\": {\"chapterPages\": 2.5}}",
                    u"坏.json 第 2 行：“chapterPages”应当是 1 到 10000 之间的整数"},
        BadFileCase{"downloadNotAnObject", "{\"hosts\": [\"a.org\"], " + Chapter + ",\n\"download\": 2}",
                    u"坏.json 第 2 行：“download”应当是一个 { } 对象"},
        BadFileCase{"downloadUnknownKey",
                    "{\"hosts\": [\"a.org\"], " + Chapter + ",\n\"download\": {\n\"connection\": 2}}",
                    u"坏.json 第 3 行：“download”里没有“connection”这个键；可用的键是：connections、gapMs"},
        BadFileCase{"noConnections", "{\"hosts\": [\"a.org\"], " + Chapter + ",\n\"download\": {\"connections\": 0}}",
                    u"坏.json 第 2 行：“connections”应当是 1 到 32 之间的整数"},
        BadFileCase{"tooManyConnections",
                    "{\"hosts\": [\"a.org\"], " + Chapter + ",\n\"download\": {\"connections\": 100}}",
                    u"坏.json 第 2 行：“connections”应当是 1 到 32 之间的整数"},
        BadFileCase{"gapNotAPair", "{\"hosts\": [\"a.org\"], " + Chapter + ",\n\"download\": {\"gapMs\": 500}}",
                    u"坏.json 第 2 行：“gapMs”应当是 [最短, 最长] 两个 0 到 60000 之间的整数（毫秒）"},
        BadFileCase{"gapNegative", "{\"hosts\": [\"a.org\"], " + Chapter + ",\n\"download\": {\"gapMs\": [-1, 500]}}",
                    u"坏.json 第 2 行：“gapMs”应当是 [最短, 最长] 两个 0 到 60000 之间的整数（毫秒）"},
        BadFileCase{"gapOverAMinute",
                    "{\"hosts\": [\"a.org\"], " + Chapter + ",\n\"download\": {\"gapMs\": [500, 90000]}}",
                    u"坏.json 第 2 行：“gapMs”应当是 [最短, 最长] 两个 0 到 60000 之间的整数（毫秒）"},
        BadFileCase{"gapLeastAboveMost",
                    "{\"hosts\": [\"a.org\"], " + Chapter + ",\n\"download\": {\"gapMs\": [900, 500]}}",
                    u"坏.json 第 2 行：“gapMs”的最短间隔 900 大于最长间隔 500"},
        BadFileCase{"downloadWithoutHosts",
                    "{\"signatures\": [\"<p>\"], " + Chapter + ",\n\"download\": {\"connections\": 1}}",
                    u"坏.json 第 2 行：“download”要和“hosts”一起用：下载时只能按网址认出站点"}),
    [](const testing::TestParamInfo<BadFileCase>& info) { return info.param.name; });

} // namespace

namespace {

TEST(TextPatterns, APatternThatBacktracksWithoutEndLeavesTheTextAsItWas) {
    TextPattern::Fault fault;
    const auto pattern = TextPattern::Compile(u"(a+)+$", fault);
    ASSERT_TRUE(pattern);
    const std::u16string text = std::u16string(40, u'a') + u"b";
    EXPECT_EQ(pattern->ReplaceAll(text, u"x"), text);
}

} // namespace

namespace {

TEST(Signatures, ASignatureAcrossTheEdgeOfASearchStretchIsFoundWithABreakBetween) {
    constexpr std::size_t Stretch = std::size_t{1} << 22;
    std::u16string page(Stretch + 64, u' ');
    page.replace(Stretch - 5, TableLayoutSignature.size(), TableLayoutSignature);
    int breaks = 0;
    EXPECT_TRUE(HoldsSignature(page, TableLayoutSignature, [&] { ++breaks; }));
    EXPECT_EQ(breaks, 0) << "found within the first stretch, which reaches into the next";
    EXPECT_FALSE(HoldsSignature(page, ListLayoutSignature, [&] { ++breaks; }));
    EXPECT_EQ(breaks, 1);
}

} // namespace
