#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string_view>

namespace MIYXMLHTTP {

// How long a Retry-After value asks to wait: a number of seconds, or an HTTP date measured from now.
// A date already past waits nothing; text that is neither gives nothing. Waits are capped at an hour,
// so that one odd answer cannot hold a download for days.
std::optional<std::chrono::seconds> RetryAfterDelay(std::string_view value, std::time_t now);

} // namespace MIYXMLHTTP
