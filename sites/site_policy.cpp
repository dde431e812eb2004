#include "sites/site_policy.h"

#include "sites/host_match.h"

namespace Sites {

SitePolicy PolicyForAddress(std::span<const PageLayout> layouts, std::u16string_view address) {
    for (const PageLayout& layout : layouts) {
        if (!layout.builtIn && LayoutCoversHost(layout, address)) {
            return {&layout, layout.charset, layout.download};
        }
    }
    return {};
}

} // namespace Sites
