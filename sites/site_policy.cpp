/*
 * Returns the first match in span order, with a pointer into the caller's layouts, which must
 * outlive the policy.
 */
#include "sites/site_policy.h"

#include "sites/host_match.h"

namespace Sites {

SitePolicy PolicyForHost(std::span<const PageLayout> layouts, std::u16string_view host) {
    for (const PageLayout& layout : layouts) {
        if (!layout.builtIn && LayoutCoversHost(layout, host)) {
            return {&layout, layout.charset, layout.download};
        }
    }
    return {};
}

} // namespace Sites
