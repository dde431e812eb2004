#pragma once

#include "sites/page_layout.h"

#include <string>
#include <string_view>

namespace Sites {

// The host of an absolute address, lower-cased and without user or port; empty when it has none.
std::u16string HostOf(std::u16string_view address);
// A host matches itself and any of its subdomains, letter case aside.
bool LayoutCoversHost(const PageLayout& layout, std::u16string_view address);

} // namespace Sites
