#pragma once

#include "sites/page_layout.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Sites {

// Every layout the reader knows: the built-ins first, then the reader's own files in file-name order.
// Made empty, it holds what a reader without layout files reads.
struct SiteLayouts {
    std::vector<PageLayout> layouts{BuiltInLayouts().begin(), BuiltInLayouts().end()};
    std::vector<std::u16string> faults; // one line per fault, naming the file; the files they stand in are left out
};

// The built-ins and every *.json of the folder that reads without a fault. A missing folder is no fault.
SiteLayouts ReadSiteLayouts(const std::filesystem::path& folder);

} // namespace Sites
