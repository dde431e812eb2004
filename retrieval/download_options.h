#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace MIYXMLHTTP {

// How politely a whole-book download treats one site.
struct HostLimits {
    int connections = 4;   // transfers at once
    int pacingMinMs = 200; // the gap between two requests' starts is drawn from [min, max]
    int pacingMaxMs = 400;
};

struct DownloadOptions {
    static constexpr int DefaultRetries = 3;

    HostLimits limits;                         // for every host not named below
    std::map<std::string, HostLimits> perHost; // by host name (as in the address, without port)
    int retries = DefaultRetries;              // further attempts after a chapter's first failure
    int backoffBaseMs = 1000;                  // the first retry's wait; doubled for each further one
    int backoffMaxMs = 60'000;
    int slowedGapMs = 1000; // the least gap between requests to a host that answered 429 or 503
    // The charset label a site's layout names for an address ("gbk", "utf-8"), empty to detect it from the
    // page; asked once per host.
    std::function<std::string(std::u16string_view address)> charsetFor;
    // Lets a site's layout change the limits for the host of an address, given those that apply otherwise;
    // asked once per host.
    std::function<void(std::u16string_view address, HostLimits& limits)> siteLimits;
};

} // namespace MIYXMLHTTP
