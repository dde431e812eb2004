/*
 * Holds the text primitives to their edge cases, with tables and literals for the small ones and
 * generated texts for Find. Positions count from 1 and 0 means not found, so the comparisons with
 * the standard search add one to its index and turn npos into 0. Failing calls go through
 * FailureNumberOf, which reduces what was caught to a number to compare.
 */
#include "parsing/text_primitives.h"
#include "tests/support/failure_of.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace Module1;

namespace {

// Both start and expected count from 1; an expected 0 means no match.
struct FindCase {
    const char* name;
    Position start;
    std::u16string_view text;
    std::u16string_view marker;
    Position expected;
};

class FindTest : public testing::TestWithParam<FindCase> {};

TEST_P(FindTest, FindsFirstOccurrenceAtOrAfterStart) {
    const FindCase& c = GetParam();
    EXPECT_EQ(Find(c.start, c.text, c.marker), c.expected);
}

// From start 2 the match at 1 in "abab" is already passed, so the answer is 3, counted from the
// start of the text and not from start. An empty marker gives start itself, but in an empty text
// even that gives 0. In falseCandidatesSkipped ten two-unit pairs each begin with the marker's
// first unit, which puts the real match at 21.
INSTANTIATE_TEST_SUITE_P(
    Edges, FindTest,
    testing::Values(FindCase{"emptyTextNeverMatches", 1, u"", u"a", 0},
                    FindCase{"emptyTextWithEmptyMarkerGivesZero", 1, u"", u"", 0},
                    FindCase{"startOnePastEndGivesZero", 4, u"abc", u"c", 0},
                    FindCase{"startOnLastUnitFindsIt", 3, u"abc", u"c", 3},
                    FindCase{"emptyMarkerGivesStart", 2, u"abc", u"", 2},
                    FindCase{"caseIsNotFolded", 1, u"<script src=\"Jquery-1.4.2.min.js\">", u"jquery-1.4.2.min.js", 0},
                    FindCase{"secondOccurrenceFromTwo", 2, u"abab", u"ab", 3},
                    FindCase{"markerStraddlingEndIsNotFound", 1, u"xxab", u"abc", 0},
                    FindCase{"markerLongerThanText", 1, u"ab", u"abc", 0},
                    FindCase{"matchInsideVectorBlock", 1, u"0123456789abcdefghij<td", u"<td", 21},
                    FindCase{"matchAcrossVectorBlocks", 1, u"0123456<td class=xxxxxxxxxxxxxxx", u"<td class=", 8},
                    FindCase{"lastPossibleCandidate", 1, u"0123456789abcdefXY", u"XY", 17},
                    FindCase{"falseCandidatesSkipped", 1, u"<a<b<c<d<e<f<g<h<i<j<td>", u"<td>", 21},
                    FindCase{"nonAsciiMarker", 1, u"目录：第一章", u"第一章", 4}),
    [](const testing::TestParamInfo<FindCase>& info) { return info.param.name; });

// One piece in seven is the marker and the others share its "<", so a search that trusts the first
// unit goes wrong. Starts behind the last marker cover the answer 0.
TEST(FindLongText, AgreesWithStandardSearchAtEveryStart) {
    std::u16string text;
    for (int i = 0; i < 300; ++i) {
        text += (i % 7 == 0) ? u"</td>" : u"<tx";
    }
    const std::u16string_view marker = u"</td>";
    for (Position start = 1; start <= static_cast<Position>(text.size()); ++start) {
        const auto expected = text.find(marker, static_cast<std::size_t>(start - 1));
        ASSERT_EQ(Find(start, text, marker), expected == std::u16string::npos ? 0 : static_cast<Position>(expected + 1))
            << "start " << start;
    }
}

// Texts over the markers' own few units, so that near misses crowd every vector step, cut to every
// length so that each marker also meets the end of the text at every offset of a step.
TEST(FindLongText, AgreesWithStandardSearchForMarkersOfEveryWidth) {
    // The fixed seed and the plain remainder give the same text on every run and platform; a
    // standard distribution may differ between libraries.
    std::mt19937 random(12);
    const std::u16string alphabet = u"<>/\"= tdax";
    std::u16string text(700, u' ');
    for (char16_t& unit : text) {
        unit = alphabet[random() % alphabet.size()];
    }
    for (const std::u16string_view marker :
         {u"<", u"\">", u"</td>", u"<td a=\"", u" <td class=", u"<td a=\"d\"", u"<td class=\"c\"><a",
          u"<div class=\"book_chapter chapter_newwidth\">", u"\"\"\"\"\"\"\"\""}) {
        // A fresh copy for each marker, so that occurrences planted for one do not pile up for the
        // next.
        std::u16string page = text;
        // Random units would hardly ever spell the longer markers. Each is written over as many
        // units as it has, so the page stays 700 long.
        for (std::size_t at = 13; at + marker.size() < page.size(); at += 97) { // some real occurrences
            page.replace(at, marker.size(), marker);
        }
        // The cuts run through and before the last planted marker. "</td>" planted at index 692
        // covers 692 to 696: length 699 keeps it whole, 695 takes its last two units, and 691 ends
        // before it.
        for (std::size_t length : {page.size(), page.size() - 1, page.size() - 5, page.size() - 9, std::size_t{40}}) {
            const std::u16string_view cut = std::u16string_view(page).substr(0, length);
            for (Position start = 1; start <= static_cast<Position>(cut.size()); ++start) {
                const auto expected = cut.find(marker, static_cast<std::size_t>(start - 1));
                ASSERT_EQ(Find(start, cut, marker),
                          expected == std::u16string::npos ? 0 : static_cast<Position>(expected + 1))
                    << "marker " << marker.size() << " units, length " << length << ", start " << start;
            }
        }
    }
}

// A count beyond the end is clipped, and a start one past the end gives an empty text instead of a
// failure.
TEST(Cut, EdgesOfTheText) {
    EXPECT_EQ(Cut(u"abcdef", 4, 100), u"def");
    EXPECT_EQ(Cut(u"abc", 4, 1), u"");
    EXPECT_EQ(Cut(u"abc", 2, 0), u"");
    EXPECT_EQ(Cut(u"abc", 1, 2), u"ab");
}

TEST(TrimSpaces, RemovesOnlyU0020) {
    EXPECT_EQ(TrimSpaces(u"  ab\r\n  "), u"ab\r\n");
    EXPECT_EQ(TrimSpaces(u"\t a \u3000"), u"\t a \u3000");
    EXPECT_EQ(TrimSpaces(u"\u00A0x\u00A0"), u"\u00A0x\u00A0");
    EXPECT_EQ(TrimSpaces(u"    "), u"");
    EXPECT_EQ(TrimSpaces(u""), u"");
}

// In "aaa" the first two units are replaced and the scan goes on at the third, giving "ba" and not
// "ab". Replacing "x" by "xx" ends because the inserted text is not searched again.
// ReplacedIfFound answers nullopt when there was nothing to replace.
TEST(ReplaceAll, ScansLeftToRightWithoutOverlapOrRescan) {
    EXPECT_EQ(ReplaceAll(u"aaa", u"aa", u"b"), u"ba");
    EXPECT_EQ(ReplaceAll(u"<p>a</p>", u"<p>", u"\r\n"), u"\r\na</p>");
    EXPECT_EQ(ReplaceAll(u"xax", u"x", u"xx"), u"xxaxx");
    EXPECT_EQ(ReplaceAll(u"", u"x", u"y"), u"");
    EXPECT_EQ(ReplacedIfFound(u"a<p>b<p>", u"<p>", u"\r\n"), u"a\r\nb\r\n");
    EXPECT_EQ(ReplacedIfFound(u"a<p>b", u"<b>", u"\r\n"), std::nullopt);
}

TEST(ToLower, OnlyLettersChange) { EXPECT_EQ(ToLower(u"Charset=UTF-8 中文"), u"charset=utf-8 中文"); }

// Halves round to the even neighbour, 2.5 to 2 and 3.5 to 4, so adding 0.5 and truncating would
// fail here. Spaces around a number and a leading plus are accepted.
TEST(Numbers, CounterRoundTrip) {
    EXPECT_EQ(NumberToText(int32_t{0}), u"0");
    EXPECT_EQ(NumberToText(TextToNumber(u"0") + 1), u"1");
    EXPECT_EQ(NumberToText(int16_t{-12}), u"-12");
    EXPECT_EQ(NumberToText(120.0), u"120");
    EXPECT_EQ(TextToNumber(u" +42 "), 42.0);
    EXPECT_EQ(TextToNumber(u"-7"), -7.0);
    EXPECT_EQ(TextToInt32(u"2.5"), 2);
    EXPECT_EQ(TextToInt32(u"3.5"), 4);
}

// Also checks that a failure with a nonzero number carries a description.
int32_t FailureNumberOf(const std::function<void()>& call) {
    const Caught failure = FailureOf(call);
    EXPECT_TRUE(failure.number == 0 || !failure.description.empty()) << "failure " << failure.number;
    return failure.number;
}

// The overflow cases sit just outside 32 bits: 2147483647 + 1, and -2147483647 - 2, which is one
// below the smallest value. "3000000000" is a well-formed number that does not fit, hence Overflow
// and not TypeMismatch.
TEST(Failures, EachPrimitiveReportsItsDocumentedFailure) {
    EXPECT_EQ(FailureNumberOf([] { Find(0, u"abc", u"a"); }), FailureNumber::InvalidArgument);
    EXPECT_EQ(FailureNumberOf([] { Cut(u"abc", 0, 1); }), FailureNumber::InvalidArgument);
    EXPECT_EQ(FailureNumberOf([] { Cut(u"abc", 1, -1); }), FailureNumber::InvalidArgument);
    EXPECT_EQ(FailureNumberOf([] { TextToNumber(u""); }), FailureNumber::TypeMismatch);
    EXPECT_EQ(FailureNumberOf([] { TextToNumber(u"12a"); }), FailureNumber::TypeMismatch);
    EXPECT_EQ(FailureNumberOf([] { TextToNumber(u" - "); }), FailureNumber::TypeMismatch);
    EXPECT_EQ(FailureNumberOf([] { AddPositions(2147483647, 1); }), FailureNumber::Overflow);
    EXPECT_EQ(FailureNumberOf([] { SubtractPositions(-2147483647, 2); }), FailureNumber::Overflow);
    EXPECT_EQ(FailureNumberOf([] { TextToInt32(u"3000000000"); }), FailureNumber::Overflow);
}

} // namespace
