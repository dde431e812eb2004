#pragma once

#include "retrieval/host_pacing.h"

#include <cstddef>
#include <string>

namespace MIYXMLHTTP {

// What the transfer engine allows every GET: one set for the reader. Tests shorten the waits so that a
// stall fails fast.
struct FetchOptions {
    long connectTimeoutMs = 30'000;
    long stallMs = 60'000; // a transfer that receives nothing for this long fails
    long maxRedirects = 10;
    std::size_t maxBodyBytes = 256u * 1024u * 1024u; // keeps every decoded page inside 32-bit positions
    std::string userAgent =
        "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36";
    PacingRule pacing; // how the engine slows a host that refuses, for every user of the engine
};

} // namespace MIYXMLHTTP
