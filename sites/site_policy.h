#pragma once

#include "sites/page_layout.h"

#include <span>
#include <string>
#include <string_view>

namespace Sites {

// What the reader knows of a page's site before it fetches the page: the reader's own layout whose
// hosts name the address, the charset its pages are decoded as, and how politely a download treats it.
struct SitePolicy {
    const PageLayout* layout = nullptr; // nullptr: no layout file names this host
    std::string charset;                // empty: the page's own declaration decides
    DownloadLimits download;            // what is not set keeps the reader's defaults
};

// The one answer to "how is a page of this host fetched": every fetch and every download asks it, with
// the host its address parser read. The first of the reader's own layouts that names the host decides;
// the built-ins name no host.
SitePolicy PolicyForHost(std::span<const PageLayout> layouts, std::u16string_view host);

} // namespace Sites
