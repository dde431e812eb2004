#pragma once

#include "retrieval/download_options.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace MIYXMLHTTP {

// How a host that refuses (429 or 503) is slowed down and how it comes back.
struct PacingRule {
    int slowedGapMs = 1000;    // the least gap between two starts to a host that refused
    int longestGapMs = 30'000; // a host that keeps refusing is still asked now and then
    int successesPerStep = 3;  // answers in a row that earn the host one step back toward its own pace
};

// The pace of one host, with no clock and no network of its own: told when requests start and how they
// were answered, it says when the next may start and how many may run at once.
//
// The rule is TCP's AIMD, applied to the host's request rate (one over the gap) and to its connections:
// an overload signal halves both (the gap doubles, at least to the rule's slowed gap, at most to its
// longest), and each run of successes adds one slowed-rate unit to the rate and one connection, until
// the host's own limits are reached again. A refusal slows the host only if its address has not refused
// already without a success since (a retry of the same chapter is no news), and only once the requests
// under way when the host last slowed, and one sent after, have been answered: those were asked at the
// old pace.
class HostPace {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    HostPace(HostLimits limits, PacingRule rule);
    // New limits for the host; a slowdown in force stays in force.
    void Configure(HostLimits limits);

    bool MayStart(TimePoint now) const { return active_ < connections_ && now >= nextStart_; }
    TimePoint NextStart() const { return nextStart_; }
    int Active() const { return active_; }
    int Connections() const { return connections_; }
    // The gap between two starts is drawn from [LeastGapMs, MostGapMs].
    int LeastGapMs() const;
    int MostGapMs() const;
    const HostLimits& Limits() const { return limits_; }

    void Started(TimePoint now, std::minstd_rand& random);
    // status: the HTTP status of the answer, 0 when none came; retryAfter: what the answer asked for.
    void Answered(std::string_view address, long status, std::chrono::milliseconds retryAfter, TimePoint now);
    // A started request that will not be answered (cancelled, or it could not be sent).
    void Abandoned();

    bool Slowed() const { return slowedGapMs_.has_value() || connections_ < limits_.connections; }
    // The status of the refusal that last slowed the host, 0 when none has.
    long Why() const { return why_; }
    int Slowdowns() const { return slowdowns_; }
    std::optional<TimePoint> SlowedAt() const { return slowedAt_; }
    // When the host last came back to its own limits after a slowdown.
    std::optional<TimePoint> RecoveredAt() const { return recoveredAt_; }

private:
    void SlowDown(long status, TimePoint now);
    void StepBack(TimePoint now);

    HostLimits limits_;
    PacingRule rule_;
    int connections_;
    std::optional<double> slowedGapMs_; // while the gap is above the host's own
    int active_ = 0;
    TimePoint lastStart_{};
    TimePoint nextStart_{};
    int holdOff_ = 0;                         // answers still to come before a refusal may slow the host again
    int successes_ = 0;                       // in a row
    std::unordered_set<std::string> refused_; // addresses that refused and have not been answered since
    long why_ = 0;
    int slowdowns_ = 0;
    std::optional<TimePoint> slowedAt_;
    std::optional<TimePoint> recoveredAt_;
};

// Every host's pace, shared by all who fetch from it (whole-book downloads, the shelf's update check):
// one budget per host for as long as the pacing lives. Each user joins a host's line with its own
// queue; whenever the host's pace allows a start, the next line in turn that is waiting starts one.
class HostPacing {
public:
    using Clock = HostPace::Clock;
    using TimePoint = HostPace::TimePoint;
    using Id = std::uint64_t;

    // What the pacing needs of the loop it runs on.
    struct Timers {
        std::function<TimePoint()> now;
        std::function<Id(std::chrono::milliseconds delay, std::function<void()> wake)> after;
        std::function<void(Id wake)> cancel;
    };
    // A user's queue for one host: whether it has a request waiting, and how it starts the next. A start
    // ends, later or at once, in Answered or Abandoned.
    struct Line {
        std::function<bool()> waiting;
        std::function<void()> startNext;
    };

    HostPacing(Timers timers, PacingRule rule);
    HostPacing(const HostPacing&) = delete;
    HostPacing& operator=(const HostPacing&) = delete;

    // host: as the address names it, with its port. The limits become the host's (the last word counts).
    Id Join(const std::string& host, HostLimits limits, Line line);
    // What the line has under way is given up.
    void Leave(Id line);
    // The line has a request waiting: it starts now if the pace allows, else when it does.
    void Wants(Id line);
    void Answered(Id line, std::string_view address, long status, std::chrono::milliseconds retryAfter);
    void Abandoned(Id line);

    // nullptr for a host no one has joined.
    const HostPace* Find(std::string_view host) const;

private:
    struct Host {
        explicit Host(HostPace p) : pace(std::move(p)) {}
        HostPace pace;
        std::vector<Id> lines; // in turn order
        Id served = 0;         // the line that started the last request
        Id wake = 0;
        TimePoint wakeAt{};
        bool pumping = false;
        bool again = false;
    };
    struct Joined {
        Host* host;
        Line line;
        int active = 0; // started and not yet answered
    };

    void Pump(Host& host);
    void WakeAt(Host& host, TimePoint when);

    Timers timers_;
    PacingRule rule_;
    std::map<std::string, Host, std::less<>> hosts_;
    std::unordered_map<Id, Joined> lines_;
    Id lastLine_ = 0;
    std::minstd_rand random_{std::random_device{}()};
};

} // namespace MIYXMLHTTP
