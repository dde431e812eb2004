#pragma once

#include <QString>

#include <cstdint>

// A place in a chapter as the shelf keeps it: the number of characters other than white space before
// it. The same chapter reads the same whether shown as fetched or from its kept paragraphs, whose
// lines are trimmed and whose empty lines are dropped, so the place is kept by this count rather than
// by the character's index in one of the two.
std::int64_t PlaceOf(const QString& shown, qsizetype position);
// The first character of shown at that place.
qsizetype PositionOf(const QString& shown, std::int64_t place);
