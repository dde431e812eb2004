#pragma once

#include "parsing/chapter_verdict.h"
#include "sites/site_policy.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace MIYXMLHTTP {

// How politely the reader treats one site: its own pace, before any slowdown.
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
    // What a site's layout says of a host (as HostOf reads it): the charset its pages are decoded as, and the limits
    // that replace those above; asked once per host.
    std::function<Sites::SitePolicy(std::u16string_view host)> sitePolicy;
    // What block and placeholder pages say; none: only empty, short and doubled chapters are suspect.
    std::shared_ptr<const Module1::BlockPhrases> blockPhrases;
};

} // namespace MIYXMLHTTP
