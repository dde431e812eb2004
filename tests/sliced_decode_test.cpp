/*
 * Checks that decoding a page slice by slice gives the same text as decoding the whole body at
 * once, with DecodeBody as the reference. Each test builds a body of millions of bytes and passes
 * a callback that counts its calls and whose result says whether to go on. A callback that keeps
 * returning true must yield the full text; one that returns false must yield no value and not be
 * called again. One group of tests names the charset, the other leaves the choice to be made from
 * the content type and the bytes.
 */
#include "retrieval/charset.h"
#include "retrieval/sliced_decode.h"
#include "tests/sample/sample_pages.h"

#include <gtest/gtest.h>

#include <random>

using namespace MIYXMLHTTP;

namespace {

// A page of several slices whose bytes are broken here and there: lead bytes without their trail,
// lone trail bytes, a sequence cut by a '<'.
std::string DamagedPage(bool gbk, unsigned seed) {
    std::string page;
    for (int chapter = 1; page.size() < 5'000'000; ++chapter) {
        page += SamplePages::ContentChapterPage(chapter, 30);
    }
    // Conversion comes before the damage, so it is given intact text and the broken bytes land in
    // the final encoding.
    if (gbk) {
        page = SamplePages::GbkBytes(page);
    }
    // The fixed seed makes mt19937 repeat the same sequence, so a failing page can be built again.
    std::mt19937 random(seed);
    for (int i = 0; i < 2000; ++i) {
        const std::size_t at = random() % page.size();
        // Overwrites in place, so the page keeps its length. The modulus 6 covers the six listed
        // bytes and leaves out the literal's terminating zero.
        page[at] = "\x81\xE4\xBF\x80<\xFF"[random() % 6];
    }
    return page;
}

// The bytes' encoding (gbk) is kept apart from the charset they are decoded with, so a case can
// make the two disagree, as utf8ReadAsGbk does. The name becomes part of the test's name, so it
// must be unique and hold only letters, digits and underscores.
struct SliceCase {
    const char* name;
    Charset charset;
    bool gbk;
};

class SlicedDecode : public testing::TestWithParam<SliceCase> {};

TEST_P(SlicedDecode, GivesWhatTheWholeBodyGives) {
    const std::string page = DamagedPage(GetParam().gbk, 5);
    int pumps = 0;
    // The count is above zero from the first call on, so this callback counts turns and never
    // stops the decode.
    const auto text = DecodeInSlices(page, GetParam().charset, [&] { return ++pumps > 0; });
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, DecodeBody(page, GetParam().charset));
    EXPECT_GE(pumps, 3) << "the window had its turns while the page decoded";
}

INSTANTIATE_TEST_SUITE_P(Charsets, SlicedDecode,
                         testing::Values(SliceCase{"brokenUtf8", Charset::Utf8, false},
                                         SliceCase{"brokenGbk", Charset::Gb18030, true},
                                         SliceCase{"utf8ReadAsGbk", Charset::Gb18030, false}),
                         [](const testing::TestParamInfo<SliceCase>& info) { return info.param.name; });

// Pages of several slices that declare no charset, or only in the header, chosen while they decode.
std::string Paragraphs(const std::string& text, std::size_t bytes) {
    std::string page = "<html><body>";
    // Only whole paragraphs are added, so the page may run slightly past the size asked: "plain"
    // adds 13 bytes a time to a 12-byte opening, and 3'000'000 gives 3'000'009. The body is left
    // unclosed, so callers can append more markup.
    while (page.size() < bytes) {
        page += "<p>" + text + "</p>\n";
    }
    return page;
}

struct ChoiceCase {
    const char* name;
    std::string body;
    std::string contentType;
    Charset expected;
};

class PageChoiceInSlices : public testing::TestWithParam<ChoiceCase> {};

