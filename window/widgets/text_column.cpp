#include "text_column.h"

void TextColumn::Append(std::u16string_view text) {
    units_.append(text);
    ends_.push_back(static_cast<std::uint32_t>(units_.size()));
}

void TextColumn::Append(QStringView text) {
    Append(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
}

void TextColumn::Clear() {
    std::u16string().swap(units_);
    std::vector<std::uint32_t>().swap(ends_);
}

QStringView TextColumn::At(qsizetype row) const {
    const std::size_t begin = row == 0 ? 0 : ends_[static_cast<std::size_t>(row - 1)];
    const std::size_t end = ends_[static_cast<std::size_t>(row)];
    return QStringView(units_).mid(static_cast<qsizetype>(begin), static_cast<qsizetype>(end - begin));
}

QString TextColumn::Text(qsizetype row) const { return row >= 0 && row < size() ? At(row).toString() : QString(); }
