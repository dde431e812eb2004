#include "retrieval/fetch_page_text.h"

#include "retrieval/address.h"
#include "retrieval/charset.h"
#include "retrieval/gradual_release.h"
#include "retrieval/http_request.h"
#include "retrieval/sliced_decode.h"
#include "retrieval/utf.h"

namespace MIYXMLHTTP {

namespace {
constexpr int PollMs = 10;
} // namespace

std::optional<FetchedPage> FetchPageText(std::u16string_view address, const FetchPump& pump,
                                         const FetchOptions& options) {
    HttpRequest request(CheckedWebAddress(address), options);
    // The first reading comes straight after the send; then at most 10 ms asleep, the window's events,
    // and the next reading.
    while (!request.Done()) {
        request.Wait(PollMs);
        if (pump && !pump()) {
            return std::nullopt;
        }
    }
    request.ThrowIfFailed();
    FetchedPage page{{}, FromUtf8(request.EffectiveAddress()), request.Status()};
    std::string body = request.TakeBody();
    if (!body.empty()) {
        // An override is read as a declaration that no page or header can outvote.
        std::optional<std::u16string> text =
            options.charset.empty()
                ? DecodePageInSlices(body, request.ContentType(), pump)
                : DecodeInSlices(body, ChooseCharset({}, "text/html; charset=" + options.charset), pump);
        // Decoded, the bytes are done with.
        ReleaseGradually(body, pump);
        if (!text) {
            return std::nullopt;
        }
        page.text = std::move(*text);
    }
    return page;
}

} // namespace MIYXMLHTTP
