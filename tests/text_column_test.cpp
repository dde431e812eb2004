#include "window/widgets/text_column.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// A text of the given length that no other row of the test shares.
std::u16string TextOfRow(std::size_t row, std::size_t length) {
    std::u16string text;
    for (std::size_t i = 0; i < length; ++i) {
        text.push_back(static_cast<char16_t>(u'一' + (row * 31 + i) % 2000));
    }
    return text;
}

// Appends texts of these lengths to a column of 8-unit blocks, and checks every row, views taken
// before the later appends included.
void ExpectEveryRowKept(const std::vector<std::size_t>& lengths) {
    TextColumn column(3);
    std::vector<std::u16string> texts;
    std::vector<QStringView> early;
    for (std::size_t row = 0; row < lengths.size(); ++row) {
        texts.push_back(TextOfRow(row, lengths[row]));
        column.Append(std::u16string_view(texts.back()));
        early.push_back(column.At(static_cast<qsizetype>(row)));
    }
    ASSERT_EQ(column.size(), static_cast<qsizetype>(texts.size()));
    for (std::size_t row = 0; row < texts.size(); ++row) {
        const QString expected = QString::fromStdU16String(texts[row]);
        EXPECT_EQ(column.At(static_cast<qsizetype>(row)), expected) << "row " << row;
        EXPECT_EQ(early[row], expected) << "view of row " << row << " taken when it was appended";
        EXPECT_EQ(column.Text(static_cast<qsizetype>(row)), expected) << "row " << row;
    }
}

TEST(TextColumn, TextsAtEveryPlaceABlockBoundaryCanFall) {
    ExpectEveryRowKept({
        3,  5, // the second fills the block exactly
        0,     // empty at a block boundary
        4,  6, // the second does not fit the rest: it starts the next block
        20,    // longer than a block, from the middle of one
        2,     // fits the rest of the last block that long text took
        0,  8, // empty mid-block, then a whole block that must start a new one
        17, 7, // longer than a block, from a boundary; then the rest exactly
        1,  1, 1, 1, 1, 1, 1, 1, 1,
    });
}

TEST(TextColumn, ManyTextsOfMixedLengths) {
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> length(0, 20);
    std::vector<std::size_t> lengths(3000);
    for (std::size_t& l : lengths) {
        l = length(random);
    }
    ExpectEveryRowKept(lengths);
}

TEST(TextColumn, ClearEmptiesAndTheColumnFillsAgain) {
    TextColumn column(3);
    column.Append(std::u16string_view(u"第一章 风起"));
    column.Append(std::u16string_view(u"第二章 云涌之后的很长的一个标题"));
    column.Clear();
    EXPECT_EQ(column.size(), 0);
    EXPECT_EQ(column.Text(0), QString());
    column.Append(QStringView(u"第三章"));
    ASSERT_EQ(column.size(), 1);
    EXPECT_EQ(column.At(0), QStringLiteral("第三章"));
    EXPECT_EQ(column.Text(1), QString()) << "a row past the end";
    EXPECT_EQ(column.Text(-1), QString());
}

} // namespace
