#pragma once

#include "retrieval/address.h"
#include "retrieval/fetch_options.h"
#include "retrieval/host_pacing.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace MIYXMLHTTP {

// What an event loop does for the engine: it watches sockets and keeps one timer, and calls the
// engine back (SocketReady, TimerFired) from its own thread.
class TransferEventLoop {
public:
    virtual ~TransferEventLoop() = default;
    // what is CURL_POLL_IN, CURL_POLL_OUT, CURL_POLL_INOUT or CURL_POLL_REMOVE.
    virtual void WatchSocket(curl_socket_t socket, int what) = 0;
    // TimerFired once after delayMs (0: as soon as the loop is free); -1 stops it. A call replaces the last.
    virtual void SetTimer(long delayMs) = 0;
};

// What a host said identifies a page's version: the ETag and Last-Modified it sent with the page. A
// GET that sends them back asks only for a changed page; a 304 answers that nothing changed.
struct PageValidators {
    std::string etag;
    std::string lastModified;
};

// How a transfer ended. The HTTP status is reported, not judged.
struct TransferResult {
    CURLcode code = CURLE_OK;
    bool tooLarge = false; // the body would have passed the size cap: code is CURLE_WRITE_ERROR then
    bool stalled = false;  // nothing arrived for the stall time: code is CURLE_OPERATION_TIMEDOUT then
    std::string error;     // libcurl's own words on the failure, empty when it had none
    std::string failure;   // a reader's description in one line when the transfer failed, empty otherwise
    long status = 0;
    std::string body;
    std::string contentType;
    std::string retryAfter;       // the final response's Retry-After value as sent, empty when absent
    std::string effectiveAddress; // where the body finally came from, after redirects
    PageValidators validators;    // of the final response, empty where it sent none
};

// Every GET of the reader, many at once on one libcurl multi handle: a page being read, a whole-book
// download, an update check. Driven by socket and timer events from the window's event loop, or by
// Wait from a caller that blocks, as a page fetch does; both may take turns on the same transfers.
// It also keeps timed wake-ups for its users (pacing, back-off) on the loop's one timer.
class TransferEngine {
public:
    using Clock = std::chrono::steady_clock;
    using Id = std::uint64_t;
    using Done = std::function<void(TransferResult& result)>;
    using Wake = std::function<void()>;

    // Driven by the loop's events, and by Wait.
    TransferEngine(TransferEventLoop& loop, FetchOptions options);
    // Driven by Wait alone: for work outside an event loop.
    explicit TransferEngine(FetchOptions options = {});
    ~TransferEngine();
    TransferEngine(const TransferEngine&) = delete;
    TransferEngine& operator=(const TransferEngine&) = delete;

    // Starts a GET with "If-Modified-Since: 0"; done runs once, from the loop or a Wait, unless the
    // transfer is cancelled first. Throws a Failure when libcurl cannot be set up.
    Id Start(WebAddress address, Done done);
    // The same for an absolute http or https address (UTF-8) that was checked before.
    Id Start(const std::string& address, Done done);
    // The same GET made conditional on the page having changed since it carried these validators.
    Id Start(const std::string& address, Done done, const PageValidators& unlessStill);
    void Cancel(Id transfer);
    // Runs wake once, from the loop or a Wait, after the delay, unless cancelled first.
    Id After(std::chrono::milliseconds delay, Wake wake);
    void CancelWake(Id wake);

    // Sleeps until one of the engine's sockets has something, its next timeout comes, or at most
    // `bound`; then serves what is ready, as the loop's events would. Callers that block on a
    // transfer wait here, so that it moves on whether or not an event loop runs between their looks.
    void Wait(std::chrono::milliseconds bound);

    // events: CURL_CSELECT_IN, CURL_CSELECT_OUT or both.
    void SocketReady(curl_socket_t socket, int events);
    void TimerFired();

    std::size_t Running() const { return transfers_.size(); }
    // Every host's pace, shared by all who start transfers here.
    HostPacing& Pacing() { return pacing_; }
    const FetchOptions& Options() const { return options_; }

private:
    struct Transfer;

    static int OnSocket(CURL* easy, curl_socket_t socket, int what, void* engine, void* socketData);
    static int OnTimer(CURLM* multi, long timeoutMs, void* engine);
    Id Begin(std::unique_ptr<Transfer> transfer, Done done, const PageValidators& unlessStill);
    void PollSockets(long long timeoutMs);
    void Act(curl_socket_t socket, int events);
    void FinishDone();
    // Reads what the ended transfers' results need from libcurl, releases their handles, then runs
    // their callbacks, which may start or cancel other transfers.
    void HandOut(std::vector<std::unique_ptr<Transfer>> ended);
    void FailStalled();
    void RunDueWakes();
    void Serve();
    void ForgiveUnheardTime();
    std::optional<Clock::time_point> NextDeadline() const;
    void ArmTimer();

    TransferEventLoop* loop_ = nullptr;
    FetchOptions options_;
    CURLM* multi_ = nullptr;
    struct curl_slist* headers_ = nullptr; // shared by every transfer that is not conditional
    Id lastId_ = 0;
    std::unordered_map<Id, std::unique_ptr<Transfer>> transfers_;
    std::unordered_map<curl_socket_t, int> sockets_; // what libcurl watches each for
    std::multimap<Clock::time_point, Id> wakeTimes_;
    std::unordered_map<Id, std::pair<Clock::time_point, Wake>> wakes_;
    bool curlTimerSet_ = false;
    Clock::time_point curlDeadline_;
    // By when the engine is next served at the latest if whoever drives it is listening: the loop's
    // timer, or the caller of Wait coming back. Time beyond it nobody listened, and it is no stall.
    std::optional<Clock::time_point> servedBy_;
    bool acting_ = false; // inside libcurl: finished transfers are handed out once it has returned
    HostPacing pacing_;
};

} // namespace MIYXMLHTTP
