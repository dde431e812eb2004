/*
 * Runs TextBetween over a table of texts and marker pairs, where a missing or misplaced marker has
 * to give an empty text and not a failure.
 */
#include "parsing/text_between.h"

#include <gtest/gtest.h>

using Module1::TextBetween;

namespace {

// The name becomes part of the test's name, so it must be unique in the table and hold no spaces
// or punctuation.
struct BetweenCase {
    const char* name;
    std::u16string_view text;
    std::u16string_view opening;
    std::u16string_view closing;
    std::u16string_view expected;
};

class TextBetweenTest : public testing::TestWithParam<BetweenCase> {};

TEST_P(TextBetweenTest, CutsBetweenFirstMarkers) {
    const BetweenCase& c = GetParam();
    EXPECT_EQ(TextBetween(c.text, c.opening, c.closing), c.expected);
}

// Both markers count by their first place in the whole text. In "x]ab[cd]" the first "]" is at
// index 1, before the "[" at 4, so the result is empty although another "]" follows. In "a<ab>c"
// the opening covers 1 to 3 and "ab" is first met at 2, inside it: empty again.
INSTANTIATE_TEST_SUITE_P(Cases, TextBetweenTest,
                         testing::Values(BetweenCase{"plainPair", u"ab[cd]ef", u"[", u"]", u"cd"},
                                         BetweenCase{"laterPairsIgnored", u"ab[cd]ef[gh]", u"[", u"]", u"cd"},
                                         BetweenCase{"closingBeforeOpeningGivesEmpty", u"x]ab[cd]", u"[", u"]", u""},
                                         BetweenCase{"markersSideBySide", u"ab[]cd", u"[", u"]", u""},
                                         BetweenCase{"noClosingMarker", u"ab[cd", u"[", u"]", u""},
                                         BetweenCase{"noOpeningMarker", u"abcd]ef", u"[", u"]", u""},
                                         BetweenCase{"emptyText", u"", u"[", u"]", u""},
                                         BetweenCase{"closingIsTailOfOpening", u"a<ab>c", u"<ab", u"ab", u""},
                                         BetweenCase{"laterOpeningMarkerIsKept", u"[a[b]", u"[", u"]", u"a[b"}),
                         [](const testing::TestParamInfo<BetweenCase>& info) { return info.param.name; });

} // namespace
