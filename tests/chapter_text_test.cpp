/*
 * Checks the reading text taken from a chapter page in either of two layouts, with line breaks
 * compared to the character. Two fixtures cover ordinary pages, and small pages built here cover
 * missing, reordered and misplaced markers.
 */
#include "parsing/chapter_text.h"
#include "tests/support/test_text.h"

#include <gtest/gtest.h>

using Module1::ExtractChapterText;

namespace {

const std::u16string Title = U16("第一章 风起");
// A recognised layout puts this title line first even if no body is found. A page of neither
// layout gives an empty string instead.
const std::u16string Head = u"\r\n" + Title + u"\r\n";

// The addition div closes the body, so after is text beyond its end.
std::u16string BookCon(std::u16string_view body, std::u16string_view after = u"") {
    return u"<div class=\"wrap book_reader\"><div class=\"book_con\">" + std::u16string(body) +
           u"<div class=\"addition\">" + std::u16string(after);
}

// A watermark runs from its span to the next "</span></p><p>", and that whole stretch becomes one
// line break.
const std::u16string Mark = u"<span class=\"watermark\">WM</span></p><p>";

TEST(ChapterText, BookConFixtureLosesEveryWatermarkAndTagAndBreaksParagraphs) {
    const std::u16string page = U16(ReadFixture("chapter_book_con.html"));
    EXPECT_EQ(ExtractChapterText(page, Title),
              Head + U16("\r\n第一段文字。\r\n\r\n\r\n第二段文字。\r\n\r\n\r\n第三段强调\r\n文字。\r\n\n"));
}

TEST(ChapterText, ChapterContentFixtureJoinsParagraphsWithSingleBreaksAndDecodesReferences) {
    const std::u16string page = U16(ReadFixture("chapter_content.html"));
    // The no-break space is still in the text at this stage.
    EXPECT_EQ(ExtractChapterText(page, Title), Head + U16("第一段。\r\n第二段，\u00A0有实体。\r\n第三段。"));
}

struct ChapterCase {
    const char* name;
    std::u16string page;
    std::u16string expected;
};

class ChapterTextCases : public testing::TestWithParam<ChapterCase> {};

TEST_P(ChapterTextCases, GivesTheReadingText) {
    EXPECT_EQ(ExtractChapterText(GetParam().page, Title), GetParam().expected);
}

// In the book_con rows <p>, </p> and </span> each turn into one CR LF. The first watermark sets
// what is removed, so a later one with other text, XY, stays. Where "real" stands before the
// closing sequence, it goes with the watermark. The end of a content body is looked for from the
// top of the page, so an earlier "</p></div>" leaves only the title.
INSTANTIATE_TEST_SUITE_P(
    Pages, ChapterTextCases,
    testing::Values(
        ChapterCase{"neitherLayoutGivesEmpty", u"<html><div itemprop=\"articleBody\"><p>x</p></div>", u""},
        ChapterCase{"bothLayoutsGiveChapterContentResult",
                    BookCon(u"<p>a</p>") +
                        u"<div id=\"chapterContent\" class=\"content\" itemprop=\"acticleBody\"><p>b</p></div>",
                    Head + u"b"},
        ChapterCase{"bookConWithoutBodyGivesTitleOnly", u"<div class=\"wrap book_reader\"><p>x</p>", Head},
        ChapterCase{"bookConWithoutWatermarkStillBreaksParagraphs", BookCon(u"<p>a</p><p>b</span></p>"),
                    Head + u"\r\na\r\n\r\nb\r\n\r\n"},
        ChapterCase{"differentWatermarkLeavesItsText",
                    BookCon(u"<p>a</p><p>" + Mark + u"b</p><p><span class=\"watermark\">XY</span></p><p>c</p>"),
                    Head + u"\r\na\r\n\r\n\r\nb\r\n\r\nXY\r\n\r\n\r\nc\r\n"},
        ChapterCase{"watermarkWithoutDirectParagraphBreakRunsToNextOne",
                    BookCon(u"<p><span class=\"watermark\">WM</span>real</span></p><p>b</p>"), Head + u"\r\n\r\nb\r\n"},
        ChapterCase{"watermarkPastClosingMarkerStillReplacesTags",
                    BookCon(u"<p>a</p><span class=\"watermark\">WM", u"</span></p><p>"), Head + u"\r\na\r\nWM"},
        ChapterCase{"contentWithOtherAttributeOrderGivesTitleOnly",
                    u"<div class=\"content\" id=\"chapterContent\" itemprop=\"acticleBody\"><p>a</p></div>", Head},
        ChapterCase{"contentWithSpaceBeforeFirstParagraphGivesTitleOnly",
                    u"<div id=\"chapterContent\" class=\"content\" itemprop=\"acticleBody\"> <p>a</p></div>", Head},
        ChapterCase{
            "firstClosingOfPageEndsContentBody",
            u"<p>x</p></div><div id=\"chapterContent\" class=\"content\" itemprop=\"acticleBody\"><p>a</p></div>",
            Head}),
    [](const testing::TestParamInfo<ChapterCase>& info) { return info.param.name; });

} // namespace
