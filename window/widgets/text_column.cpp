/*
 * Appends texts to shared blocks and finds them again from their end offsets alone. Append may
 * skip the rest of a block, and no start is recorded, so At has to infer the skip by the same
 * rule; the two must change together.
 */
#include "window/widgets/text_column.h"

#include <algorithm>

void TextColumn::Append(std::u16string_view text) {
    const std::size_t block = std::size_t{1} << blockShift_;
    const std::size_t length = text.size();
    std::size_t at = used_;
    if (length > 0) {
        const std::size_t offset = at & (block - 1);
        // With blocks of 16 and 10 units used, a text of 8 would reach 18, so it starts at 16 and
        // ends at 24.
        if (offset == 0 || offset + length > block) {
            // A new block, or run of blocks, behind the last slot; the rest of the current block
            // stays unused.
            at = slots_.size() << blockShift_;
            const std::size_t spanned = std::max<std::size_t>(1, (length + block - 1) >> blockShift_);
            blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(spanned << blockShift_));
            for (std::size_t k = 0; k < spanned; ++k) {
                slots_.push_back(blocks_.back().get() + (k << blockShift_));
            }
        }
        std::copy(text.begin(), text.end(), slots_[at >> blockShift_] + (at & (block - 1)));
    }
    used_ = at + length;
    // True at row 0 and after every 16384 rows, when the current block of ends is full.
    if ((rows_ & EndsMask) == 0) {
        ends_.push_back(std::make_unique_for_overwrite<std::uint32_t[]>(EndsMask + 1));
    }
    ends_.back()[rows_ & EndsMask] = static_cast<std::uint32_t>(used_);
    ++rows_;
}

void TextColumn::Append(QStringView text) {
    Append(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
}

// Swapping with empty vectors releases their capacity too, which clear() would keep.
void TextColumn::Clear() {
    std::vector<char16_t*>().swap(slots_);
    std::vector<std::unique_ptr<char16_t[]>>().swap(blocks_);
    std::vector<std::unique_ptr<std::uint32_t[]>>().swap(ends_);
    used_ = 0;
    rows_ = 0;
}

QStringView TextColumn::At(qsizetype row) const {
    // Gives empty texts a non-null pointer, even when no block has been allocated yet.
    static constexpr char16_t none[1] = {};
    const std::size_t mask = (std::size_t{1} << blockShift_) - 1;
    const auto r = static_cast<std::size_t>(row);
    const std::size_t end = End(r);
    std::size_t begin = r == 0 ? 0 : End(r - 1);
    if (begin == end) {
        return QStringView(none, 0);
    }
    // A text that ends in a later block than the one its predecessor ended in started that block.
    if ((begin & mask) != 0 && ((end - 1) >> blockShift_) != (begin >> blockShift_)) {
        // For the text above, begin is 10 and end 24: unit 23 lies in block 1, so begin moves to
        // 16. Using end - 1 keeps a text that exactly fills its block in place.
        begin = (begin | mask) + 1;
    }
    return QStringView(slots_[begin >> blockShift_] + (begin & mask), static_cast<qsizetype>(end - begin));
}

QString TextColumn::Text(qsizetype row) const { return row >= 0 && row < size() ? At(row).toString() : QString(); }
