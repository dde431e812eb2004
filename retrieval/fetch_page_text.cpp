#include "fetch_page_text.h"

#include "address.h"
#include "charset.h"
#include "http_request.h"
#include "sliced_decode.h"

namespace MIYXMLHTTP {

namespace {
constexpr int PollMs = 10;
} // namespace

std::optional<std::u16string> FetchPageText(const std::u16string& address, const FetchPump& pump,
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
    const std::string& body = request.Body();
    if (body.empty()) {
        return std::u16string();
    }
    return DecodeInSlices(body, ChooseCharset(body, request.ContentType()), pump);
}

} // namespace MIYXMLHTTP
