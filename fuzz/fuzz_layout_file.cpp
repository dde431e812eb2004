// A layout file a reader wrote, as any bytes: reading it never fails another way than with faults, a
// file gives a layout or faults and never both, and each fault names the file and a line or a key path.
#include "sites/layout_file.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Sites::LayoutFileResult read = Sites::ReadLayoutFile(u"f.json", bytes);
    if (read.layout.has_value() == !read.faults.empty()) {
        std::abort();
    }
    for (const std::u16string& fault : read.faults) {
        if (!fault.starts_with(u"f.json 第 ") && !fault.starts_with(u"f.json：")) {
            std::abort();
        }
    }
    return 0;
}
