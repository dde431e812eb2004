/*
 * Checks how site layouts written as JSON are read and then applied to pages. ReadLayoutFile turns
 * a file into a PageLayout or a list of faults; a good layout joins the built-in ones, and the
 * page functions choose among them by host or signature to read index entries, chapter text and
 * next-page addresses. Tables of rows drive the layout, bad-file and pattern-fault tests, while
 * single tests cover chapters of several pages, host policy, runaway backtracking and signature
 * search. Results may point into the vector of layouts, so that vector has to outlive them.
 */
#include "parsing/signature_search.h"
#include "retrieval/address.h"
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
using MIYXMLHTTP::HostOf;

namespace {

using Texts = std::vector<std::u16string>;

// A layout for the <div id="list"><dl><dd> sites, with whatever a case adds inside its braces.
std::string DlLayoutFile(const std::string& more = {}, const std::string& nextClose = "\\\"") {
    // The raw text is cut around nextClose, which lands inside a JSON string and so must come
    // JSON-escaped: the default is a backslash and a quote, which the reader takes as a lone
    // quote. The text in more follows the last member, so it has to begin with a comma or be
    // empty; the closing brace is added after it.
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

// A layout for a.org whose chapter text stands in <article>, with whatever a case adds.
std::string ArticleFile(const std::string& more = {}) {
    // Selected by host, so a row using it needs an a.org address; it names no signatures to be
    // found by. As in DlLayoutFile, more begins with a comma or is empty.
    return R"({"hosts": ["a.org"], "chapter": {"start": "<article>", "end": "</article>"})" + more + "}";
}

// Puts the layout under test behind the built-in ones, an order two rows depend on: a built-in
// that finds entries is used first, and one that finds none gives way to the file's. Keep the
// returned vector in a local for as long as pointers to its layouts are in use.
std::vector<PageLayout> WithBuiltIns(const std::string& file) {
    const LayoutFileResult read = ReadLayoutFile(u"site.json", file);
    // An expectation rather than an assertion, since gtest's ASSERT macros need a function that
    // returns void. A file with faults fails the test, which still goes on, with the built-ins
    // alone if no layout came back.
    EXPECT_EQ(read.faults, Texts());
    const auto builtIn = BuiltInLayouts();
    std::vector<PageLayout> layouts(builtIn.begin(), builtIn.end());
    if (read.layout) {
        layouts.push_back(*read.layout);
    }
    return layouts;
}

// One page, the layout file to read it by, and the results wanted. Both lists are compared in full
// for each row, so a chapter page has to leave them empty.
struct UserLayoutCase {
    // Becomes the test's name suffix, so it has to be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    std::string file;
    std::u16string page;
    // Used for its host alone. Rows that leave it empty depend on signatures, as DlLayoutFile
    // names no hosts.
    std::u16string address;
    Texts addresses; // index entries read from the page
    Texts titles;
    // What the row is about; the rest is not compared.
    std::optional<std::u16string> indexNext; // next index page as written
    // Starts with the title on a line of its own: 甲 and 乙 with a br tag between them give
    // \r\nT\r\n甲\r\n乙. An empty string means that no layout read the page, as when notexample.org
    // meets a layout for example.org.
    std::optional<std::u16string> text;      // chapter text for the title "T"
    // With links to 2.html (下一章) and 1_2.html (下一页) and a close marker that includes 下一页, the
    // answer is 1_2.html whichever link comes first. Text running from the first link's open to
    // that close would hold markup, and that is no address.
    std::optional<std::u16string> chapterNext;
};

class UserLayouts : public testing::TestWithParam<UserLayoutCase> {};

// The index reader runs for each row. The other checks wait for a value in the row, and an empty
// string is such a value.
TEST_P(UserLayouts, ReadThePageAsTheFileSays) {
    const UserLayoutCase& c = GetParam();
    const std::vector<PageLayout> layouts = WithBuiltIns(c.file);
    const std::u16string host = HostOf(c.address);
    RecordingSink sink;
    // Points at the layout chosen for the index, whose own markers then find the next index page,
    // or is null, which counts as no next page.
    const PageLayout* index = ExtractChapterIndex(c.page, layouts, sink, host);
    EXPECT_EQ(sink.addresses, c.addresses);
    EXPECT_EQ(sink.titles, c.titles);
    if (c.indexNext) {
        EXPECT_EQ(index != nullptr ? IndexNextPage(c.page, *index) : u"", *c.indexNext);
    }
    if (c.text) {
        EXPECT_EQ(ExtractChapterText(c.page, u"T", layouts, host), *c.text);
    }
    if (c.chapterNext) {
        // Looked up anew, since the index result depends on entries that a chapter page doesn't
        // have.
        const PageLayout* chapter = ChapterLayoutFor(c.page, layouts, host);
        EXPECT_EQ(chapter != nullptr ? ChapterNextPage(c.page, *chapter) : u"", *c.chapterNext);
    }
}

// The spaces round the second title must be gone from the result. The dt heading stands outside
// the entry markers and gives no entry.
const std::u16string DlList = u"<div id=\"list\"><dl><dt>正文</dt><dd><a href=\"1.html\">第一章</a></dd>\n"
                              u"<dd><a href=\"2.html\"> 第二章 </a></dd></dl></div>";

// Marks a column the row doesn't check, unlike u"", which demands an empty result.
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
        // The text that tells the next page's link from the next chapter's may stand in close, whichever
        // of the two links comes first.
        UserLayoutCase{"nextPageTellsItsLinkApartByItsClose",
                       ArticleFile(R"(, "chapterNextPage": {"open": "<a href=\"", "close": "\">下一页"})"),
                       u"<article>甲</article><a href=\"2.html\">下一章</a> <a href=\"1_2.html\">下一页</a>",
                       u"http://a.org/1.html",
                       {},
                       {},
                       Any,
                       Any,
                       u"1_2.html"},
        UserLayoutCase{"nextPageTellsItsLinkApartByItsCloseAfterTheOther",
                       ArticleFile(R"(, "chapterNextPage": {"open": "<a href=\"", "close": "\">下一页"})"),
                       u"<article>甲</article><a href=\"1_2.html\">下一页</a> <a href=\"2.html\">下一章</a>",
                       u"http://a.org/1.html",
                       {},
                       {},
                       Any,
                       Any,
                       u"1_2.html"},
        UserLayoutCase{"noNextPageWhenOnlyTheNextChaptersLinkIsThere",
                       ArticleFile(R"(, "chapterNextPage": {"open": "<a href=\"", "close": "\">下一页"})"),
                       u"<article>甲</article><a href=\"2.html\">下一章</a>",
                       u"http://a.org/1.html",
                       {},
                       {},
                       Any,
                       Any,
                       u""},
        UserLayoutCase{"chapterBodyRunsToTheFirstEndMarkerAndNextPageIsFound",
                       DlLayoutFile(),
                       u"<div id=\"content\">甲<br />乙</div><div><a id=\"next\" href=\"1_2.html\">下一页</a></div>",
                       u"",
                       {},
                       {},
                       Any,
                       u"\r\nT\r\n甲\r\n乙",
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
        // After the layout's replacements, a line break in the markup is one in the text, before the lines
        // the layout removes are sought.
        UserLayoutCase{
            "markupLineBreaksEndLinesSoThatAnAdvertLineGoesAlone",
            ArticleFile(R"(, "removeLinesContaining": ["记住本站"])"),
            u"<article><p>甲</p><p>请记住本站网址</p><div>乙<BR>丙</div>丁<br/>戊<br class=\"x\">己</article>",
            u"http://a.org/1.html",
            {},
            {},
            Any,
            u"\r\nT\r\n甲\r\n乙\r\n丙\r\n丁\r\n戊\r\n己",
            Any},
        UserLayoutCase{"otherTagsGoWithoutABreak",
                       ArticleFile(),
                       u"<article>甲<b>乙</b><bdi>丙</bdi><p>丁<span>戊</span><brx>己</article>",
                       u"http://a.org/1.html",
                       {},
                       {},
                       Any,
                       u"\r\nT\r\n甲乙丙丁戊己",
                       Any},
        UserLayoutCase{"theLayoutsReplacementsRunBeforeTheLineBreaks",
                       ArticleFile(R"(, "replace": [{"from": "<br />", "to": ""}])"),
                       u"<article>甲<br />乙<br>丙</article>",
                       u"http://a.org/1.html",
                       {},
                       {},
                       Any,
                       u"\r\nT\r\n甲乙\r\n丙",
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

// Follows one chapter over two pages: the title stands once at the top, \r\n joins the two bodies,
// and after AddPage the next address is sought in the page just added.
TEST(UserLayouts, MultiPageChapterJoinsEveryPageOnItsOwnLine) {
    const std::vector<PageLayout> layouts =
        WithBuiltIns(DlLayoutFile(R"(, "replace": [{"from": "<br />", "to": "\r\n"}])"));
    // The first page is given at construction, so Layout and NextPage can be asked before a page
    // is added.
    ChapterReading reading(u"<div id=\"content\">甲<br />乙</div><a id=\"next\" href=\"1_2.html\">下一页</a>", u"T",
                           layouts);
    ASSERT_NE(reading.Layout(), nullptr);
    EXPECT_EQ(reading.NextPage(), u"1_2.html");
    // The id here is next_chapter, which the open marker for id "next" doesn't match, so the
    // chapter ends with this page.
    EXPECT_TRUE(reading.AddPage(u"<div id=\"content\">丙<br />丁</div><a id=\"next_chapter\" href=\"2.html\">"));
    EXPECT_EQ(reading.NextPage(), u"");
    EXPECT_EQ(reading.Text(), u"\r\nT\r\n甲\r\n乙\r\n丙\r\n丁");
}

// A failed AddPage also clears the next address. The first page named 1_2.html, but a caller that
// goes on while NextPage isn't empty stops here, with false as its sign that the text is
// incomplete.
TEST(UserLayouts, LaterPageWithoutTheBodyEndsTheChapterAsIncomplete) {
    const std::vector<PageLayout> layouts = WithBuiltIns(DlLayoutFile());
    ChapterReading reading(u"<div id=\"content\">甲</div><a id=\"next\" href=\"1_2.html\">", u"T", layouts);
    EXPECT_FALSE(reading.AddPage(u"<html>404 页面不存在</html>"));
    EXPECT_EQ(reading.NextPage(), u"");
}

// One page may be read by two built-in layouts: the entries of both go to the same sink, t1 first
// and then l1 and l2.
TEST(UserLayouts, BuiltInsReadBothSignaturesOfOnePageInTheirOrder) {
    const std::u16string page = U16(ReadFixture("index_both.html"));
    RecordingSink sink;
    // Compared by address, so the result has to be the shared layout object itself and not a copy.
    EXPECT_EQ(ExtractChapterIndex(page, BuiltInLayouts(), sink), &ListLayout());
    // The outer parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(sink.addresses, (Texts{u"t1.html", u"l1.html", u"l2.html"}));
    EXPECT_EQ(sink.count, 3);
}

// PolicyForHost sees a host and no page, so charset and limits can be known before a download
// starts. The port 8808 plays no part in the match, and GBK comes out in lower case.
TEST(UserLayouts, CharsetCapsAndDownloadLimitsComeFromTheFileAndTheHostFindsTheLayoutBeforeTheFetch) {
    const std::vector<PageLayout> layouts = WithBuiltIns(
        R"({"hosts": ["127.0.0.1"], "chapter": {"start": "<p>", "end": "</p>"}, "charset": "GBK",
            "caps": {"indexPages": 3, "chapterPages": 2}, "download": {"connections": 2, "gapMs": [500, 900]}})");
    const SitePolicy site = PolicyForHost(layouts, HostOf(u"http://127.0.0.1:8808/1.html"));
    ASSERT_NE(site.layout, nullptr);
    EXPECT_EQ(site.charset, "gbk");
    EXPECT_EQ(site.layout->indexPageCap, 3);
    EXPECT_EQ(site.layout->chapterPageCap, 2);
    EXPECT_EQ(site.download.connections, 2);
    EXPECT_EQ(site.download.gapMs, (std::pair<int32_t, int32_t>{500, 900}));
    // A host that differs in its last digit gets an empty policy: null layout, empty charset and
    // unset limits.
    const SitePolicy other = PolicyForHost(layouts, HostOf(u"http://127.0.0.2/1.html"));
    EXPECT_EQ(other.layout, nullptr);
    EXPECT_EQ(other.charset, "");
    // Asks whether the optionals hold a value, so even a stored connection count of 0 would count
    // as set.
    EXPECT_FALSE(other.download.connections || other.download.gapMs);
}

// Keeps unset apart from zero: gapMs [0, 0] is a value the file gave and is kept, while
// connections, left out, stays empty so that the caller can put in its own default.
TEST(UserLayouts, DownloadLimitsLeftOutStayUnsetForTheReadersDefault) {
    const std::vector<PageLayout> layouts = WithBuiltIns(
        R"({"hosts": ["a.org"], "chapter": {"start": "<p>", "end": "</p>"}, "download": {"gapMs": [0, 0]}})");
    const SitePolicy site = PolicyForHost(layouts, HostOf(u"http://a.org/1.html"));
    ASSERT_NE(site.layout, nullptr);
    EXPECT_FALSE(site.download.connections.has_value());
    EXPECT_EQ(site.download.gapMs, (std::pair<int32_t, int32_t>{0, 0}));
}

struct BadFileCase {
    const char* name;
    std::string file;
    std::u16string fault;
};

// Numeric rows lie just outside a limit or well past it. Connections run from 1 to 32, so 0 and
// 100 are refused; gap ends run from 0 to 60000, so -1 and 90000 are refused. The pair 900, 500
// fails on its order, though both numbers are in range.
class BadLayoutFiles : public testing::TestWithParam<BadFileCase> {};

// One fault is enough to withhold the layout, even when the rest of the file is good. The name
// passed to ReadLayoutFile opens the message, so the rows' texts start with 坏.json.
TEST_P(BadLayoutFiles, AreNamedWithFileLineAndProblemAndGiveNoLayout) {
    const LayoutFileResult read = ReadLayoutFile(u"坏.json", GetParam().file);
    EXPECT_FALSE(read.layout.has_value());
    ASSERT_FALSE(read.faults.empty());
    // Faults behind the first are not compared, so a row's file may cause more than one.
    EXPECT_EQ(U8(read.faults.front()), U8(GetParam().fault));
}

// A bare member with no comma or brace of its own, so a row can put it first, last or on a new
// line.
const std::string Chapter = R"("chapter": {"start": "<p>", "end": "</p>"})";
// Opens the object and ends in a comma, so a member must follow and the row supplies the closing
// brace. Hosts + Chapter + "}" makes a complete layout file, so what a row adds or changes is what
// it tests.
const std::string Hosts = R"({"hosts": ["a.org"], )";

// A syntax fault is named by its line, where the missing token belongs; a fault of the layout itself by
// its key path.
INSTANTIATE_TEST_SUITE_P(
    Files, BadLayoutFiles,
    testing::Values(
        // JSON syntax: the line where the missing token belongs, both when it may belong to either.
        BadFileCase{"missingCommaAtTheEndOfALine", "{\n\"hosts\": [\"a.org\"]\n" + Chapter + "}",
                    u"坏.json 第 2 行：JSON 格式有误：这一行末尾（或第 3 行开头）缺少逗号 , 或右花括号 }"},
        BadFileCase{"missingCommaWithinALine", "{\"hosts\": [\"a.org\"] " + Chapter + "}",
                    u"坏.json 第 1 行：JSON 格式有误：这里缺少逗号 , 或右花括号 }"},
        BadFileCase{"missingCommaInAList", "{\"hosts\": [\"a.org\"\n\"b.org\"], " + Chapter + "}",
                    u"坏.json 第 1 行：JSON 格式有误：这一行末尾（或第 2 行开头）缺少逗号 , 或右方括号 ]"},
        BadFileCase{"trailingCommaBeforeTheNextLinesBrace", "{\"hosts\": [\"a.org\"],\n" + Chapter + ",\n}",
                    u"坏.json 第 2 行：JSON 格式有误：这一行末尾多了一个逗号：第 3 行的右花括号 } 前面不能有逗号"},
        BadFileCase{"trailingCommaInAList", "{\"hosts\": [\"a.org\",], " + Chapter + "}",
                    u"坏.json 第 1 行：JSON 格式有误：右方括号 ] 前多了一个逗号"},
        BadFileCase{"missingClosingBrace", "{\"hosts\": [\"a.org\"],\n" + Chapter + "\n\n",
                    u"坏.json 第 2 行：JSON 格式有误：文件在这里意外结束，缺少右花括号 }"},
        BadFileCase{"missingColon", "{\"hosts\" [\"a.org\"], " + Chapter + "}",
                    u"坏.json 第 1 行：JSON 格式有误：键“hosts”后面缺少冒号 :"},
        BadFileCase{"missingValue", "{\"hosts\":\n}",
                    u"坏.json 第 1 行：JSON 格式有误：这一行末尾（或第 2 行开头）缺少冒号 : 后面的值"},
        BadFileCase{"unquotedText", "{\"hosts\": [a.org], " + Chapter + "}",
                    u"坏.json 第 1 行：JSON 格式有误：这里应当是一个值（用双引号括起来的字符串、数字、[ ]、{ }、true、"
                    u"false 或 null）"},
        BadFileCase{"closingQuoteMissingBeforeTheNextString", "{\"hosts\": [\"a.org],\n" + Chapter + "}",
                    u"坏.json 第 1 行：JSON 格式有误：字符串不能跨行：缺少右边的双引号 \"，或换行要写成 \\n"},
        BadFileCase{"closingQuoteMissingToTheEnd", "{\"hosts\": [\"a.org]}",
                    u"坏.json 第 1 行：JSON 格式有误：字符串没有结束：缺少右边的双引号 \""},
        BadFileCase{"lineBreakInsideAString", Hosts + Chapter + ",\n\"replace\": [{\"from\": \"a\n\", \"to\": \"\"}]}",
                    u"坏.json 第 2 行：JSON 格式有误：字符串不能跨行：缺少右边的双引号 \"，或换行要写成 \\n"},
        BadFileCase{"unknownEscape", Hosts + Chapter + ",\n\"replace\": [{\"from\": \"\\x\", \"to\": \"\"}]}",
                    u"坏.json 第 2 行：JSON 格式有误：字符串里的“\\x”不是有效的转义；反斜杠本身要写成 \\\\"},
        BadFileCase{
            "brokenUnicodeEscape", Hosts + Chapter + ",\n\"replace\": [{\"from\": \"\\u12\", \"to\": \"\"}]}",
            u"坏.json 第 2 行：JSON 格式有误：字符串里有无效的转义；\\u 后面应当是四位十六进制数，反斜杠本身要写成 "
            u"\\\\"},
        BadFileCase{"singleQuotes", "{'hosts': ['a.org']}",
                    u"坏.json 第 1 行：JSON 格式有误：键名要用双引号 \" 括起来"},
        BadFileCase{"moreBehindTheObject", Hosts + Chapter + "}\n}",
                    u"坏.json 第 2 行：JSON 格式有误：整个文件应当只有一个 { } 对象，这里多出了内容"},
        BadFileCase{"emptyFile", "\n\n", u"坏.json 第 3 行：JSON 格式有误：文件是空的，应当是一个 { } 对象"},
        BadFileCase{"notUtf8", "{\"hosts\": [\"\xC4\xE3\"]}", u"坏.json 第 1 行：文件不是 UTF-8 编码，请用 UTF-8 保存"},
        BadFileCase{"keyTwice", "{\"hosts\": [\"a.org\"],\n\"hosts\": [\"b.org\"], " + Chapter + "}",
                    u"坏.json 第 2 行：JSON 格式有误：键“hosts”出现了两次"},
        BadFileCase{"keyTwiceInANestedObject", Hosts + "\"chapter\": {\"start\": \"<p>\",\n\"start\": \"<b>\"}}",
                    u"坏.json 第 2 行：JSON 格式有误：键“start”出现了两次"},
        BadFileCase{"notAnObject", "[\"a.org\"]", u"坏.json：整个文件应当是一个 { } 对象"},
        // Hosts are names alone: a port, a scheme or a path would never match an address.
        BadFileCase{"hostWithAPort", "{\"hosts\": [\"a.org\", \"127.0.0.1:8808\"], " + Chapter + "}",
                    u"坏.json：hosts[2]：“127.0.0.1:8808”带了端口：端口不算，同一主机的每个端口都用这套规则，请只写 "
                    u"\"127.0.0.1\""},
        BadFileCase{
            "hostWithAScheme", "{\"hosts\": [\"http://a.org\"], " + Chapter + "}",
            u"坏.json：hosts[1]：“http://a.org”不是主机名：只写主机名，不带 http:// 和路径，例如 \"example.org\""},
        BadFileCase{
            "hostWithAPath", "{\"hosts\": [\"a.org/book/\"], " + Chapter + "}",
            u"坏.json：hosts[1]：“a.org/book/”不是主机名：只写主机名，不带 http:// 和路径，例如 \"example.org\""},
        // The layout: named by its key path.
        BadFileCase{
            "unknownKey", Hosts + Chapter + ",\n\"chapters\": 1}",
            u"坏.json：chapters：站点规则里没有“chapters”这个键；可用的键是：hosts、signatures、index、"
            u"indexNextPage、chapter、chapterNextPage、replace、removeLinesContaining、charset、download、caps"},
        BadFileCase{
            "misspeltIndexMarker",
            "{\"hosts\": [\"a.org\"], \"index\": {\"listStart\": \"<dl>\", \"entryOpen\": \"<dd>\",\n"
            "\"entryClose\": \"</dd>\", \"addressOpen\": \"href=\", \"addressClose\": \">\", "
            "\"titleOpen\": \">\",\n\"titleClosing\": \"</a>\"}}",
            u"坏.json：index.titleClosing：“index”里没有“titleClosing”这个键；可用的键是：listStart、entryOpen、"
            u"entryClose、addressOpen、addressClose、titleOpen、titleClose"},
        BadFileCase{"missingMarker", "{\"hosts\": [\"a.org\"],\n\"chapter\": {\"start\": \"<p>\"}}",
                    u"坏.json：chapter.end：“chapter”缺少标记“end”"},
        BadFileCase{"emptyMarker", "{\"hosts\": [\"a.org\"],\n\"chapter\": {\"start\": \"\",\n\"end\": \"</p>\"}}",
                    u"坏.json：chapter.start：“start”是空的；标记必须是网页里确实出现的一段文字"},
        BadFileCase{"markerNotText", "{\"hosts\": [\"a.org\"], \"chapter\": {\"start\": 1, \"end\": \"</p>\"}}",
                    u"坏.json：chapter.start：“start”应当是一个用双引号括起来的字符串"},
        BadFileCase{"emptySignature", "{\"signatures\": [\"<p>\", \"\"], " + Chapter + "}",
                    u"坏.json：signatures[2]：“signatures”是空的；标记必须是网页里确实出现的一段文字"},
        BadFileCase{"regexReplacementNamesMissingGroup",
                    Hosts + Chapter +
                        ",\n\"replace\": [{\"from\": \"a\", \"to\": \"\"}, {\"uregex\": \"a+\",\n\"to\": \"$1\"}]}",
                    u"坏.json：replace[2].to：“to”里的“$1”有误：$1、$2 指向了正则表达式里不存在的括号（第 1 个字符处；"
                    u"技术信息：U_INDEX_OUTOFBOUNDS_ERROR）；$1、$2 指正则表达式里的第几个括号，字面的 $ 要写成 \\\\$"},
        BadFileCase{"replacementWithBothKinds",
                    Hosts + Chapter + ",\n\"replace\": [{\"from\": \"a\", \"uregex\": \"b\", \"to\": \"\"}]}",
                    u"坏.json：replace[1]：replace 的每一项要么给“from”（原样的文字），要么给“uregex”（正则表达式），"
                    u"只能给其中一个"},
        BadFileCase{"replacementWithoutTo", Hosts + Chapter + ",\n\"replace\": [{\"from\": \"a\"}]}",
                    u"坏.json：replace[1]：replace 的这一项缺少“to”（替换成什么；删除就写 \"\"）"},
        BadFileCase{"noHostsNorSignatures", "{\n" + Chapter + "}",
                    u"坏.json：缺少“hosts”或“signatures”：不知道这套规则用于哪些网页"},
        BadFileCase{"neitherIndexNorChapter", "{\"hosts\": [\"a.org\"]}",
                    u"坏.json：缺少“index”（目录页的标记）或“chapter”（章节页的标记），至少要有一个"},
        BadFileCase{"replaceWithoutChapter",
                    "{\"hosts\": [\"a.org\"], \"index\": {\"listStart\": \"a\", \"entryOpen\": \"a\", \"entryClose\": "
                    "\"a\", \"addressOpen\": \"a\", \"addressClose\": \"a\", \"titleOpen\": \"a\", \"titleClose\": "
                    "\"a\"},\n\"removeLinesContaining\": [\"x\"]}",
                    u"坏.json：removeLinesContaining：“replace”和“removeLinesContaining”要和“chapter”一起用"},
        BadFileCase{"unknownCharset", Hosts + Chapter + ",\n\"charset\": \"big5\"}",
                    u"坏.json：charset：“charset”只能是 \"utf-8\"、\"gbk\"、\"gb2312\" 或 \"gb18030\""},
        BadFileCase{"charsetWithoutHosts", "{\"signatures\": [\"<p>\"], " + Chapter + ",\n\"charset\": \"gbk\"}",
                    u"坏.json：charset：“charset”要和“hosts”一起用：网页下载之前只能按网址认出站点"},
        BadFileCase{"capNotAWholeNumber", Hosts + Chapter + ",\n\"caps\": {\"chapterPages\": 2.5}}",
                    u"坏.json：caps.chapterPages：“chapterPages”应当是 1 到 10000 之间的整数"},
        BadFileCase{"downloadNotAnObject", Hosts + Chapter + ",\n\"download\": 2}",
                    u"坏.json：download：“download”应当是一个 { } 对象"},
        BadFileCase{
            "downloadUnknownKey", Hosts + Chapter + ",\n\"download\": {\n\"connection\": 2}}",
            u"坏.json：download.connection：“download”里没有“connection”这个键；可用的键是：connections、gapMs"},
        BadFileCase{"noConnections", Hosts + Chapter + ",\n\"download\": {\"connections\": 0}}",
                    u"坏.json：download.connections：“connections”应当是 1 到 32 之间的整数"},
        BadFileCase{"tooManyConnections", Hosts + Chapter + ",\n\"download\": {\"connections\": 100}}",
                    u"坏.json：download.connections：“connections”应当是 1 到 32 之间的整数"},
        BadFileCase{"gapNotAPair", Hosts + Chapter + ",\n\"download\": {\"gapMs\": 500}}",
                    u"坏.json：download.gapMs：“gapMs”应当是 [最短, 最长] 两个 0 到 60000 之间的整数（毫秒）"},
        BadFileCase{"gapNegative", Hosts + Chapter + ",\n\"download\": {\"gapMs\": [-1, 500]}}",
                    u"坏.json：download.gapMs：“gapMs”应当是 [最短, 最长] 两个 0 到 60000 之间的整数（毫秒）"},
        BadFileCase{"gapOverAMinute", Hosts + Chapter + ",\n\"download\": {\"gapMs\": [500, 90000]}}",
                    u"坏.json：download.gapMs：“gapMs”应当是 [最短, 最长] 两个 0 到 60000 之间的整数（毫秒）"},
        BadFileCase{"gapLeastAboveMost", Hosts + Chapter + ",\n\"download\": {\"gapMs\": [900, 500]}}",
                    u"坏.json：download.gapMs：“gapMs”的最短间隔 900 大于最长间隔 500"},
        BadFileCase{"downloadWithoutHosts",
                    "{\"signatures\": [\"<p>\"], " + Chapter + ",\n\"download\": {\"connections\": 1}}",
                    u"坏.json：download：“download”要和“hosts”一起用：下载时只能按网址认出站点"}),
    [](const testing::TestParamInfo<BadFileCase>& info) { return info.param.name; });

// A regular expression's fault is said in Chinese; ICU's name for it stays as the technical detail.
struct PatternFaultCase {
    const char* name;
    // Goes into the JSON unchanged, so a backslash is doubled for JSON and again for C++: four in
    // the source are two in the file and one in the pattern, \p{Nope}.
    std::string pattern; // as the JSON file writes it
    std::u16string explained;
    // ICU's name for the error, expected at the very end of the message.
    std::u16string code;
};

class PatternFaults : public testing::TestWithParam<PatternFaultCase> {};

// Builds a file that is good but for its pattern, so exactly one fault may come back. The message
// is checked in three parts: the key path at the start, the explanation in the middle and the code
// at the end. The character position between the last two is left unchecked.
TEST_P(PatternFaults, AreExplainedInChineseWithTheCodeBeside) {
    const LayoutFileResult read = ReadLayoutFile(u"坏.json", Hosts + Chapter + ", \"replace\": [{\"uregex\": \"" +
                                                                 GetParam().pattern + "\", \"to\": \"\"}]}");
    ASSERT_EQ(read.faults.size(), 1u);
    const std::u16string& fault = read.faults.front();
    EXPECT_TRUE(fault.starts_with(u"坏.json：replace[1].uregex：正则表达式“")) << U8(fault);
    // Includes the bracket that opens the position, so the explanation must be there to its last
    // character and not as the start of a longer one.
    EXPECT_NE(fault.find(u"有误：" + GetParam().explained + u"（第 "), std::u16string::npos) << U8(fault);
    EXPECT_TRUE(fault.ends_with(u"技术信息：" + GetParam().code + u"）")) << U8(fault);
}

// The explanation belongs to the code, not to the single pattern: (ab and ab) share both. The two
// faulty counts differ: a{2,1} is closed but has a maximum of 1 under a minimum of 2, while a{1 is
// never closed. The look-behind is refused because a+ has no greatest length.
INSTANTIATE_TEST_SUITE_P(
    Codes, PatternFaults,
    testing::Values(
        PatternFaultCase{"unclosedParen", "(ab", u"括号不成对", u"U_REGEX_MISMATCHED_PAREN"},
        PatternFaultCase{"strayCloseParen", "ab)", u"括号不成对", u"U_REGEX_MISMATCHED_PAREN"},
        PatternFaultCase{"unclosedBracket", "[a-z", u"方括号 [ ] 不成对：缺少右方括号 ]",
                         u"U_REGEX_MISSING_CLOSE_BRACKET"},
        PatternFaultCase{"nothingToRepeat", "*a", u"写法不对，例如 * + ? 前面没有可重复的内容", u"U_REGEX_RULE_SYNTAX"},
        PatternFaultCase{"countsReversed", "a{2,1}", u"重复次数 {m,n} 里 n 小于 m", u"U_REGEX_MAX_LT_MIN"},
        PatternFaultCase{"unclosedCount", "a{1", u"重复次数 {m,n} 写得不对", u"U_REGEX_BAD_INTERVAL"},
        PatternFaultCase{"rangeReversed", "[z-a]", u"方括号里的范围写反了，例如 [z-a]", u"U_REGEX_INVALID_RANGE"},
        PatternFaultCase{"unknownProperty", "\\\\p{Nope}", u"\\p{…} 里的字符属性写得不对", u"U_REGEX_PROPERTY_SYNTAX"},
        PatternFaultCase{"unboundedLookBehind", "(?<=a+)b", u"(?<=…) 和 (?<!…) 里的内容必须有确定的最大长度",
                         u"U_REGEX_LOOK_BEHIND_LIMIT"}),
    [](const testing::TestParamInfo<PatternFaultCase>& info) { return info.param.name; });

} // namespace

