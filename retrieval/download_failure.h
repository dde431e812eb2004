#pragma once

#include <cstdint>

// Numbers of the failures a whole-book download reports, beside the fetcher's own.
namespace DownloadFailureNumber {
inline constexpr int32_t CacheUnwritable = 1910;
inline constexpr int32_t TargetUnwritable = 1911;
inline constexpr int32_t TargetFull = 1912;
inline constexpr int32_t WriteFailed = 1913;
inline constexpr int32_t WriteCancelled = 1914;
} // namespace DownloadFailureNumber
