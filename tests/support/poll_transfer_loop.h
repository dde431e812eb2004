/*
 * Runs a transfer engine on one thread with poll(). The engine says through WatchSocket and
 * SetTimer which sockets and what deadline it waits for, and RunUntil waits on them and answers
 * with SocketReady and TimerFired. The socket map and the timer carry that state between the two
 * sides. Sockets are polled inside RunUntil alone, so a transfer under way needs that call to go
 * on.
 */
#pragma once

#include "retrieval/transfer_engine.h"

#include <poll.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <vector>

// The transfer engine on a plain poll() loop, for the tests and benches of what runs on the engine
// without a window: RunUntil drives it until a condition holds.
class PollTransferLoop : public MIYXMLHTTP::TransferEventLoop {
public:
    using Clock = std::chrono::steady_clock;

    explicit PollTransferLoop(MIYXMLHTTP::FetchOptions options = {}) : engine_(*this, std::move(options)) {}

    MIYXMLHTTP::TransferEngine& Engine() { return engine_; }

    void WatchSocket(curl_socket_t socket, int what) override {
        if (what == CURL_POLL_REMOVE) {
            sockets_.erase(socket);
        } else {
            sockets_[socket] = what;
        }
    }

    // Holds a single deadline: a new call replaces the old one, a negative delay clears it, and 0
    // makes it due at the next look at the clock.
    void SetTimer(long delayMs) override {
        timer_ = delayMs < 0 ? std::nullopt : std::optional(Clock::now() + std::chrono::milliseconds(delayMs));
    }

    // False when the condition did not hold within the time.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds within = std::chrono::seconds(30)) {
        const Clock::time_point end = Clock::now() + within;
        while (!done()) {
            if (Clock::now() > end) {
                return false;
            }
            // Built anew in each round, because the engine changes sockets_ from inside the calls
            // below; the loop over this copy stays valid when it does.
            std::vector<pollfd> watched;
            for (const auto& [socket, what] : sockets_) {
                short events = 0;
                events |= (what & CURL_POLL_IN) != 0 ? POLLIN : 0;
                events |= (what & CURL_POLL_OUT) != 0 ? POLLOUT : 0;
                watched.push_back({socket, events, 0});
            }
            // The longest sleep, so that done() and the time limit are looked at again even when
            // no socket stirs.
            long waitMs = 50;
            if (timer_) {
                // Rounded up, so a deadline 0.4 ms away sleeps 1 ms instead of spinning on 0. A
                // deadline already past is raised to 0, since poll() takes a negative timeout as
                // no limit.
                waitMs = std::max<long>(
                    0, std::min<long>(waitMs,
                                      std::chrono::ceil<std::chrono::milliseconds>(*timer_ - Clock::now()).count()));
            }
            ::poll(watched.data(), watched.size(), static_cast<int>(waitMs));
            for (const pollfd& fd : watched) {
                int events = 0;
                events |= (fd.revents & (POLLIN | POLLHUP | POLLERR)) != 0 ? CURL_CSELECT_IN : 0;
                events |= (fd.revents & POLLOUT) != 0 ? CURL_CSELECT_OUT : 0;
                events |= (fd.revents & POLLERR) != 0 ? CURL_CSELECT_ERR : 0;
                // An earlier SocketReady in this round may have made the engine drop this socket.
                if (events != 0 && sockets_.count(fd.fd) != 0) {
                    engine_.SocketReady(fd.fd, events);
                }
            }
            if (timer_ && Clock::now() >= *timer_) {
                // Cleared before the call, because TimerFired may set the next deadline, which a
                // later reset would wipe out.
                timer_.reset();
                engine_.TimerFired();
            }
        }
        return true;
    }

private:
    std::map<curl_socket_t, int> sockets_;
    std::optional<Clock::time_point> timer_;
    MIYXMLHTTP::TransferEngine engine_; // last: it calls the loop back while it goes
};
