#pragma once

#include <cstdint>

// Every number a failure message can show, and when it happens. A reader who reports the number
// names the cause exactly, so no number serves two causes.
namespace FailureNumber {
// A text primitive was called with a start before position 1 or a negative length.
inline constexpr int32_t InvalidArgument = 5;
// A position or length would leave the signed 32-bit range, or a page is longer than that.
inline constexpr int32_t Overflow = 6;
// A text that must be a decimal number (a counter's caption) is none.
inline constexpr int32_t TypeMismatch = 13;
// 1000 + libcurl's CURLcode: the transfer itself failed (no connection, a broken or stalled
// transfer, too many redirects, an answer that is no web page …); http_request.cpp says each in Chinese.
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
// Whole-book downloads: the chapter cache folder cannot be created or written.
inline constexpr int32_t CacheUnwritable = 1920;
// The book's target folder is read-only or not the user's to write.
inline constexpr int32_t TargetUnwritable = 1921;
// The disk of the book's target folder is full.
inline constexpr int32_t TargetFull = 1922;
// The book file could not be written for another reason (named in the message).
inline constexpr int32_t WriteFailed = 1923;
// The reader cancelled the writing of the book.
inline constexpr int32_t WriteCancelled = 1924;
// The shelf's database file could not be read or written (the message says what SQLite said).
inline constexpr int32_t ShelfFailed = 1930;
// The web browser for the home page could not be started.
inline constexpr int32_t BrowserLaunch = 1950;
} // namespace FailureNumber
