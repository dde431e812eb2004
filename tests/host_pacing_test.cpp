/*
 * Checks how requests to a host are spaced out, slowed by refusals and brought back by successes,
 * without a real clock or network. The table drives one HostPace directly through starts and
 * answers at invented times and compares the pace it ends with. The shared tests put a HostPacing
 * on a FakeLoop, which jumps from one wake to the next; a Book joins a host's line, logs a start
 * when called and sets a wake that reports the answer 250 ms later. Gaps and connections are then
 * read from the log the books share.
 */
#include "retrieval/host_pacing.h"

#include <algorithm>
#include <deque>
#include <map>

#include <gtest/gtest.h>

namespace {

using MIYXMLHTTP::HostLimits;
using MIYXMLHTTP::HostPace;
using MIYXMLHTTP::HostPacing;
using MIYXMLHTTP::PacingRule;
using std::chrono::milliseconds;
using TimePoint = HostPace::TimePoint;

// One answer the host gives; a start of its own when the status is Start.
struct Answer {
    // The table test makes up ok1, ok2 and so on, so these successes do not share an address with
    // a refusal.
    std::string address; // empty: an address of its own
    long status = 200;
    milliseconds retryAfter{0};
};
// Negative, so it cannot be taken for an HTTP status or for the 0 that some rows use as a failure.
constexpr long Start = -1;
const Answer Ok{};
using Answers = std::vector<Answer>;
Answer Refused(std::string address, long status = 429) { return {std::move(address), status}; }
// The answers again and again; an address of a refusal is new each time.
Answers Repeat(int times, const Answers& answers) {
    Answers all;
    for (int i = 0; i < times; ++i) {
        for (Answer answer : answers) {
            // Refused("a") repeated twice becomes a0 and a1. This matters because the same address
            // refused again does not slow the host, so without the number the repeats would not
            // count as new refusals.
            if (!answer.address.empty()) {
                answer.address += std::to_string(i);
            }
            all.push_back(answer);
        }
    }
    return all;
}
Answers operator+(Answers first, const Answers& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// The expected values are those after the last answer. The limits read as connections, least gap
// and most gap in milliseconds, so the default host allows 4 connections with 200 to 300 ms
// between starts.
struct PaceCase {
    const char* name;
    Answers answers; // each to a request started just before it, unless one is under way
    int leastGapMs;
    int connections;
    int slowdowns;
    HostLimits limits = {4, 200, 300};
};

class HostPaceTable : public testing::TestWithParam<PaceCase> {};

// The answers come a second apart, each to the oldest request under way.
TEST_P(HostPaceTable, answersSetThePace) {
    const PaceCase& row = GetParam();
    HostPace pace(row.limits, PacingRule{});
    std::minstd_rand random(1);
    TimePoint now{};
    int own = 0;
    for (const Answer& answer : row.answers) {
        now += std::chrono::seconds(1);
        // With nothing under way an answer needs a request first, so one is started at the same
        // instant. A run of Start entries leaves several under way, and the answers behind them
        // use these up before a new one is started.
        if (answer.status == Start || pace.Active() == 0) {
            pace.Started(now, random);
        }
        if (answer.status != Start) {
            pace.Answered(answer.address.empty() ? "ok" + std::to_string(++own) : answer.address, answer.status,
                          answer.retryAfter, now);
        }
    }
    EXPECT_EQ(pace.LeastGapMs(), row.leastGapMs);
    // The width, 100 ms by default, is kept while slowed, but the sum stops at 30 s: a least gap
    // of 1000 gives a most of 1100, while 30,000 stays 30,000.
    const int width = row.limits.pacingMaxMs - row.limits.pacingMinMs;
    EXPECT_EQ(pace.MostGapMs(), std::min(30'000, row.leastGapMs + width)) << "the host's own jitter on top";
    EXPECT_EQ(pace.Connections(), row.connections);
    EXPECT_EQ(pace.Slowdowns(), row.slowdowns);
    // Both values must be back: three steps after one refusal give 4 connections but a gap of 250
    // ms, which still counts as slowed. A host that was never slowed is at its normal pace too,
    // yet has no time of recovery.
    const bool backToNormal = row.leastGapMs == row.limits.pacingMinMs && row.connections == row.limits.connections;
    EXPECT_EQ(pace.Slowed(), !backToNormal);
    EXPECT_EQ(pace.RecoveredAt().has_value(), backToNormal && row.slowdowns > 0);
}

// Starts a request and leaves it unanswered. In the rows with three of these, a, b and c answer
// requests started before the slowdown. The request refused with d is the first one started after
// it and still does not count; the one refused with e does, doubling 1000 to 2000 ms.
const Answer Under{"", Start};

// A refusal that counts doubles the gap, to at least 1000 ms and at most 30 s, and halves the
// connections down to one. Three successes make a step back, which adds one start a second and one
// connection: 1000 ms goes to 500, 333, 250 and 200 ms. From 30 s the rate becomes 1/30 + 1 a
// second, hence 968 ms. A host with no gap of its own reaches 15 starts a second, 67 ms, after
// fourteen steps, and the next step takes it to no gap.
INSTANTIATE_TEST_SUITE_P(
    Rule, HostPaceTable,
    testing::Values(
        PaceCase{"successesAloneChangeNothing", Repeat(5, {Ok}), 200, 4, 0},
        PaceCase{"oneRefusalDoublesTheGapAtLeastToTheSlowedGapAndHalvesConnections", {Refused("a")}, 1000, 2, 1},
        PaceCase{"a503IsARefusalToo", {Refused("a", 503)}, 1000, 2, 1},
        PaceCase{"otherFailuresAreNoRefusals", {{"a", 500}, {"b", 404}, {"c", 0}}, 200, 4, 0},
        PaceCase{"refusalsOfRequestsUnderWayWhenItSlowedDoNotSlowItAgain",
                 {Under, Under, Under, Refused("a"), Refused("b"), Refused("c"), Refused("d")},
                 1000,
                 2,
                 1},
        PaceCase{"aRefusalOnceTheHoldOffIsOverSlowsItAgain",
                 {Under, Under, Under, Refused("a"), Refused("b"), Refused("c"), Refused("d"), Refused("e")},
                 2000,
                 1,
                 2},
        PaceCase{"theSameAddressRefusedAgainNeverSlowsItAgain",
                 {Refused("a"), Ok, Refused("a"), Ok, Refused("a"), Refused("a")},
                 1000,
                 2,
                 1},
        PaceCase{"differentAddressesRefusedKeepItSlowUpToTheCap", Repeat(8, {Refused("a"), Refused("b")}), 30'000, 1,
                 8},
        PaceCase{"oneRequestInThreeRefusedKeepsItSlow", Repeat(10, {Ok, Ok, Refused("a")}), 30'000, 1, 10},
        PaceCase{"threeSuccessesInARowAreOneStepBack", {Refused("a"), Ok, Ok, Ok}, 500, 3, 1},
        PaceCase{"eachStepAddsTheSlowedRateAndAConnection", Answers{Refused("a")} + Repeat(9, {Ok}), 250, 4, 1},
        PaceCase{"theFourthStepIsBackAtTheHostsOwnPace", Answers{Refused("a")} + Repeat(12, {Ok}), 200, 4, 1},
        PaceCase{"aRefusalInTheRunStartsItsCountAgain", {Refused("a"), Ok, Ok, Refused("a"), Ok, Ok}, 1000, 2, 1},
        PaceCase{"otherFailuresDoNotBreakTheRun", {Refused("a"), Ok, {"x", 500}, Ok, {"y", 0}, Ok}, 500, 3, 1},
        PaceCase{"fromTheCapTheFirstStepsComeBackFast", Repeat(8, {Refused("a"), Refused("b")}) + Repeat(3, {Ok}), 968,
                 2, 8},
        PaceCase{
            "aHostOfNoGapIsStillSlowAfterFourteenSteps", Answers{Refused("a")} + Repeat(42, {Ok}), 67, 4, 1, {4, 0, 0}},
        PaceCase{"aHostOfNoGapIsBackAfterFifteenSteps", Answers{Refused("a")} + Repeat(45, {Ok}), 0, 4, 1, {4, 0, 0}},
        PaceCase{"aHostWhoseOwnGapIsLongDoublesItsOwn", {Refused("a")}, 10'000, 1, 1, {2, 5000, 6000}}),
    [](const testing::TestParamInfo<PaceCase>& info) { return std::string(info.param.name); });

TEST(HostPace, retryAfterDelaysTheNextStartAndTheRecordSaysWhyAndWhen) {
    HostPace pace({4, 0, 0}, PacingRule{});
    std::minstd_rand random(1);
    const TimePoint t0{};
    pace.Started(t0, random);
    const TimePoint refused = t0 + milliseconds(20);
    pace.Answered("a", 503, milliseconds(5000), refused);
    // The wait counts from the refusal at 20 ms, not from the start, so 5020 ms is the first
    // instant allowed. The slowed gap of 1000 ms has run out long before; the longer wait decides.
    EXPECT_FALSE(pace.MayStart(refused + milliseconds(4999)));
    EXPECT_TRUE(pace.MayStart(refused + milliseconds(5000)));
    EXPECT_EQ(pace.Why(), 503);
    EXPECT_EQ(pace.SlowedAt(), refused);

    // Back once fifteen steps are made: the time of the last success is kept.
    TimePoint now = refused + milliseconds(5000);
    // Three successes make a step, so 45 are needed, and the one that completes the fifteenth
    // gives the recovery time checked below.
    for (int i = 0; i < 45; ++i) {
        now += milliseconds(1000);
        pace.Started(now, random);
        pace.Answered("b" + std::to_string(i), 200, milliseconds(0), now);
    }
    EXPECT_FALSE(pace.Slowed());
    EXPECT_EQ(pace.RecoveredAt(), now);
    EXPECT_EQ(pace.Why(), 503) << "why it was slowed is kept for the record";

    // Without Retry-After, the slowed gap runs from the last start, not the gap drawn at the old pace.
    HostPace paced({4, 200, 200}, PacingRule{});
    paced.Started(t0, random);
    paced.Answered("a", 429, milliseconds(0), t0 + milliseconds(20));
    // The gap drawn at the start would have ended at 200 ms, and one counted from the refusal
    // would end at 1020 ms.
    EXPECT_FALSE(paced.MayStart(t0 + milliseconds(999)));
    EXPECT_TRUE(paced.MayStart(t0 + milliseconds(1000)));
}

// A loop of its own time: wakes run when the time they were set for is reached.
class FakeLoop {
public:
    TimePoint now{};

    // The three functions capture this, so the loop must outlive the HostPacing that gets them.
    // The id handed back is what cancels a wake; cancelling one that has already run finds nothing
    // to erase.
    HostPacing::Timers Timers() {
        return {[this] { return now; },
                [this](milliseconds delay, std::function<void()> wake) {
                    wakes_.emplace(now + delay, std::make_pair(++lastId_, std::move(wake)));
                    return lastId_;
                },
                [this](HostPacing::Id id) {
                    std::erase_if(wakes_, [id](const auto& wake) { return wake.second.first == id; });
                }};
    }
    // Puts the test's own events into the same queue, so answers and pacing wakes run in one time
    // order. Wakes set for the same time run in the order they were set, as a multimap puts a new
    // entry behind its equals.
    void After(milliseconds delay, std::function<void()> wake) {
        wakes_.emplace(now + delay, std::make_pair(++lastId_, std::move(wake)));
    }
    // Runs every wake in time order until none is left.
    void Run() {
        while (!wakes_.empty()) {
            auto first = wakes_.begin();
            now = first->first;
            // Taken out and erased before the call, because the wake may set or cancel others and
            // so change the map. What it sets is still run by this loop.
            std::function<void()> wake = std::move(first->second.second);
            wakes_.erase(first);
            wake();
        }
    }

private:
    std::multimap<TimePoint, std::pair<HostPacing::Id, std::function<void()>>> wakes_;
    HostPacing::Id lastId_ = 0;
};

struct Request {
    std::string book;
    std::string host;
    TimePoint start;
};

// A book's queue of addresses on one host; each request is answered 250 ms after its start, with the
// status the site gives that address.
class Book {
public:
    Book(std::string name, FakeLoop& loop, HostPacing& pacing, std::vector<Request>& log,
         std::map<std::string, long>& statuses)
        : name_(std::move(name)), loop_(loop), pacing_(pacing), log_(log), statuses_(statuses) {}

    void Fetch(const std::string& host, HostLimits limits, int pages) {
        host_ = host;
        for (int n = 1; n <= pages; ++n) {
            queue_.push_back(name_ + "/" + std::to_string(n));
        }
        // The first function tells whether this book has something left to start, the second
        // starts the next one. The second takes the front of the queue without checking, so it
        // relies on the first having answered true.
        line_ = pacing_.Join(host, limits,
                             {[this] { return !queue_.empty(); },
                              [this] {
                                  const std::string address = queue_.front();
                                  queue_.pop_front();
                                  log_.push_back({name_, host_, loop_.now});
                                  const auto status = statuses_.find(address);
                                  const long answer = status != statuses_.end() ? status->second : 200;
                                  // Address and status are fixed at the start and carried by
                                  // value, while line_ is read when the answer arrives. The
                                  // Retry-After is sent with a 429 alone; other answers carry 0.
                                  loop_.After(milliseconds(250), [this, address, answer] {
                                      pacing_.Answered(line_, address, answer,
                                                       milliseconds(answer == 429 ? retryAfterMs : 0));
                                  });
                              }});
        pacing_.Wants(line_);
    }
    void Leave() { pacing_.Leave(line_); }

    int retryAfterMs = 0;

private:
    std::string name_;
    std::string host_;
    FakeLoop& loop_;
    HostPacing& pacing_;
    std::vector<Request>& log_;
    std::map<std::string, long>& statuses_;
    std::deque<std::string> queue_;
    HostPacing::Id line_ = 0;
};

class SharedPacing : public testing::Test {
protected:
    std::vector<milliseconds> Gaps(const std::string& host) const {
        std::vector<milliseconds> gaps;
        // Points into log_, which does not change here, so it stays valid. A host's first start
        // yields no gap: n requests give n - 1.
        const TimePoint* last = nullptr;
        for (const Request& request : log_) {
            if (request.host == host) {
                if (last != nullptr) {
                    gaps.push_back(std::chrono::duration_cast<milliseconds>(request.start - *last));
                }
                last = &request.start;
            }
        }
        return gaps;
    }
    // The most requests to a host under way at once, each taking 250 ms.
    int MostAtOnce(const std::string& host) const {
        int most = 0;
        for (const Request& request : log_) {
            // Looking at starts is enough, because the number under way can rise only there. The
            // end is exclusive: a request that starts exactly 250 ms after another does not
            // overlap it.
            const auto overlapping = std::count_if(log_.begin(), log_.end(), [&](const Request& other) {
                return other.host == host && other.start <= request.start &&
                       request.start < other.start + milliseconds(250);
            });
            most = std::max(most, static_cast<int>(overlapping));
        }
        return most;
    }

    // The declaration order matters: pacing_ takes functions that point into loop_, and the books
    // are built from references to the members above them.
    FakeLoop loop_;
    HostPacing pacing_{loop_.Timers(), PacingRule{}};
    std::vector<Request> log_;
    std::map<std::string, long> statuses_;
    Book a_{"a", loop_, pacing_, log_, statuses_};
    Book b_{"b", loop_, pacing_, log_, statuses_};
};

TEST_F(SharedPacing, twoBooksFromOneHostShareItsConnectionsAndGapsAndTakeTurns) {
    a_.Fetch("site:80", {2, 100, 100}, 6);
    b_.Fetch("site:80", {2, 100, 100}, 6);
    loop_.Run();
    ASSERT_EQ(log_.size(), 12u);
    for (const milliseconds gap : Gaps("site:80")) {
        EXPECT_GE(gap, milliseconds(100)) << "the host's gap holds across the books";
    }
    EXPECT_EQ(MostAtOnce("site:80"), 2) << "the host's connections hold across the books";
    // The connections are the limit here, not the gap: starts fall at 0, 100, 250, 350 ms and so
    // on, so the sixth pair begins at 1250 ms and the twelfth request at 1350 ms.
    EXPECT_EQ(log_.back().start - log_.front().start, milliseconds(5 * 250 + 100)) << "two connections of 250 ms";
    for (std::size_t i = 0; i < log_.size(); ++i) {
        EXPECT_EQ(log_[i].book, i % 2 == 0 ? "a" : "b") << "request " << i;
    }
}

TEST_F(SharedPacing, aRefusalOneBookMeetsSlowsBothOnThatHostAloneAndBothBringItBack) {
    statuses_["a/1"] = 429;
    a_.retryAfterMs = 3000;
    a_.Fetch("site:80", {2, 100, 100}, 4);
    b_.Fetch("site:80", {2, 100, 100}, 4);
    Book other("c", loop_, pacing_, log_, statuses_);
    other.Fetch("other:80", {2, 100, 100}, 4);
    loop_.Run();
    // a/1 is refused at 250 ms with Retry-After 3 s while b/1 is under way: nothing starts there before
    // 3.25 s, then one connection a second apart, until b/1, a/2 and b/2 have answered: one step back.
    EXPECT_EQ(Gaps("site:80"),
              (std::vector<milliseconds>{milliseconds(100), milliseconds(3150), milliseconds(1000), milliseconds(1000),
                                         milliseconds(500), milliseconds(500), milliseconds(500)}));
    // The refusal left one connection; the step back, completed by b/2's answer at 4.5 s, restores
    // the second. The start at 5.25 s still waits out 1000 ms from b/2's start, and the 500 ms
    // gaps follow from there.
    EXPECT_EQ(pacing_.Find("site:80")->Connections(), 2);
    EXPECT_EQ(Gaps("other:80"), (std::vector<milliseconds>{milliseconds(100), milliseconds(150), milliseconds(100)}))
        << "another host keeps its pace";
    EXPECT_EQ(pacing_.Find("nobody:80"), nullptr);
}

TEST_F(SharedPacing, aBookThatLeavesGivesItsTurnsToTheOther) {
    a_.Fetch("site:80", {1, 100, 100}, 6);
    b_.Fetch("site:80", {1, 100, 100}, 3);
    // With one connection the starts fall at 0, 250, 500 and 750 ms, so at 760 ms b/2 is under way
    // and book a has four pages left. None of those is started; b/3 comes next, at 1000 ms.
    loop_.After(milliseconds(760), [this] { a_.Leave(); });
    loop_.Run();
    std::vector<std::string> order;
    for (const Request& request : log_) {
        order.push_back(request.book);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "a", "b", "b"}));
}

} // namespace
