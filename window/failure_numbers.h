#pragma once

#include <cstdint>

// The window's own failures (see parsing/failure_numbers.h for the whole range).
namespace FailureNumber {
// The site answered a page the reader opened with an HTTP error status (400 and above).
inline constexpr int32_t HttpErrorStatus = 1903;
// A chapter page holds no chapter text: no layout reads it, its body markers are missing, or its body
// is only white space.
inline constexpr int32_t NoChapterText = 1913;
// The web browser for the home page could not be started.
inline constexpr int32_t BrowserLaunch = 1950;
// Pages of one site that its layout claims held no chapter list or no chapter text three times in a row.
inline constexpr int32_t SiteChanged = 1951;
} // namespace FailureNumber