namespace {

// The text is 40 letters a and then b. $ can't match before the b, and (a+)+ can divide 40 letters
// into groups in 2^39 ways, so trying them one by one would take far too long. ReplaceAll has to
// return all the same, with its input unchanged.
TEST(TextPatterns, APatternThatBacktracksWithoutEndLeavesTheTextAsItWas) {
    TextPattern::Fault fault;
    const auto pattern = TextPattern::Compile(u"(a+)+$", fault);
    ASSERT_TRUE(pattern);
    const std::u16string text = std::u16string(40, u'a') + u"b";
    EXPECT_EQ(pattern->ReplaceAll(text, u"x"), text);
}

} // namespace

namespace {

// The signature starts in one search stretch and ends in the next. The callback runs between
// stretches: a search that succeeds in the first doesn't call it, while one that finds nothing
// crosses from the first stretch to the second and calls it once.
TEST(Signatures, ASignatureAcrossTheEdgeOfASearchStretchIsFoundWithABreakBetween) {
    // 2^22 is 4194304 characters. It has to agree with the stretch HoldsSignature uses, or the
    // signature no longer lies across an edge.
    constexpr std::size_t Stretch = std::size_t{1} << 22;
    // The 64 characters past the edge make a short second stretch and hold the rest of the
    // signature: starting 5 before the edge, up to 69 characters fit without lengthening the page.
    std::u16string page(Stretch + 64, u' ');
    page.replace(Stretch - 5, TableLayoutSignature.size(), TableLayoutSignature);
    int breaks = 0;
    EXPECT_TRUE(HoldsSignature(page, TableLayoutSignature, [&] { ++breaks; }));
    EXPECT_EQ(breaks, 0) << "found within the first stretch, which reaches into the next";
    // The page holds spaces and the other signature, so this search has to go through to the end.
    EXPECT_FALSE(HoldsSignature(page, ListLayoutSignature, [&] { ++breaks; }));
    EXPECT_EQ(breaks, 1);
}

} // namespace
