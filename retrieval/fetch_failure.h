#pragma once

#include <cstdint>

namespace MIYXMLHTTP {

// Fetch failures are numbered 1000 + the HTTP client's own code, so that the number a reader reports
// names the cause exactly; these few have no client code of their own.
namespace FetchFailureNumber {
inline constexpr int32_t ClientBase = 1000;
inline constexpr int32_t UnsupportedAddress = 1900;
inline constexpr int32_t PageTooLarge = 1901;
inline constexpr int32_t ClientSetup = 1902;
} // namespace FetchFailureNumber

} // namespace MIYXMLHTTP
