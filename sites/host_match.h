#pragma once

#include "sites/page_layout.h"

#include <string_view>

namespace Sites {

// A layout names a host, and with it every subdomain of it, letter case aside. The host is the one
// the address parser gave (see HostOf in the retrieval library); this library parses no address.
bool LayoutCoversHost(const PageLayout& layout, std::u16string_view host);

} // namespace Sites
