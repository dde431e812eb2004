#pragma once

#include <cstdint>

// The failures of writing a book file (see parsing/failure_numbers.h for the whole range).
namespace FailureNumber {
// The book's target folder is read-only or not the user's to write.
inline constexpr int32_t TargetUnwritable = 1921;
// The disk of the book's target folder is full.
inline constexpr int32_t TargetFull = 1922;
// The book file could not be written for another reason (named in the message).
inline constexpr int32_t WriteFailed = 1923;
// The reader cancelled the writing of the book.
inline constexpr int32_t WriteCancelled = 1924;
// The book's target folder is not there (or is a file).
inline constexpr int32_t TargetMissing = 1925;
} // namespace FailureNumber
