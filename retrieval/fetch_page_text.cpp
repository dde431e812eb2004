#include "retrieval/fetch_page_text.h"

#include "retrieval/address.h"
#include "retrieval/charset.h"
#include "retrieval/curl_easy_setup.h"
#include "retrieval/gradual_release.h"
#include "retrieval/sliced_decode.h"
#include "retrieval/utf.h"

namespace MIYXMLHTTP {

namespace {

constexpr std::chrono::milliseconds LookEvery{10};

// The fetch's request in the engine: however the call ends, nothing of it stays running there.
class Request {
public:
    Request(TransferEngine& engine, WebAddress address, std::optional<TransferResult>& result)
        : engine_(engine),
          id_(engine.Start(std::move(address), [&result](TransferResult& done) { result = std::move(done); })) {}
    ~Request() { engine_.Cancel(id_); }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

private:
    TransferEngine& engine_;
    TransferEngine::Id id_;
};

} // namespace

std::optional<FetchedPage> FetchPageText(TransferEngine& engine, std::u16string_view address, const FetchPump& pump,
                                         std::string_view charset) {
    WebAddress checked = CheckedWebAddress(address);
    const std::string asked = checked.Text();
    std::optional<TransferResult> result;
    const Request request(engine, std::move(checked), result);
    // Each look is the engine's wait of at most 10 ms, which also moves every other transfer of the engine
    // on; the first comes straight after the send. Between two looks the window handles its events. A
    // fetch nested in the pump waits on the same engine, so this one goes on meanwhile too.
    for (;;) {
        engine.Wait(LookEvery);
        if (result) {
            break;
        }
        if (pump && !pump()) {
            return std::nullopt;
        }
    }
    if (result->tooLarge || result->code != CURLE_OK) {
        throw PageFailure(*result, asked, engine.Options());
    }
    FetchedPage page{{}, FromUtf8(result->effectiveAddress), result->status, std::move(result->validators)};
    std::string body = std::move(result->body);
    if (!body.empty()) {
        // An override is read as a declaration that no page or header can outvote.
        std::optional<std::u16string> text =
            charset.empty()
                ? DecodePageInSlices(body, result->contentType, pump)
                : DecodeInSlices(body, ChooseCharset({}, "text/html; charset=" + std::string(charset)), pump);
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
