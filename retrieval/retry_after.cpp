/*
 * Turns a Retry-After value into a wait between zero and the longest allowed, trying plain digits
 * first and libcurl's date parser for other text.
 */
#include "retrieval/retry_after.h"

#include "retrieval/curl_library.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace MIYXMLHTTP {

namespace {
constexpr std::chrono::seconds LongestWait{3600};
}

std::optional<std::chrono::seconds> RetryAfterDelay(std::string_view value, std::time_t now) {
    if (value.empty()) {
        return std::nullopt;
    }
    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        long long seconds = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        // More digits than a long long holds still ask for a long wait, not for none.
        if (error == std::errc::result_out_of_range) {
            return LongestWait;
        }
        return std::min(std::chrono::seconds(seconds), LongestWait);
    }
    // The date parser needs a terminated string, which a view may lack.
    const std::string text(value);
    const std::time_t when = Curl().getdate(text.c_str(), nullptr);
    if (when == -1) {
        return std::nullopt;
    }
    // A date 90 seconds ahead gives 90.
    return std::clamp(std::chrono::seconds(when - now), std::chrono::seconds(0), LongestWait);
}

} // namespace MIYXMLHTTP
