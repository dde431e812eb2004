/*
 * Checks three helpers that put a chapter list in order: one drops addresses listed twice, one
 * reads the number in a chapter title, and one tells from those numbers whether a list runs from
 * last to first. Each is fed short lists or titles written out here, with results worked out by
 * hand.
 */
#include "parsing/chapter_list_order.h"
#include "tests/support/test_text.h"

#include <gtest/gtest.h>

using namespace Module1;

namespace {

// "a b c" as three addresses.
std::vector<std::u16string> Addresses(std::string_view spaced) {
    std::vector<std::u16string> list;
    std::size_t start = 0;
    while (start < spaced.size()) {
        std::size_t end = spaced.find(' ', start);
        // The last word has no space after it and ends with the text. Start then lands one past
        // the end, which stops the loop.
        end = end == std::string_view::npos ? spaced.size() : end;
        // Two spaces in a row would add an empty address, so the rows use single ones.
        list.push_back(U16(spaced.substr(start, end - start)));
        start = end + 1;
    }
    return list;
}

struct DoubledCase {
    const char* name;
    const char* listed;
    // Positions in the listed addresses, counted from 0 and rising.
    std::vector<std::size_t> kept;
    // Length of the run at the top whose addresses all come again further down. In "4 1 2 2 3 4"
    // only the 4 does, so it is 1; position 0 goes, and so does the second 2 at position 3.
    std::size_t latestBlock;
};

class DoubledLists : public testing::TestWithParam<DoubledCase> {};

TEST_P(DoubledLists, KeepEachAddressOnceWhereTheMainListHasIt) {
    const std::vector<std::u16string> addresses = Addresses(GetParam().listed);
    const MergedChapterList merged = MergeDoubledAddresses(addresses);
    EXPECT_EQ(merged.kept, GetParam().kept);
    EXPECT_EQ(merged.latestBlock, GetParam().latestBlock);
    EXPECT_EQ(merged.merged, addresses.size() - GetParam().kept.size());
}

INSTANTIATE_TEST_SUITE_P(
    Lists, DoubledLists,
    testing::Values(DoubledCase{"noDoubles", "1 2 3 4", {0, 1, 2, 3}, 0},
                    // The site's newest three, newest first, above the whole list.
                    DoubledCase{"latestBlockOnTopIsDropped", "5 4 3 1 2 3 4 5", {3, 4, 5, 6, 7}, 3},
                    DoubledCase{"wholeListTwiceKeepsTheSecond", "3 2 1 1 2 3", {3, 4, 5}, 3},
                    // "9" at the top does not come again: no block, and the first "2" stands.
                    DoubledCase{"topWithAnUnrepeatedAddressIsNoBlock", "9 2 1 2 3", {0, 1, 2, 4}, 0},
                    DoubledCase{"blockEndsAtTheFirstAddressNotRepeated", "2 9 1 2 3", {1, 2, 3, 4}, 1},
                    DoubledCase{"doubleInTheMiddleKeepsTheFirst", "1 2 3 2 4", {0, 1, 2, 4}, 0},
                    DoubledCase{"blockAndALaterDouble", "4 1 2 2 3 4", {1, 2, 4, 5}, 1},
                    DoubledCase{"oneAddressOnly", "1 1 1", {2}, 2}, DoubledCase{"empty", "", {}, 0}),
    [](const testing::TestParamInfo<DoubledCase>& info) { return info.param.name; });

TEST(ChapterListOrder, ReadsTheNumberOfAChapterTitle) {
    // Full-width digits, Chinese numerals with units and numerals written digit by digit are all
    // read, and a volume number before the chapter number is passed over. A title without a number
    // must give nullopt, not 0.
    const std::pair<const char*, std::optional<int64_t>> cases[] = {
        {"第12章 风起", 12},    {"第 7 章", 7},         {"第１２章", 12},         {"第一百零三章 归来", 103},
        {"第十二章", 12},       {"第二十章", 20},       {"第一千零一十回", 1010}, {"第二〇二章", 202},
        {"第两万章", 20000},    {"第二卷 第5章 夜", 5}, {"楔子", std::nullopt},   {"第几章", std::nullopt},
        {"第章", std::nullopt}, {"番外 第三节", 3},
    };
    for (const auto& [title, number] : cases) {
        EXPECT_EQ(ChapterNumber(U16(title)), number) << title;
    }
}

TEST(ChapterListOrder, SaysAListRunsBackwardsOnlyWhenItsNumbersFallAllTheWay) {
    const auto backwards = [](std::initializer_list<const char*> titles) {
        std::vector<std::u16string> list;
        for (const char* title : titles) {
            list.push_back(U16(title));
        }
        return RunsBackwards(list);
    };
    // The fourth title has no number and is skipped, leaving 5, 4, 3, 1.
    EXPECT_TRUE(backwards({"第5章", "第4章", "上架感言", "第3章", "第一章"}));
    EXPECT_FALSE(backwards({"第1章", "第2章", "第3章"}));
    EXPECT_FALSE(backwards({"第3章", "第2章", "第4章", "第1章"})) << "falls, but not all the way";
    EXPECT_FALSE(backwards({"第3章", "第3章", "第2章"})) << "a repeated number does not fall";
    EXPECT_FALSE(backwards({"第2章", "第1章"})) << "two titles say too little";
    EXPECT_FALSE(backwards({"楔子", "尾声"}));
}

} // namespace
