#pragma once

#include "retrieval/fetch_options.h"

#include <functional>
#include <optional>
#include <string>

namespace MIYXMLHTTP {

// Run between polls: handles the window's pending events and answers whether the page is still
// wanted. A newer open answers false, and the fetch is abandoned at once.
using FetchPump = std::function<bool()>;

struct FetchedPage {
    std::u16string text;
    // Where the text finally came from, after every redirect: what the page's relative addresses
    // belong to.
    std::u16string address;
    // The final response's HTTP status. The fetcher does not judge it: whoever asked for the page does.
    long status = 0;
};

// Downloads one page by GET with "If-Modified-Since: 0" and returns it decoded as UTF-8 or GB18030.
// The HTTP status is not inspected: an error page is returned like any other. Empty text for an
// empty body; std::nullopt when the pump abandoned the fetch. Every other failure is thrown as a
// Failure with a number and a description.
std::optional<FetchedPage> FetchPageText(std::u16string_view address, const FetchPump& pump,
                                         const FetchOptions& options = {});

} // namespace MIYXMLHTTP
