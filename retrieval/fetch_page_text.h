#pragma once

#include "retrieval/transfer_engine.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace MIYXMLHTTP {

// Run between looks: handles the window's pending events and answers whether the page is still
// wanted. A newer open answers false, and the fetch is abandoned at once.
using FetchPump = std::function<bool()>;

struct FetchedPage {
    std::u16string text;
    // Where the text finally came from, after every redirect: what the page's relative addresses
    // belong to.
    std::u16string address;
    // The final response's HTTP status. The fetcher does not judge it: whoever asked for the page does.
    long status = 0;
    // What the host said identifies this version of the page, for a conditional request later.
    PageValidators validators{};
};

// Downloads one page by GET with "If-Modified-Since: 0" on the engine every transfer of the reader
// shares, and returns it decoded as UTF-8 or GB18030; a charset ("utf-8", "gbk", "gb2312" or "gb18030")
// decodes it as that, whatever it declares. Blocks its caller, looking at the transfer at least every
// 10 ms and running the pump between looks. The HTTP status is not inspected: an error page is
// returned like any other. Empty text for an empty body; std::nullopt when the pump abandoned the
// fetch. Every other failure is thrown as a Failure with a number and a description.
std::optional<FetchedPage> FetchPageText(TransferEngine& engine, std::u16string_view address, const FetchPump& pump,
                                         std::string_view charset = {});

} // namespace MIYXMLHTTP
