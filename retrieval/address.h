#pragma once

#include <string>
#include <string_view>

namespace MIYXMLHTTP {

// The address as the HTTP client takes it (UTF-8), refused with a Failure unless it is an absolute
// http or https address. Nothing is trimmed or rewritten.
std::string CheckedWebAddress(std::u16string_view address);

// A chapter address as the page wrote it, made absolute against the address of its index page.
// An address that is already absolute comes back as written; one that cannot be resolved too, so
// that fetching it reports the fault.
std::u16string ResolveAddress(std::u16string_view indexAddress, std::u16string_view chapterAddress);

} // namespace MIYXMLHTTP
