#pragma once

#include <cstdint>

// Every number a failure message can show, and when it happens. A reader who reports the number
// names the cause exactly, so no number serves two causes. Each layer keeps the numbers of its own
// failures: these are the text primitives'; the fetch's are in retrieval/failure_numbers.h (1000 and
// up), the book file's in book/failure_numbers.h (1921 and up), the shelf's in shelf/failure_numbers.h
// (1930 and up), the window's in window/failure_numbers.h (1950 and up).
namespace FailureNumber {
// A text primitive was called with a start before position 1 or a negative length.
inline constexpr int32_t InvalidArgument = 5;
// A position or length would leave the signed 32-bit range, or a page is longer than that.
inline constexpr int32_t Overflow = 6;
// A text that must be a decimal number (a counter's caption) is none.
inline constexpr int32_t TypeMismatch = 13;
} // namespace FailureNumber
