#include "charset.h"
#include "sample_pages.h"
#include "sliced_decode.h"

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
    if (gbk) {
        page = SamplePages::GbkBytes(page);
    }
    std::mt19937 random(seed);
    for (int i = 0; i < 2000; ++i) {
        const std::size_t at = random() % page.size();
        page[at] = "\x81\xE4\xBF\x80<\xFF"[random() % 6];
    }
    return page;
}

struct SliceCase {
    const char* name;
    Charset charset;
    bool gbk;
};

class SlicedDecode : public testing::TestWithParam<SliceCase> {};

TEST_P(SlicedDecode, GivesWhatTheWholeBodyGives) {
    const std::string page = DamagedPage(GetParam().gbk, 5);
    int pumps = 0;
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

TEST(SlicedDecodeEdges, AByteOrderMarkIsDroppedOnceAndABodyWithoutMarkupIsOneSlice) {
    const std::string bom = "\xEF\xBB\xBF";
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
    EXPECT_FALSE(DecodeInSlices(page, Charset::Utf8, [&] { return ++pumps < 2; }).has_value());
    EXPECT_EQ(pumps, 2);
}

} // namespace
