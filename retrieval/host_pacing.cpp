/*
 * Decides when the next request to each host may start, and slows down hosts that answer 429 or
 * 503. HostPacing keeps the users' lines per host and starts their requests, while HostPace does
 * the arithmetic of gaps, connections and recovery. A request goes from Wants through Pump, which
 * books it and calls the line's startNext, to Answered or Abandoned, which free its slot and pump
 * again. If only the gap stands in the way, a timer resumes the pump. Join comes first, since the
 * other calls ignore an unknown line id.
 */
#include "retrieval/host_pacing.h"

#include <algorithm>
#include <cmath>

namespace MIYXMLHTTP {

namespace {

bool Refusal(long status) { return status == 429 || status == 503; }

// The rate comes back in steps of the slowed rate. A host whose own gap is shorter than this part of the
// slowed gap (no gap at all, say) is back after as many steps: a shorter gap is lost in a page's own time.
constexpr double StepsBackAtMost = 16;

} // namespace

// connections_ starts at 0 so that the first Configure takes the limits as given instead of seeing
// a slowdown. The rule's slowed gap is kept at 1 or more because StepBack divides by it.
HostPace::HostPace(HostLimits limits, PacingRule rule) : rule_(rule), connections_(0) {
    rule_.slowedGapMs = std::max(1, rule_.slowedGapMs);
    rule_.successesPerStep = std::max(1, rule_.successesPerStep);
    Configure(limits);
}

void HostPace::Configure(HostLimits limits) {
    limits.connections = std::max(1, limits.connections);
    limits.pacingMinMs = std::max(0, limits.pacingMinMs);
    limits.pacingMaxMs = std::max(limits.pacingMinMs, limits.pacingMaxMs);
    // Asked before limits_ changes, because Slowed compares connections_ with the limits in force.
    const bool slowed = connections_ > 0 && Slowed();
    limits_ = limits;
    connections_ = slowed ? std::min(connections_, limits.connections) : limits.connections;
    if (slowedGapMs_ && *slowedGapMs_ <= limits.pacingMinMs) {
        slowedGapMs_.reset();
    }
}

int HostPace::LeastGapMs() const {
    return slowedGapMs_ ? static_cast<int>(std::lround(*slowedGapMs_)) : limits_.pacingMinMs;
}

int HostPace::MostGapMs() const {
    if (!slowedGapMs_) {
        return limits_.pacingMaxMs;
    }
    // The host's own jitter on top of the slowed gap, within the cap.
    const int longest = std::max(rule_.longestGapMs, limits_.pacingMaxMs);
    // With limits of 200 to 400 ms and a slowed gap of 1000, gaps are drawn from 1000 to 1200.
    return std::min(longest, LeastGapMs() + (limits_.pacingMaxMs - limits_.pacingMinMs));
}

void HostPace::Started(TimePoint now, std::minstd_rand& random) {
    ++active_;
    lastStart_ = now;
    // Limits lowered during a slowdown can leave the slowed gap above the cap, and the
    // distribution needs an upper bound no smaller than its lower.
    std::uniform_int_distribution<int> gap(LeastGapMs(), std::max(LeastGapMs(), MostGapMs()));
    nextStart_ = std::max(nextStart_, now + std::chrono::milliseconds(gap(random)));
}

void HostPace::Abandoned() { active_ = std::max(0, active_ - 1); }

void HostPace::Answered(std::string_view address, long status, std::chrono::milliseconds retryAfter, TimePoint now) {
    active_ = std::max(0, active_ - 1);
    // Read before the countdown, so the answer that brings holdOff_ to 0 is itself still covered.
    const bool heldOff = holdOff_ > 0;
    if (heldOff) {
        --holdOff_;
    }
    if (retryAfter.count() > 0) {
        nextStart_ = std::max(nextStart_, now + retryAfter);
    }
    if (Refusal(status)) {
        successes_ = 0;
        // Recorded even during the hold-off, so a repeat from this address stays no news until a
        // success erases it.
        const bool news = refused_.emplace(address).second;
        if (news && !heldOff) {
            SlowDown(status, now);
        }
    } else if (status >= 200 && status < 400) {
        // Other outcomes, such as 404 or no answer (0), neither add to the run of successes nor
        // break it.
        refused_.erase(std::string(address));
        if (Slowed() && ++successes_ >= rule_.successesPerStep) {
            successes_ = 0;
            StepBack(now);
        }
    }
}

void HostPace::SlowDown(long status, TimePoint now) {
    const double gap = slowedGapMs_.value_or(limits_.pacingMinMs);
    const double longest = std::max(rule_.longestGapMs, limits_.pacingMinMs);
    // By the default rule a 200 ms gap becomes 1000, then 2000, 4000 and so on up to 30000, while
    // 4 connections become 2, then 1.
    slowedGapMs_ = std::min(longest, std::max<double>(rule_.slowedGapMs, gap * 2));
    connections_ = std::max(1, connections_ / 2);
    // The next start keeps the new gap from the last, not the one drawn at the old pace.
    nextStart_ = std::max(nextStart_, lastStart_ + std::chrono::milliseconds(LeastGapMs()));
    // The refused request has already left active_: with 3 others under way, the next 4 answers
    // cannot slow the host again.
    holdOff_ = active_ + 1;
    successes_ = 0;
    why_ = status;
    ++slowdowns_;
    slowedAt_ = now;
}

void HostPace::StepBack(TimePoint now) {
    if (slowedGapMs_) {
        const double unit = 1.0 / rule_.slowedGapMs;
        // Rates are added, not gaps: by the default rule 2000 ms becomes 667, 400, 286, then 222;
        // the next, 182, is below a 200 ms minimum, so the host's own gap returns.
        const double gap = 1.0 / (1.0 / *slowedGapMs_ + unit);
        if (gap <= std::max<double>(limits_.pacingMinMs, rule_.slowedGapMs / StepsBackAtMost)) {
            slowedGapMs_.reset();
        } else {
            slowedGapMs_ = gap;
        }
    }
    connections_ = std::min(limits_.connections, connections_ + 1);
    if (!Slowed()) {
        recoveredAt_ = now;
    }
}

HostPacing::HostPacing(Timers timers, PacingRule rule) : timers_(std::move(timers)), rule_(rule) {}

HostPacing::Id HostPacing::Join(const std::string& host, HostLimits limits, Line line) {
    auto found = hosts_.find(host);
    if (found == hosts_.end()) {
        found = hosts_.try_emplace(host, HostPace(limits, rule_)).first;
    } else {
        found->second.pace.Configure(limits);
    }
    const Id id = ++lastLine_;
    found->second.lines.push_back(id);
    // The pointer stays valid because map nodes do not move and hosts_ is never erased from.
    lines_.emplace(id, Joined{&found->second, std::move(line)});
    return id;
}

void HostPacing::Leave(Id line) {
    const auto found = lines_.find(line);
    if (found == lines_.end()) {
        return;
    }
    Host& host = *found->second.host;
    for (int i = 0; i < found->second.active; ++i) {
        host.pace.Abandoned();
    }
    lines_.erase(found);
    host.lines.erase(std::find(host.lines.begin(), host.lines.end(), line));
    if (host.lines.empty() && host.wake != 0) {
        timers_.cancel(host.wake);
        host.wake = 0;
    }
}

void HostPacing::Wants(Id line) {
    if (const auto found = lines_.find(line); found != lines_.end()) {
        Pump(*found->second.host);
    }
}

void HostPacing::Answered(Id line, std::string_view address, long status, std::chrono::milliseconds retryAfter) {
    const auto found = lines_.find(line);
    // A report beyond what the line has under way is ignored, or it would free a slot held by
    // another line.
    if (found == lines_.end() || found->second.active == 0) {
        return;
    }
    --found->second.active;
    Host& host = *found->second.host;
    host.pace.Answered(address, status, retryAfter, timers_.now());
    Pump(host);
}

void HostPacing::Abandoned(Id line) {
    const auto found = lines_.find(line);
    if (found == lines_.end() || found->second.active == 0) {
        return;
    }
    --found->second.active;
    Host& host = *found->second.host;
    host.pace.Abandoned();
    Pump(host);
}

const HostPace* HostPacing::Find(std::string_view host) const {
    const auto found = hosts_.find(host);
    return found != hosts_.end() ? &found->second.pace : nullptr;
}

void HostPacing::Pump(Host& host) {
    // A line's start may answer at once (a start that fails) or make another line wait: that is taken up
    // by this pump, not by one nested inside it.
    if (host.pumping) {
        host.again = true;
        return;
    }
    host.pumping = true;
    do {
        host.again = false;
        while (host.pace.Active() < host.pace.Connections() && !host.lines.empty()) {
            // Turns go round: the first waiting line behind the one served last.
            const std::size_t count = host.lines.size();
            // The extra 1 in the modulus covers a served line that is gone or was never set: with
            // 3 lines, find gives 3, and (3 + 1) % 4 starts at the front.
            const std::size_t first =
                (std::find(host.lines.begin(), host.lines.end(), host.served) - host.lines.begin() + 1) % (count + 1);
            std::size_t tried = 0;
            while (tried < count && !lines_.at(host.lines[(first + tried) % count]).line.waiting()) {
                ++tried;
            }
            if (tried == count) {
                break;
            }
            const TimePoint now = timers_.now();
            if (now < host.pace.NextStart()) {
                WakeAt(host, host.pace.NextStart());
                break;
            }
            host.served = host.lines[(first + tried) % count];
            // Booked before startNext, since a start that fails at once reports back from inside
            // it and would be ignored while the line's count is 0.
            host.pace.Started(now, random_);
            Joined& next = lines_.at(host.served);
            ++next.active;
            next.line.startNext();
        }
    } while (host.again);
    host.pumping = false;
}

void HostPacing::WakeAt(Host& host, TimePoint when) {
    // One timer per host is enough: an earlier one is kept, and if it fires too soon, Pump sets
    // the next.
    if (host.wake != 0) {
        if (host.wakeAt <= when) {
            return;
        }
        timers_.cancel(host.wake);
    }
    host.wakeAt = when;
    const TimePoint now = timers_.now();
    // Rounded up, so that a remainder under a millisecond does not become a zero delay and wake
    // the pump early.
    host.wake = timers_.after(std::chrono::ceil<std::chrono::milliseconds>(when - now), [this, &host] {
        // Cleared first, or WakeAt would take the fired timer for a pending one and set no other.
        host.wake = 0;
        Pump(host);
    });
}

} // namespace MIYXMLHTTP
