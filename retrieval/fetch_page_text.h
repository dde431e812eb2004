#pragma once

#include "fetch_options.h"

#include <functional>
#include <optional>
#include <string>

namespace MIYXMLHTTP {

// Run between polls: handles the window's pending events and answers whether the page is still
// wanted. A newer open answers false, and the fetch is abandoned at once.
using FetchPump = std::function<bool()>;

// Downloads one page by GET with "If-Modified-Since: 0" and returns it decoded as UTF-8 or GBK.
// The HTTP status is not inspected: an error page is returned like any other. Empty text for an
// empty body; std::nullopt when the pump abandoned the fetch. Every other failure is thrown as a
// Failure with a number and a description.
std::optional<std::u16string> FetchPageText(const std::u16string& address, const FetchPump& pump,
                                            const FetchOptions& options = {});

} // namespace MIYXMLHTTP
