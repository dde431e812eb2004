/*
 * Checks that a text search which ignores width, Latin case and line breaks still reports its hits
 * as positions in the original text. Each table row goes through one test body, which compares the
 * complete list of hits, so a missing, extra or misordered one fails.
 */
#include "parsing/folded_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FoldCase {
    const char* name;
    std::u16string text;
    std::u16string query;
    std::vector<std::pair<std::size_t, std::size_t>> hits; // start, end in the original text
};

class FoldedTextFinds : public testing::TestWithParam<FoldCase> {};

TEST_P(FoldedTextFinds, everyHitInOriginalUnits) {
    const FoldCase& c = GetParam();
    std::vector<std::pair<std::size_t, std::size_t>> found;
    for (const Module1::FoldedText::Hit& hit : Module1::FoldedText(c.text).FindAll(c.query)) {
        found.emplace_back(hit.start, hit.end);
    }
    EXPECT_EQ(found, c.hits);
}

// Ends are exclusive and positions count UTF-16 units. Where a break splits 天地, 天 is at 0, the
// break at 1 and 2 and 地 at 3, giving 0 to 4; a break after the last matched character stays
// outside. 𠀀 fills two units, so after one character it gives 1 to 3. In aaaa the second aa starts
// where the first ended, at 2.
INSTANTIATE_TEST_SUITE_P(
    Rules, FoldedTextFinds,
    testing::Values(FoldCase{"fullWidthTextMatchesHalfWidthQuery", u"他说ＡＢＣ１２３。", u"abc123", {{2, 8}}},
                    FoldCase{"halfWidthTextMatchesFullWidthQuery", u"第 12 章 Hello", u"ＨＥＬＬＯ", {{7, 12}}},
                    FoldCase{"latinCaseIsIgnored", u"Hello World world", u"WORLD", {{6, 11}, {12, 17}}},
                    FoldCase{"hitAcrossLineBreakIncludesTheBreak", u"天\r\n地玄黄", u"天地", {{0, 4}}},
                    FoldCase{"hitBeforeLineBreakStopsAtIt", u"天地\r\n玄黄", u"天地", {{0, 2}}},
                    FoldCase{"oneCharacterQueryFindsEveryOne", u"的的x的", u"的", {{0, 1}, {1, 2}, {3, 4}}},
                    FoldCase{"twoCharacterQuery", u"少年看着少年", u"少年", {{0, 2}, {4, 6}}},
                    FoldCase{"hitsDoNotOverlap", u"aaaa", u"aa", {{0, 2}, {2, 4}}},
                    FoldCase{
                        "operatorCharactersAreLiteral", u"他写下 \"a\" AND b* ^c NEAR", u"\"a\" and b* ^c", {{4, 17}}},
                    FoldCase{"extensionBCharacterIsOneHit", u"字𠀀字", u"𠀀", {{1, 3}}},
                    FoldCase{"loneSurrogateIsSearchedAsItself",
                             std::u16string(u"a") + char16_t(0xD800) + u"b",
                             std::u16string(1, char16_t(0xD800)),
                             {{1, 2}}},
                    FoldCase{"queryOfLineBreaksFindsNothing", u"a\r\nb", u"\r\n", {}},
                    FoldCase{"ideographicSpaceMatchesSpace", u"两　人", u"两 人", {{0, 3}}},
                    FoldCase{"noHit", u"天地玄黄", u"宇宙", {}}),
    [](const testing::TestParamInfo<FoldCase>& info) { return std::string(info.param.name); });

} // namespace
