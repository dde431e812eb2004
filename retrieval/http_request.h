#pragma once

#include "retrieval/address.h"
#include "retrieval/fetch_options.h"

#include <memory>
#include <string>

namespace MIYXMLHTTP {

// One asynchronous GET through libcurl's multi interface. Everything it holds is released by its
// destructor, so an abandoned or failed fetch leaves nothing behind.
class HttpRequest {
public:
    // Prepares and starts the transfer. Fails with a Failure.
    HttpRequest(WebAddress address, const FetchOptions& options);
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Drives the transfer without blocking; true once the response is complete or has failed.
    bool Done();
    // Sleeps until data arrives or at most timeoutMs.
    void Wait(int timeoutMs);
    // After Done(): throws the transfer's failure, if any.
    void ThrowIfFailed() const;

    // After Done(): the body, which the request then no longer holds.
    std::string TakeBody();
    // The Content-Type header of the final response, empty when there was none.
    std::string ContentType() const;
    // The address the body finally came from, after every redirect (UTF-8).
    std::string EffectiveAddress() const;
    // The final response's HTTP status, 0 when none came.
    long Status() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace MIYXMLHTTP
