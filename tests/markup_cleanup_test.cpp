#include "parsing/chapter_index.h"
#include "parsing/chapter_text.h"
#include "tests/support/sinks.h"
#include "tests/support/test_text.h"

#include <gtest/gtest.h>

using namespace Module1;

namespace {

// Where the text stands: in a chapter's body, as a chapter title or as a chapter address of an index.
enum class Where { Body, Title, Address };

struct CleanupCase {
    const char* name;
    Where where;
    std::u16string written; // as the page has it
    std::u16string shown;   // as the reader gets it
};

const std::u16string ContentOpening = u"<div id=\"chapterContent\" class=\"content\" itemprop=\"acticleBody\"><p>";

// Every row goes through the public parsers, so that it also shows the cleanup is wired in.
std::u16string Shown(const CleanupCase& c) {
    if (c.where == Where::Body) {
        const std::u16string text = ExtractChapterText(ContentOpening + c.written + u"</p></div>", u"T");
        return text.substr(std::u16string_view(u"\r\nT\r\n").size());
    }
    const bool title = c.where == Where::Title;
    const std::u16string page = u"<div class=\"book_chapter chapter_newwidth\"><ul><li><a href=\"" +
                                (title ? u"x" : c.written) + u"\">" + (title ? c.written : u"t") + u"</a></li>";
    CollectingSink sink;
    ExtractChapterIndex(page, ListLayoutMarkers, sink);
    const std::vector<std::u16string>& reported = title ? sink.titles : sink.addresses;
    return reported.size() == 1 ? reported[0] : u"(nothing reported)";
}

class MarkupCleanup : public testing::TestWithParam<CleanupCase> {};

TEST_P(MarkupCleanup, ReaderSeesTextNotMarkup) { EXPECT_EQ(Shown(GetParam()), GetParam().shown); }

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupCleanup,
    testing::Values(
        // Tags
        CleanupCase{"tagsAroundWordsGo", Where::Body, u"a<b>b</b>c", u"abc"},
        CleanupCase{"leftoverWatermarkSpanGoes", Where::Body, u"<span class=\"watermark\">a</span>b", u"ab"},
        CleanupCase{"closingAndCommentTagsGo", Where::Body, u"a</div>b<!-- c -->d<!DOCTYPE x>e", u"abde"},
        CleanupCase{"lessThanBeforeNoLetterStays", Where::Body, u"1 < 2 <= 3 <3 <中>", u"1 < 2 <= 3 <3 <中>"},
        CleanupCase{"unclosedTagStaysWithAllBehindIt", Where::Body, u"a<b>c<d e", u"ac<d e"},
        CleanupCase{"tagRunsToTheNextGreaterThan", Where::Body, u"a<i title=\"1>2\">b", u"a2\">b"},
        // References
        CleanupCase{"commonNamedReferences", Where::Body, u"&nbsp;&amp;&lt;&gt;&quot;&hellip;&mdash;&ldquo;&rdquo;",
                    u"\u00A0&<>\"\u2026\u2014\u201C\u201D"},
        CleanupCase{"rareNamedReferencesOfTheFullSet", Where::Body,
                    u"&NotEqualTilde;&Afr;&zwnj;&CounterClockwiseContourIntegral;",
                    u"\u2242\u0338\U0001D504\u200C\u2233"},
        CleanupCase{"decimalAndHexadecimal", Where::Body, u"&#20013;&#x6587;&#X4E66;&#0065;", u"中文书A"},
        CleanupCase{"numericBeyondTheBasicPlane", Where::Body, u"&#x20000;&#131073;", u"\U00020000\U00020001"},
        CleanupCase{"numericC1ControlsAreReadAsWindows1252", Where::Body, u"&#150;&#x97;&#128;&#153;&#129;&#x9D;",
                    u"–—€™\u0081\u009D"},
        CleanupCase{"numericZeroSurrogateOrTooLargeIsReplaced", Where::Body,
                    u"&#0;&#xD800;&#57343;&#x110000;&#99999999999999999999;", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        CleanupCase{"unknownNameStays", Where::Body, u"&nosuch;&amp_x;", u"&nosuch;&amp_x;"},
        CleanupCase{"referenceWithoutSemicolonStays", Where::Body, u"&amp &lt1 &#65 &#x41", u"&amp &lt1 &#65 &#x41"},
        CleanupCase{"namesAreCaseSensitive", Where::Body, u"&AMP;&Amp;", u"&&Amp;"},
        CleanupCase{"bareAmpersandsStay", Where::Body, u"a & b &; &# &#; &#x; &", u"a & b &; &# &#; &#x; &"},
        CleanupCase{"overlongNameStays", Where::Body, u"&CounterClockwiseContourIntegralX;",
                    u"&CounterClockwiseContourIntegralX;"},
        // Order: tags first, then references, each once
        CleanupCase{"escapedTagShowsAsText", Where::Body, u"&lt;b&gt;x&lt;/b&gt;", u"<b>x</b>"},
        CleanupCase{"decodedAmpersandIsNotDecodedAgain", Where::Body, u"&amp;lt;&amp;#65;", u"&lt;&#65;"},
        CleanupCase{"referenceJoinedByARemovedTag", Where::Body, u"&am<i></i>p;", u"&"},
        // A body whose tag pass meets no "&" skips the reference pass: each of these still has one.
        CleanupCase{"referenceBehindRemovedTags", Where::Body, u"<b>x</b>y&amp;", u"xy&"},
        CleanupCase{"referenceBehindALessThanOpeningNoTag", Where::Body, u"1 < 2 &lt; 3", u"1 < 2 < 3"},
        CleanupCase{"referenceBehindAnUnclosedTag", Where::Body, u"a<b c &amp;", u"a<b c &"},
        // Titles and addresses from the index
        CleanupCase{"titleLosesTagsAndReferences", Where::Title, u"<span>第一章&nbsp;风起</span>", u"第一章\u00A0风起"},
        CleanupCase{"titleLosesTheSpacesItsTagsHid", Where::Title, u"<b> 第一章 风起 </b><i> </i>", u"第一章 风起"},
        CleanupCase{"titleWithEscapedTagShowsIt", Where::Title, u"&lt;序&gt; 开端", u"<序> 开端"},
        CleanupCase{"addressDecodesItsAmpersand", Where::Address, u"read?id=1&amp;c=2", u"read?id=1&c=2"},
        CleanupCase{"addressIsOnlyDecoded", Where::Address, u"a<b>c&#47;d", u"a<b>c/d"}),
    [](const testing::TestParamInfo<CleanupCase>& info) { return info.param.name; });

// The scan is hot: a title or address without markup reaches the sink as a view into the page.
TEST(MarkupCleanup, PlainTitlesAndAddressesAreNotCopied) {
    struct Sink : ChapterListSink {
        std::u16string_view page;
        int inside = 0;
        void Check(std::u16string_view text) {
            inside += text.data() >= page.data() && text.data() + text.size() <= page.data() + page.size();
        }
        void AddAddress(std::u16string_view address) override { Check(address); }
        void AddTitle(std::u16string_view title) override { Check(title); }
        void CountEntry() override {}
    } sink;
    const std::u16string page = u"<div class=\"book_chapter chapter_newwidth\"><li><a "
                                u"href=\"1.html\">一</a></li><li><a href=\"2.html\">二</a></li>";
    sink.page = page;
    ExtractChapterIndex(page, ListLayoutMarkers, sink);
    EXPECT_EQ(sink.inside, 4);
}

// The title comes from the chapter list, where it already is text: the pane shows it as the list does.
TEST(MarkupCleanup, ChapterTitleIsNotCleanedTwice) {
    EXPECT_EQ(ExtractChapterText(ContentOpening + u"&lt;x&gt;</p></div>", u"&lt; <b>"), u"\r\n&lt; <b>\r\n<x>");
}

} // namespace
