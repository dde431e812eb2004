#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// Many short texts kept end to end in blocks, with where each one ends: a string per chapter title
// costs an allocation, a header and a free each, which a list of a million titles feels. A block, once
// filled, is never moved, so that growing the column never copies it all at once while the window waits.
class TextColumn {
public:
    // Blocks of 2^blockShift units; a text longer than one gets a run of them to itself.
    explicit TextColumn(unsigned blockShift = 16) noexcept : blockShift_(blockShift) {}

    void Append(std::u16string_view text);
    void Append(QStringView text);
    // Empties the column and gives its memory back.
    void Clear();

    qsizetype size() const { return static_cast<qsizetype>(rows_); }
    // The text at a row that exists, as a view into the column: valid until Clear.
    QStringView At(qsizetype row) const;
    // A copy; empty text for a row that does not exist.
    QString Text(qsizetype row) const;

private:
    static constexpr unsigned EndsShift = 14; // ends are kept in blocks as well, of 16 Ki
    static constexpr std::size_t EndsMask = (std::size_t{1} << EndsShift) - 1;

    std::size_t End(std::size_t row) const { return ends_[row >> EndsShift][row & EndsMask]; }

    unsigned blockShift_;
    // The texts lie in one range of offsets, block after block: offset x is at
    // slots_[x >> blockShift_] + (x & block mask). A text starts a block of its own when the rest of
    // the current one cannot hold it, so every text is contiguous.
    std::vector<char16_t*> slots_;
    std::vector<std::unique_ptr<char16_t[]>> blocks_;
    std::size_t used_ = 0; // the end of the last text
    // Where each text ends. Pages are capped far below 4 GB, so 32 bits hold every end.
    std::vector<std::unique_ptr<std::uint32_t[]>> ends_;
    std::size_t rows_ = 0;
};
