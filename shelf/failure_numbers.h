#pragma once

#include <cstdint>

// The failures of the shelf's store (see parsing/failure_numbers.h for the whole range).
namespace FailureNumber {
// The shelf's database file could not be read or written (the message says what SQLite said).
inline constexpr int32_t ShelfFailed = 1930;
} // namespace FailureNumber
