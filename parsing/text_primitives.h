#pragma once

#include "parsing/substring_search.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Page text is UTF-16; positions are 1-based and 0 means "not there". All searches are exact.
namespace Module1 {

using Position = int32_t;

inline constexpr char16_t Quote = u'"';

// Length of a text in code units. Fails with Overflow for a text beyond the 32-bit position range.
Position Length(std::u16string_view text);

// First occurrence of marker at or after start; 0 when there is none. Never copies the text.
Position Find(Position start, std::u16string_view text, std::u16string_view marker);
// The same with a marker made ready once, for a scan that seeks it again and again.
Position Find(Position start, std::u16string_view text, const MarkerSearch& marker);

// At most length code units of text from start.
std::u16string Cut(std::u16string_view text, Position start, Position length);
// The same run as a view into text, for the hot paths that must not copy.
std::u16string_view CutView(std::u16string_view text, Position start, Position length);

// Removes leading and trailing U+0020 only.
std::u16string TrimSpaces(std::u16string_view text);
std::u16string_view TrimSpacesView(std::u16string_view text);

// Every non-overlapping occurrence of find, scanned left to right, replaced by with.
std::u16string ReplaceAll(std::u16string_view text, std::u16string_view find, std::u16string_view with);
// The same, or nothing when find does not occur: most steps of a chapter's cleanup find nothing, and
// then nothing is copied.
std::optional<std::u16string> ReplacedIfFound(std::u16string_view text, std::u16string_view find,
                                              std::u16string_view with);

std::u16string ToLower(std::u16string_view text);

std::u16string NumberToText(int16_t x);
std::u16string NumberToText(int32_t x);
std::u16string NumberToText(double x);

// Decimal text to its value; a text that is not a number fails with TypeMismatch.
double TextToNumber(std::u16string_view text);
// The same value rounded to the nearest integer, halves to even; Overflow beyond 32 bits.
int32_t TextToInt32(std::u16string_view text);

// Position arithmetic under the 32-bit overflow check.
Position AddPositions(Position a, Position b);
Position SubtractPositions(Position a, Position b);

} // namespace Module1
