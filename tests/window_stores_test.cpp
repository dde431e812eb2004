/*
 * Checks that a StoreCaption counts up from the number written in its text, and that text() and
 * Caption() agree on the result. A table of cases covers the starting texts; two further tests
 * cover reads between additions and a text that is no number.
 */
#include "tests/support/failure_of.h"
#include "window/store_caption.h"

#include <gtest/gtest.h>

namespace {

struct CountingCase {
    const char* name;
    QString start;
    int additions;
    QString expected;
};

class CounterCaption : public testing::TestWithParam<CountingCase> {};

TEST_P(CounterCaption, ReadsAsTheCaptionPlusOneForEveryAddition) {
    StoreCaption caption(GetParam().start);
    for (int i = 0; i < GetParam().additions; ++i) {
        caption.AddOne();
    }
    EXPECT_EQ(caption.text(), GetParam().expected);
    EXPECT_EQ(caption.Caption(), GetParam().expected);
}

// The two rows with spaces belong together: with no addition " 7 " stays as written, with one it
// is read as 7 and becomes "8", without the spaces.
INSTANTIATE_TEST_SUITE_P(
    Counts, CounterCaption,
    testing::Values(CountingCase{"NothingAddedKeepsTheTextAsWritten", QStringLiteral(" 7 "), 0, QStringLiteral(" 7 ")},
                    CountingCase{"FromZero", QStringLiteral("0"), 3, QStringLiteral("3")},
                    CountingCase{"SpacesAroundANumberAreRead", QStringLiteral(" 7 "), 1, QStringLiteral("8")},
                    CountingCase{"PastTenThousand", QStringLiteral("9999"), 2, QStringLiteral("10001")},
                    CountingCase{"AFractionStaysAFraction", QStringLiteral("1.5"), 1, QStringLiteral("2.5")},
                    CountingCase{"NegativeCountsUp", QStringLiteral("-2"), 2, QStringLiteral("0")}),
    [](const testing::TestParamInfo<CountingCase>& row) { return std::string(row.param.name); });

// The text is read after one addition, then after two more without a read between them; a caption
// set anew replaces the count, so 40 goes on to 41.
TEST(CounterCaption, ReadingMidwayAndSettingAgainKeepEveryStepExact) {
    StoreCaption caption(QStringLiteral("0"));
    caption.AddOne();
    EXPECT_EQ(caption.text(), QStringLiteral("1"));
    caption.AddOne();
    caption.AddOne();
    EXPECT_EQ(caption.text(), QStringLiteral("3"));
    caption.SetCaption(QStringLiteral("40"));
    EXPECT_EQ(caption.text(), QStringLiteral("40"));
    caption.AddOne();
    EXPECT_EQ(caption.text(), QStringLiteral("41"));
}

TEST(CounterCaption, ACaptionThatIsNoNumberFailsAsATypeMismatchAndStaysAsItWas) {
    StoreCaption caption(QStringLiteral("第一"));
    // The failed addition must leave the text untouched, which the next line checks.
    EXPECT_EQ(FailureOf([&] { caption.AddOne(); }).number, FailureNumber::TypeMismatch);
    EXPECT_EQ(caption.text(), QStringLiteral("第一"));
}

} // namespace
