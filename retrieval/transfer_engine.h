#pragma once

#include "retrieval/fetch_options.h"
#include "retrieval/host_pacing.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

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
    std::string failure; // a reader's description when code is not CURLE_OK
    long status = 0;
    std::string body;
    std::string contentType;
    std::string retryAfter;       // the final response's Retry-After value as sent, empty when absent
    std::string effectiveAddress; // where the body finally came from, after redirects
    PageValidators validators;    // of the final response, empty where it sent none
};

// Many GETs at once on one libcurl multi handle, driven by socket and timer events instead of polls,
// so that a whole book downloads while the window keeps handling its events on the same thread.
// It also keeps timed wake-ups for its users (pacing, back-off) on the loop's one timer.
class TransferEngine {
public:
    using Clock = std::chrono::steady_clock;
    using Id = std::uint64_t;
    using Done = std::function<void(TransferResult& result)>;
    using Wake = std::function<void()>;

    TransferEngine(TransferEventLoop& loop, FetchOptions options);
    ~TransferEngine();
    TransferEngine(const TransferEngine&) = delete;
    TransferEngine& operator=(const TransferEngine&) = delete;

    // Starts a GET of an absolute http or https address (UTF-8); done runs once, from the loop, unless
    // the transfer is cancelled first. Throws a Failure when libcurl cannot be set up.
    Id Start(const std::string& address, Done done);
    // The same GET made conditional on the page having changed since it carried these validators.
    Id Start(const std::string& address, Done done, const PageValidators& unlessStill);
    void Cancel(Id transfer);
    // Runs wake once, from the loop, after the delay, unless cancelled first.
    Id After(std::chrono::milliseconds delay, Wake wake);
    void CancelWake(Id wake);

    // events: CURL_CSELECT_IN, CURL_CSELECT_OUT or both.
    void SocketReady(curl_socket_t socket, int events);
    void TimerFired();

    std::size_t Running() const { return transfers_.size(); }
    // Every host's pace, shared by all who start transfers here.
    HostPacing& Pacing() { return pacing_; }

private:
    struct Transfer;

    static int OnSocket(CURL* easy, curl_socket_t socket, int what, void* engine, void* socketData);
    static int OnTimer(CURLM* multi, long timeoutMs, void* engine);
    void Act(curl_socket_t socket, int events);
    void FinishDone();
    void RunDueWakes();
    void ArmTimer();

    TransferEventLoop& loop_;
    FetchOptions options_;
    CURLM* multi_ = nullptr;
    Id lastId_ = 0;
    std::unordered_map<Id, std::unique_ptr<Transfer>> transfers_;
    std::multimap<Clock::time_point, Id> wakeTimes_;
    std::unordered_map<Id, std::pair<Clock::time_point, Wake>> wakes_;
    bool curlTimerSet_ = false;
    Clock::time_point curlDeadline_;
    bool acting_ = false; // inside libcurl: finished transfers are handed out once it has returned
    HostPacing pacing_;
};

} // namespace MIYXMLHTTP
