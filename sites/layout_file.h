#pragma once

#include "sites/page_layout.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Sites {

// What one layout file gave: the layout, or the faults that kept it out, each naming the file and
// where in it the fault stands, in Chinese.
struct LayoutFileResult {
    std::optional<PageLayout> layout;
    std::vector<std::u16string> faults;
};

// Reads a site layout a reader wrote (UTF-8 JSON). fileName only names the file in the faults.
LayoutFileResult ReadLayoutFile(std::u16string_view fileName, std::string_view bytes);

} // namespace Sites
