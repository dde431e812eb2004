/*
 * Checks the judgement that tells a real chapter from a block page, an empty page, a fragment or
 * another chapter's text. A page is reduced to paragraphs, then judged by its title, the page's
 * own title, the installed phrase table and the chapters kept so far. Single cases fix each kind
 * and its near misses. The last test runs fixtures and several hundred generated chapters through
 * the same path and demands that each fixture is found and no chapter is flagged.
 */
#include "parsing/chapter_by_rules.h"
#include "parsing/chapter_paragraphs.h"
#include "parsing/chapter_text.h"
#include "parsing/chapter_verdict.h"
#include "parsing/page_title.h"
#include "tests/sample/sample_pages.h"
#include "tests/support/test_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

using namespace Module1;

namespace {

BlockPhrases InstalledPhrases() {
    // Binary mode hands the bytes on as they are, line endings included. A file that cannot be
    // opened raises no error here: the table is then filled from an empty string.
    std::ifstream in(std::string(READER_DATA_DIR) + "/block_phrases.txt", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    BlockPhrases phrases;
    phrases.AddLines(U16(bytes.str()));
    return phrases;
}

const BlockPhrases& Phrases() {
    // Read once on first use and then shared, hence const; a test that needs phrases of its own
    // builds its own table.
    static const BlockPhrases phrases = InstalledPhrases();
    return phrases;
}

// A page's text as a layout reads it: the sample site's <div id="content"> where the page has one, otherwise
// the whole body, as a site layout whose markers still match an error page would.
std::u16string CleanedText(std::u16string_view page) {
    ChapterRules rules;
    rules.start = page.find(u"<div id=\"content\">") != std::u16string_view::npos ? u"<div id=\"content\">" : u"<body>";
    // Chosen from the start just set, so that the two markers always belong together.
    rules.end = rules.start == u"<body>" ? u"</body>" : u"</div>";
    // The breaks must become line ends before ChapterParagraphs runs, since it splits on those.
    rules.replacements.push_back({u"<br />", u"\r\n", nullptr});
    return ChapterParagraphs(ChapterContinuationText(page, rules));
}

// A chapter of so many paragraphs (about 100 characters each) drawn from a pool of sentences, different
// for every seed, as the chapters of a real book are.
std::u16string LongChapter(int seed, int paragraphs) {
    static const char* const Sentences[] = {
        "夜色渐深，",         "山风穿过竹林，",   "他握紧了手中的长剑。", "远处传来钟声，",
        "少年抬头望向星空。", "雨落在青石板上，", "客栈里灯火通明，",     "掌柜拨着算盘，",
        "她轻轻叹了一口气。", "马蹄声由远及近，", "城门早已关上，",       "老者捋着胡须笑道：“不急。”",
        "火光映红了半边天，", "江面上起了雾，",   "谁也没有再开口。",     "一切才刚刚开始。"};
    // The standard fixes the output of this generator, and plain remainders are used instead of a
    // distribution, whose results may differ between libraries. The same seed and length therefore
    // give the same text everywhere, which the same-text cases rely on.
    std::minstd_rand random(static_cast<unsigned>(seed));
    std::string text;
    for (int p = 0; p < paragraphs; ++p) {
        if (p > 0) {
            text += "\n";
        }
        // 10 to 17 sentences of about 8 characters each.
        const int sentences = 10 + static_cast<int>(random() % 8);
        for (int i = 0; i < sentences; ++i) {
            text += Sentences[random() % std::size(Sentences)];
        }
    }
    return U16(text);
}

struct BlockFixture {
    const char* file;
    Suspicion kind;
};

class BlockFixtures : public testing::TestWithParam<BlockFixture> {};

TEST_P(BlockFixtures, AreSuspectOfTheirKind) {
    const std::u16string page = U16(ReadFixture(std::string("block/") + GetParam().file));
    KeptChapters kept;
    // One kept chapter of about 3,000 characters, under another title, gives the judgement
    // something to compare with.
    kept.Keep(LongChapter(1, 30), u"第1章");
    // The page title is passed separately because CleanedText reads only from the body, and for
    // some pages the title is the only sign.
    const ChapterVerdict verdict = JudgeChapter(CleanedText(page), u"第12章 夜访", PageTitle(page), Phrases(), kept);
    EXPECT_EQ(verdict.kind, GetParam().kind) << U8(verdict.reason);
    EXPECT_FALSE(verdict.reason.empty());
}

INSTANTIATE_TEST_SUITE_P(OnePagePerKind, BlockFixtures,
                         testing::Values(BlockFixture{"rate_limit.html", Suspicion::BlockPage},
                                         BlockFixture{"typing_placeholder.html", Suspicion::BlockPage},
                                         BlockFixture{"updating.html", Suspicion::BlockPage},
                                         BlockFixture{"captcha.html", Suspicion::BlockPage},
                                         BlockFixture{"unfinished.html", Suspicion::BlockPage},
                                         BlockFixture{"service_unavailable.html", Suspicion::BlockPage},
                                         BlockFixture{"bad_gateway.html", Suspicion::BlockPage},
                                         // Long pages of script and text: only their <title> tells.
                                         BlockFixture{"browser_check.html", Suspicion::BlockPage},
                                         BlockFixture{"access_denied.html", Suspicion::BlockPage},
                                         BlockFixture{"empty_content.html", Suspicion::Empty},
                                         BlockFixture{"fragment.html", Suspicion::Short}),
                         [](const testing::TestParamInfo<BlockFixture>& info) {
                             std::string name = info.param.file;
                             // Cut at the dot, which googletest does not allow in a test name:
                             // rate_limit.html becomes rate_limit.
                             return name.substr(0, name.find('.'));
                         });

struct JudgeCase {
    const char* name;
    // One paragraph a line, as ChapterParagraphs returns them.
    std::u16string paragraphs;
    std::u16string title;
    std::u16string pageTitle;
    std::size_t keptMedianParagraphs; // kept chapters of this many sample paragraphs (about 100 characters each)
    Suspicion kind;
};

class JudgeCases : public testing::TestWithParam<JudgeCase> {};

TEST_P(JudgeCases, GiveTheKind) {
    const JudgeCase& c = GetParam();
    KeptChapters kept;
    // With 0 the loop does not run and there is no history to compare with. Otherwise seeds 1 to 5
    // are kept as chapters 1 to 5, so a row that uses LongChapter(2, 20) with a median of 20
    // repeats the kept chapter 2 exactly.
    for (int i = 1; i <= 5 && c.keptMedianParagraphs > 0; ++i) {
        kept.Keep(LongChapter(i, static_cast<int>(c.keptMedianParagraphs)), U16("第" + std::to_string(i) + "章"));
    }
    const ChapterVerdict verdict = JudgeChapter(c.paragraphs, c.title, c.pageTitle, Phrases(), kept);
    EXPECT_EQ(verdict.kind, c.kind) << U8(verdict.reason);
    // A reason is given exactly when the chapter is suspect.
    EXPECT_EQ(verdict.reason.empty(), c.kind == Suspicion::None);
}

// Seeds 40 and 41 lie outside the kept 1 to 5, so this text cannot pass for a double. About 30
// paragraphs surround the phrase.
const std::u16string Quoting =
    LongChapter(40, 20) + U16("\n掌柜的摆摆手：“访问太频繁了，请稍后再试。”众人大笑。\n") + LongChapter(41, 10);
// Its length has to fall between a tenth of a 20-paragraph chapter, about 200 characters, and a
// tenth of a 40-paragraph one, about 400. The two median rows depend on that.
const std::u16string ShortReal = U16(std::string(SamplePages::Paragraph(7, 1)) + "\n" + SamplePages::Paragraph(7, 2) +
                                     "\n" + SamplePages::Paragraph(7, 3));

// A first line that repeats the chapter title is set aside before judging, so the title alone
// counts as empty and a double is still found beneath it. A phrase in the page title marks even a
// long page, unless the chapter's own title contains it.
INSTANTIATE_TEST_SUITE_P(
    KindsAndNearMisses, JudgeCases,
    testing::Values(
        JudgeCase{"titleLineAloneIsEmpty", U16("第9章 远行\n\u3000"), U16("第9章 远行"), u"", 0, Suspicion::Empty},
        JudgeCase{"underAHundredIsShort", U16("他走了。"), U16("第9章"), u"", 0, Suspicion::Short},
        JudgeCase{"realShortChapterOverAHundredIsNotSuspect", ShortReal, U16("第9章"), u"", 0, Suspicion::None},
        JudgeCase{"aTenthOfALongBooksMedianIsShort", ShortReal, U16("第9章"), u"", 40, Suspicion::Short},
        JudgeCase{"overATenthOfTheMedianIsNot", ShortReal, U16("第9章"), u"", 20, Suspicion::None},
        JudgeCase{"longChapterQuotingABlockPhraseIsNotSuspect", Quoting, U16("第9章"), u"", 20, Suspicion::None},
        JudgeCase{"shortPageWithABlockPhrase", U16("服务器繁忙，请稍后再试"), U16("第9章"), u"", 0,
                  Suspicion::BlockPage},
        JudgeCase{"blockPhraseInTheTitleOfALongPage", LongChapter(3, 30), U16("第9章"), U16("Just a moment..."), 0,
                  Suspicion::BlockPage},
        JudgeCase{"letterCaseAside", U16("ACCESS DENIED"), U16("第9章"), u"", 0, Suspicion::BlockPage},
        JudgeCase{"chapterNamedLikeAPhraseIsNotABlockPage", LongChapter(3, 30), U16("第9章 验证码"),
                  U16("第9章 验证码_示例书_示例小说网"), 0, Suspicion::None},
        JudgeCase{"anotherTitlesTextIsSameText", LongChapter(2, 20), U16("第9章"), u"", 20, Suspicion::SameText},
        JudgeCase{"sameTextAfterARepeatedTitleLine", U16("第9章\n") + LongChapter(2, 20), U16("第9章"), u"", 20,
                  Suspicion::SameText}),
    [](const testing::TestParamInfo<JudgeCase>& info) { return info.param.name; });

TEST(SuspectChapter, SameTextUnderItsOwnTitleIsNoDouble) {
    KeptChapters kept;
    kept.Keep(LongChapter(2, 20), u"第2章");
    // Only a different title makes equal text a double, so a chapter judged again after it was
    // kept is not held against itself.
    EXPECT_FALSE(JudgeChapter(LongChapter(2, 20), u"第2章", u"", Phrases(), kept).Suspect());
}

TEST(SuspectChapter, PhraseTableSkipsCommentsAndTakesAReadersLines) {
    BlockPhrases phrases;
    phrases.AddLines(u"# 注释 请稍后再试\r\n\r\n  本站维护中  \r\n");
    // The comment line contains this very phrase, so finding it would mean the line had been taken
    // as an entry.
    EXPECT_EQ(phrases.FoundIn(u"请稍后再试"), nullptr);
    // Stops the test on null, since the next line dereferences the pointer. The phrase comes back
    // without the spaces around it in the table.
    ASSERT_NE(phrases.FoundIn(u"抱歉，本站维护中。"), nullptr);
    EXPECT_EQ(*phrases.FoundIn(u"抱歉，本站维护中。"), u"本站维护中");
    EXPECT_EQ(SuspectLine(u"正文只有 4 个字"), U16("【本章内容可能不完整：正文只有 4 个字】"));
}

// The rates the classifier gives: every fixture found, and no sample-site or generated chapter taken for a
// block page, a double or a fragment, read as a download reads a book, chapter after chapter.
TEST(SuspectChapter, RatesOnFixturesAndOnRealChapters) {
    // The same eleven files as in OnePagePerKind; a new fixture has to be added in both places.
    const char* const fixtures[] = {
        "rate_limit.html",    "typing_placeholder.html",  "updating.html",    "captcha.html",
        "unfinished.html",    "service_unavailable.html", "bad_gateway.html", "browser_check.html",
        "access_denied.html", "empty_content.html",       "fragment.html"};
    int found = 0;
    for (const char* file : fixtures) {
        const std::u16string page = U16(ReadFixture(std::string("block/") + file));
        // Judged with an empty history, so each page must be suspect by itself. Any kind counts as
        // found here.
        found += JudgeChapter(CleanedText(page), u"第12章 夜访", PageTitle(page), Phrases(), {}).Suspect() ? 1 : 0;
    }

    int real = 0;
    int flagged = 0;
    const auto judge = [&](KeptChapters& kept, const std::u16string& paragraphs, const std::u16string& title,
                           const std::u16string& pageTitle) {
        const ChapterVerdict verdict = JudgeChapter(paragraphs, title, pageTitle, Phrases(), kept);
        ++real;
        if (verdict.Suspect()) {
            ++flagged;
            // Records the failure and goes on, so one run lists every chapter wrongly flagged and
            // the rate is complete.
            ADD_FAILURE() << U8(title) << ": " << U8(verdict.reason);
        }
        // Kept only after the verdict, so a chapter is measured against those before it.
        kept.Keep(paragraphs, title);
    };
    // Each of the sample site's three sites is a book of its own.
    KeptChapters bookCon;
    KeptChapters content;
    KeptChapters dl;
    for (int n = 1; n <= SamplePages::DlSiteChapters; ++n) {
        const std::u16string title = U16(SamplePages::ChapterTitle(n));
        const std::u16string first = U16(SamplePages::BookConChapterPage(n, 4 + n % 9, "示例小说网"));
        judge(bookCon, ChapterParagraphs(ExtractChapterText(first, title)), title, PageTitle(first));
        const std::u16string second = U16(SamplePages::ContentChapterPage(n + 100, 3 + n % 7));
        judge(content, ChapterParagraphs(ExtractChapterText(second, title)), title, PageTitle(second));
        const std::u16string third = U16(SamplePages::DlChapterPage(n, 1));
        const std::u16string rest = U16(SamplePages::DlChapterPage(n, 2));
        // Both pages are cleaned on their own and judged as one chapter. The line break keeps the
        // last paragraph of the first page apart from the first of the second.
        judge(dl, CleanedText(third) + u"\n" + CleanedText(rest), title, PageTitle(third));
    }
    // A long book: chapters of 1,500 to 9,000 characters, one in ten quoting a block phrase in its dialogue.
    std::minstd_rand random(25);
    KeptChapters book;
    for (int n = 1; n <= 300; ++n) {
        // 15 to 89 paragraphs, with a different seed for each chapter so that no two share a text.
        std::u16string text = LongChapter(n * 7, 15 + static_cast<int>(random() % 75));
        if (n % 10 == 0) {
            // The quote sits between two stretches of story, in a chapter of at least 20
            // paragraphs, where a phrase must not count.
            text += U16("\n“验证码都不知道？访问太频繁就请稍后再试！”他冷笑一声。\n") + LongChapter(n * 11, 5);
        }
        const std::u16string title = U16("第" + std::to_string(n) + "章 长夜" + std::to_string(n));
        judge(book, text, title, title + U16(" - 长夜书 - 示例小说网"));
    }

    const int fixtureCount = static_cast<int>(std::size(fixtures));
    // Printed before the checks, so the figures also appear when they fail.
    std::cout << "suspect-chapter rates: fixtures found " << found << "/" << fixtureCount << ", false positives "
              << flagged << "/" << real << " real chapters\n";
    EXPECT_EQ(found, fixtureCount);
    EXPECT_EQ(flagged, 0);
}

} // namespace
