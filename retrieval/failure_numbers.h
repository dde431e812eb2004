#pragma once

#include <cstdint>

// The failures of fetching pages and keeping them (see parsing/failure_numbers.h for the whole range).
namespace FailureNumber {
// 1000 + libcurl's CURLcode: the transfer itself failed (no connection, a broken or stalled
// transfer, too many redirects, an answer that is no web page …); curl_easy_setup.cpp says each in Chinese.
inline constexpr int32_t HttpClientBase = 1000;
// The address is no absolute http or https address; nothing was sent.
inline constexpr int32_t UnsupportedAddress = 1900;
// The page is larger than the reader takes (FetchOptions::maxBodyBytes).
inline constexpr int32_t PageTooLarge = 1901;
// libcurl could not be loaded or set up, or the character converter (ICU, iconv) failed.
inline constexpr int32_t ClientSetup = 1902;
// A later page of a chapter that runs over several pages could not be fetched; the chapter is not shown.
inline constexpr int32_t ChapterPageFailed = 1910;
// A later page of a chapter holds no chapter text where its layout says; the chapter is not shown.
inline constexpr int32_t ChapterPageWithoutText = 1911;
// A chapter runs over more pages than its layout's cap; the chapter is not shown.
inline constexpr int32_t ChapterPagesOverCap = 1912;
// Whole-book downloads: the chapters fetched cannot be kept (the shelf file cannot be written).
inline constexpr int32_t CacheUnwritable = 1920;
} // namespace FailureNumber
