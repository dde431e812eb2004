#pragma once

#include <cstdint>

// The window's own failures (see parsing/failure_numbers.h for the whole range).
namespace FailureNumber {
// The web browser for the home page could not be started.
inline constexpr int32_t BrowserLaunch = 1950;
// Pages of one site that its layout claims held no chapter list or no chapter text three times in a row.
inline constexpr int32_t SiteChanged = 1951;
} // namespace FailureNumber
