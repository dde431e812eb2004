#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Many short texts kept end to end in one buffer, with where each one ends. A list of a million
// chapter titles or addresses as a million strings costs a block, a header and a pointer each, twice
// the texts themselves, and a million frees to empty; here it costs two buffers.
class TextColumn {
public:
    void Append(std::u16string_view text);
    void Append(QStringView text);
    // Empties the column and gives its memory back.
    void Clear();

    qsizetype size() const { return static_cast<qsizetype>(ends_.size()); }
    // The text at a row that exists, as a view into the column: valid until the next Append or Clear.
    QStringView At(qsizetype row) const;
    // A copy; empty text for a row that does not exist.
    QString Text(qsizetype row) const;

private:
    std::u16string units_;
    // Where each text ends in units_. Pages are capped far below 4 GB, so 32 bits hold every end.
    std::vector<std::uint32_t> ends_;
};
