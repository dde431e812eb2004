/*
 * Checks how a Retry-After value, given as seconds or as an HTTP date, becomes a wait measured
 * from a fixed present, so the results do not depend on the clock.
 */
#include "retrieval/retry_after.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::seconds;

// 2026-12-18 18:00:00 UTC.
constexpr std::time_t Now = 1797616800;

struct RetryAfterCase {
    const char* name;
    std::string_view value;
    // No value means the header was unusable, which differs from a wait of zero seconds.
    std::optional<seconds> expected;
};

class RetryAfterTest : public testing::TestWithParam<RetryAfterCase> {};

TEST_P(RetryAfterTest, WaitAsAsked) {
    EXPECT_EQ(MIYXMLHTTP::RetryAfterDelay(GetParam().value, Now), GetParam().expected);
}

// The date 18:00:30 lies 30 seconds after Now, and a past date gives 0, not a negative wait. The
// 23-digit number overflows 64 bits yet still counts as a number, so it is capped at 3600.
INSTANTIATE_TEST_SUITE_P(
    Cases, RetryAfterTest,
    testing::Values(RetryAfterCase{"seconds", "1", seconds(1)}, RetryAfterCase{"zeroSeconds", "0", seconds(0)},
                    RetryAfterCase{"httpDateInTheFuture", "Fri, 18 Dec 2026 18:00:30 GMT", seconds(30)},
                    RetryAfterCase{"httpDatePassedWaitsNothing", "Fri, 18 Dec 2026 17:00:00 GMT", seconds(0)},
                    RetryAfterCase{"hugeSecondsCappedAtAnHour", "99999999999999999999999", seconds(3600)},
                    RetryAfterCase{"farDateCappedAtAnHour", "Sat, 18 Dec 2027 18:00:00 GMT", seconds(3600)},
                    RetryAfterCase{"negativeIsNoNumber", "-5", std::nullopt},
                    RetryAfterCase{"emptyGivesNothing", "", std::nullopt},
                    RetryAfterCase{"garbageGivesNothing", "soon", std::nullopt}),
    [](const testing::TestParamInfo<RetryAfterCase>& info) { return std::string(info.param.name); });

} // namespace