TEST_P(PageChoiceInSlices, GivesWhatChoosingFirstAndDecodingTheWholeBodyGives) {
    const ChoiceCase& c = GetParam();
    // Checked first, because the expected charset also produces the reference text below.
    ASSERT_EQ(ChooseCharset(c.body, c.contentType), c.expected);
    int pumps = 0;
    const auto text = DecodePageInSlices(c.body, c.contentType, [&] { return ++pumps > 0; });
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, DecodeBody(c.body, c.expected));
    EXPECT_GE(pumps, 3) << "the window had its turns while the page was read";
}

// Each case pins one rule of the choice: a single invalid byte at the very end rules out UTF-8,
// pure ASCII counts as Gb18030, the header wins over bytes that are valid UTF-8, and a meta tag
// counts even after three million bytes.
INSTANTIATE_TEST_SUITE_P(
    Pages, PageChoiceInSlices,
    testing::Values(ChoiceCase{"undeclaredUtf8", Paragraphs("第一段 风起云涌", 3'000'000), "text/html", Charset::Utf8},
                    // The first slices are ASCII, valid UTF-8; the GBK bytes come late and make it all GBK.
                    ChoiceCase{"undeclaredGbkAfterAsciiSlices",
                               Paragraphs("plain", 3'000'000) + SamplePages::GbkBytes("<p>你好</p>"), "text/html",
                               Charset::Gb18030},
                    ChoiceCase{"undeclaredAscii", Paragraphs("plain", 3'000'000), "text/html", Charset::Gb18030},
                    ChoiceCase{"undeclaredUtf8BrokenAtTheEnd", Paragraphs("第一段", 3'000'000) + "<p>\xFF</p>",
                               "text/html", Charset::Gb18030},
                    ChoiceCase{"headerGbkOverValidUtf8", Paragraphs("浣犲ソ", 3'000'000), "text/html; charset=GBK",
                               Charset::Gb18030},
                    ChoiceCase{"declaredUtf8LateInThePage",
                               SamplePages::GbkBytes(Paragraphs("你好", 3'000'000)) + "<meta charset=utf-8>",
                               "text/html", Charset::Utf8}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

TEST(PageChoiceInSlicesEdges, APumpThatSaysStopEndsItAlsoAfterTheSwitchToGbk) {
    const std::string body = Paragraphs("plain", 3'000'000) + SamplePages::GbkBytes("<p>你好</p>");
    // With stopAt 4 the callback returns true three times and false on the fourth, so a count
    // equal to stopAt proves that it was not called again afterwards.
    for (const int stopAt : {1, 2, 4, 5}) {
        int pumps = 0;
        EXPECT_FALSE(DecodePageInSlices(body, "text/html", [&] { return ++pumps < stopAt; }).has_value()) << stopAt;
        EXPECT_EQ(pumps, stopAt);
    }
}

TEST(SlicedDecodeEdges, AByteOrderMarkIsDroppedOnceAndABodyWithoutMarkupIsOneSlice) {
    const std::string bom = "\xEF\xBB\xBF";
    // The long run of x holds no '<', and the only markup stands at the very end, so there is
    // nowhere earlier to cut and the callback is never called. Of the two leading marks, the
    // second must survive as a character of the text.
    const std::string body = bom + bom + std::string(3'000'000, 'x') + "<p>";
    int pumps = 0;
    const auto text = DecodeInSlices(body, Charset::Utf8, [&] { return ++pumps > 0; });
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, DecodeBody(body, Charset::Utf8));
    EXPECT_EQ(text->front(), u'\uFEFF') << "only the first mark is the byte-order mark";
    EXPECT_EQ(pumps, 0);
}

TEST(SlicedDecodeEdges, APumpThatSaysStopEndsTheDecode) {
    const std::string page = DamagedPage(false, 9);
    int pumps = 0;
    // The first call returns true and the second false, so the decode is stopped after it has
    // already gone on once.
    EXPECT_FALSE(DecodeInSlices(page, Charset::Utf8, [&] { return ++pumps < 2; }).has_value());
    EXPECT_EQ(pumps, 2);
}

} // namespace
