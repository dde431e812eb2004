/*
 * Checks that a large buffer is given back in stretches while a callback gets its turn in between.
 * Each row fills a narrow or a wide string, hands it to ReleaseGradually with a turn that counts
 * its calls, then compares the count and expects an empty buffer with the capacity of a new
 * string.
 */
#include "retrieval/gradual_release.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ReleaseCase {
    const char* name;
    std::size_t units;
    bool wide;
    bool moreTurns; // what every turn answers
    int turns;
};

class ReleaseGradually : public testing::TestWithParam<ReleaseCase> {};

// 64 MiB goes back in 8 MiB stretches with a turn between each two; what the turn answers decides
// whether there are more.
TEST_P(ReleaseGradually, TurnsBetweenStretchesAndTheBufferEmptied) {
    const ReleaseCase& c = GetParam();
    int turns = 0;
    const auto turn = [&] {
        ++turns;
        return c.moreTurns;
    };
    if (c.wide) {
        std::u16string buffer(c.units, u'章');
        MIYXMLHTTP::ReleaseGradually(buffer, turn);
        EXPECT_TRUE(buffer.empty());
        EXPECT_EQ(buffer.capacity(), std::u16string().capacity()) << "the memory itself is given back";
    } else {
        std::string buffer(c.units, 'x');
        MIYXMLHTTP::ReleaseGradually(buffer, turn);
        EXPECT_TRUE(buffer.empty());
        EXPECT_EQ(buffer.capacity(), std::string().capacity()) << "the memory itself is given back";
    }
    EXPECT_EQ(turns, c.turns);
}

// The turns are one fewer than the stretches: 64 MiB / 8 MiB = 8 stretches, so 7 turns. LargeText
// has half the units because a char16_t takes two bytes. A turn that answers false is asked once
// and not again.
INSTANTIATE_TEST_SUITE_P(Buffers, ReleaseGradually,
                         testing::Values(ReleaseCase{"LargeBytes", std::size_t{64} << 20, false, true, 7},
                                         ReleaseCase{"LargeText", std::size_t{32} << 20, true, true, 7},
                                         ReleaseCase{"NoMoreTurnsWantedFreesTheRestAtOnce", std::size_t{64} << 20,
                                                     false, false, 1},
                                         ReleaseCase{"SmallGoesAtOnce", std::size_t{1} << 20, false, true, 0}),
                         [](const testing::TestParamInfo<ReleaseCase>& row) { return std::string(row.param.name); });

} // namespace
