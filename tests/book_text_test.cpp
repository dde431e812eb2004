/*
 * Runs two text cleaners over tables of UTF-16 samples and compares the results exactly: one turns
 * raw chapter text into a trimmed paragraph a line, the other takes a page's title out of its
 * HTML. Both suites share one row type and one naming function, so a new case is a new row. A
 * plain test at the end checks the part built from a chapter page without a next link.
 */
#include "parsing/chapter_page_rule.h"
#include "parsing/chapter_paragraphs.h"
#include "parsing/page_title.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* name;
    // A view owns nothing, and the rows are kept until the tests run, so each one must point at a
    // literal or at other static storage.
    std::u16string_view text;
    std::u16string_view expected;
};

// googletest takes only letters, digits and underscores in such a name and wants it unique within
// its suite.
std::string CaseName(const testing::TestParamInfo<TextCase>& info) { return info.param.name; }

class ChapterParagraphsTest : public testing::TestWithParam<TextCase> {};

TEST_P(ChapterParagraphsTest, OneTrimmedParagraphALine) {
    EXPECT_EQ(Module1::ChapterParagraphs(GetParam().text), GetParam().expected);
}

// A \x escape takes in every hex digit after it, so a sample must not go on with a letter from a
// to f there. Tab is the control character that stays inside a line, while each lone surrogate
// half becomes one U+FFFD.
INSTANTIATE_TEST_SUITE_P(Cases, ChapterParagraphsTest,
                         testing::Values(TextCase{"crLfLinesSplit", u"甲\r\n乙", u"甲\n乙"},
                                         TextCase{"bareLfAndCrSplitToo", u"甲\n乙\r丙", u"甲\n乙\n丙"},
                                         TextCase{"runOfEmptyLinesCollapses", u"甲\r\n\r\n\r\n  \r\n乙", u"甲\n乙"},
                                         TextCase{"ideographicIndentIsNotKept", u"\u3000\u3000甲", u"甲"},
                                         TextCase{"noBreakSpacesTrimmed", u"\u00A0甲 \t", u"甲"},
                                         TextCase{"innerSpacesKept", u"甲 乙\u3000丙", u"甲 乙\u3000丙"},
                                         TextCase{"leadingAndTrailingBreaksDropped", u"\r\n\r\n甲\r\n", u"甲"},
                                         TextCase{"onlyBlanksGiveNothing", u" \r\n\u3000\r\n", u""},
                                         TextCase{"controlCharactersReplaced", u"甲\x01乙\x1F丙\t丁",
                                                  u"甲\uFFFD乙\uFFFD丙\t丁"},
                                         TextCase{"loneSurrogatesReplaced", u"甲\xD800乙\xDC00", u"甲\uFFFD乙\uFFFD"},
                                         TextCase{"surrogatePairsKept", u"\U0002000B", u"\U0002000B"},
                                         TextCase{"nonCharactersReplaced", u"甲\uFFFE\uFFFF", u"甲\uFFFD\uFFFD"}),
                         CaseName);

// A title element behind a large body is some drawing's, not the page's.
std::u16string_view LongBodyThenTitle() {
    // Static because the caller gets only a view of it. The 71,680 characters in front put the
    // title beyond the part of the page in which one is accepted.
    static const std::u16string page = u"<body>" + std::u16string(70 * 1024, u'字') + u"<title>迟</title>";
    return page;
}

class PageTitleTest : public testing::TestWithParam<TextCase> {};

TEST_P(PageTitleTest, TitleElementAsText) { EXPECT_EQ(Module1::PageTitle(GetParam().text), GetParam().expected); }

// Hex 4E66 and decimal 20070 are the same character, hence the doubled one in the expected text.
// "&copy" without its semicolon comes back untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageTitleTest,
    testing::Values(TextCase{"plainTitle", u"<html><head><title>异能禁区</title></head>", u"异能禁区"},
                    TextCase{"upperCaseTag", u"<TITLE>书名</TITLE>", u"书名"},
                    TextCase{"attributesOnTag", u"<title lang=\"zh\">书名</title>", u"书名"},
                    TextCase{"blanksCollapsedAndTrimmed", u"<title>\r\n  书名 \t 最新章节 </title>", u"书名 最新章节"},
                    TextCase{"referencesDecoded", u"<title>甲&amp;乙 &#x4E66;&#20070; &lt;3&gt;</title>",
                             u"甲&乙 书书 <3>"},
                    TextCase{"unknownReferenceKept", u"<title>a &copy b</title>", u"a &copy b"},
                    TextCase{"noTitleGivesNothing", u"<html><body>正文</body></html>", u""},
                    TextCase{"unclosedTitleGivesNothing", u"<title>书名", u""},
                    TextCase{"firstTitleOnly", u"<title>一</title><svg><title>二</title></svg>", u"一"},
                    TextCase{"titleFarInTheBodyIsNoBookTitle", LongBodyThenTitle(), u""}),
    CaseName);

TEST(SinglePageChapter, headingLinesGoAndNoNextPageIsNamed) {
    const std::u16string page = u"<div id=\"chapterContent\" class=\"content\" itemprop=\"acticleBody\"><p>一段</p><p>"
                                u"二段</p></div>";
    const Module1::ChapterPagePart part = Module1::SinglePageChapter(page, u"http://a.example/1.html", u"第一章", 1);
    // The part joins its paragraphs with CR LF, unlike ChapterParagraphs, which joins them with a
    // bare LF.
    EXPECT_EQ(part.text, u"一段\r\n二段");
    EXPECT_FALSE(part.nextPageAddress);
}

} // namespace
