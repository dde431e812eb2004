#include "window/event_pump.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <ostream>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr QEvent::Type Plain = QEvent::User;
constexpr QEvent::Type PostsFollowUp = QEvent::Type(QEvent::User + 1);
constexpr QEvent::Type FollowUp = QEvent::Type(QEvent::User + 2);

struct Receiver : QObject {
    bool handled = false;
    Clock::time_point* since = nullptr; // moved on when a follow-up is posted
    bool event(QEvent* e) override {
        if (e->type() == PostsFollowUp) {
            // Posted while the pump is handling events, as a queued signal's slot may.
            QCoreApplication::postEvent(this, new QEvent(FollowUp));
            *since = Clock::now();
            return true;
        }
        if (e->type() == Plain || e->type() == FollowUp) {
            handled = true;
            return true;
        }
        return QObject::event(e);
    }
    void timerEvent(QTimerEvent* e) override {
        killTimer(e->timerId());
        handled = true;
    }
};

// Something the pump must handle, made pending from a moment the case returns.
struct Pending {
    const char* name;
    std::function<Clock::time_point(Receiver&)> arrange;
};

void PrintTo(const Pending& pending, std::ostream* out) { *out << pending.name; }

int socketPair[2] = {-1, -1};

const Pending pendingKinds[] = {
    {"postedEvent",
     [](Receiver& r) {
         QCoreApplication::postEvent(&r, new QEvent(Plain));
         return Clock::now();
     }},
    {"eventPostedByAnotherEventsHandler",
     [](Receiver& r) {
         QCoreApplication::postEvent(&r, new QEvent(PostsFollowUp));
         return Clock::now();
     }},
    // A timer due at once wakes nothing: the pump must look at the timers of its own accord.
    {"timerDueAtOnce",
     [](Receiver& r) {
         r.startTimer(0);
         return Clock::now();
     }},
    {"preciseTimerDueIn2ms",
     [](Receiver& r) {
         QTimer::singleShot(2, Qt::PreciseTimer, &r, [&r] { r.handled = true; });
         return Clock::now() + 2ms;
     }},
    // The transfer engine's sockets are watched this way while the window pumps.
    {"socketBecameReadable",
     [](Receiver& r) {
         char byte = 0;
         while (read(socketPair[0], &byte, 1) == 1) {
         }
         auto* notifier = new QSocketNotifier(socketPair[0], QSocketNotifier::Read, &r);
         QObject::connect(notifier, &QSocketNotifier::activated, &r, [&r, notifier] {
             notifier->setEnabled(false);
             r.handled = true;
         });
         EXPECT_EQ(write(socketPair[1], "x", 1), 1);
         return Clock::now();
     }},
};

class EventPump : public testing::TestWithParam<Pending> {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, socketPair), 0); }
    static void TearDownTestSuite() {
        close(socketPair[0]);
        close(socketPair[1]);
    }
};

// However fast the pumps come, whatever is pending is handled within a millisecond: every pump that
// starts that long after it became pending must find it done. Many rounds, so that it becomes pending
// at every moment of the pump's rhythm.
TEST_P(EventPump, handlesWhatIsPendingWithinAMillisecondHoweverFastItIsCalled) {
    for (int round = 0; round < 200; ++round) {
        Receiver receiver;
        Clock::time_point since;
        receiver.since = &since;
        PumpPendingEvents();
        since = GetParam().arrange(receiver);
        for (;;) {
            const Clock::time_point start = Clock::now();
            PumpPendingEvents();
            if (receiver.handled) {
                break;
            }
            ASSERT_LT(start - since, 1ms) << "still pending in round " << round;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, EventPump, testing::ValuesIn(pendingKinds),
                         [](const testing::TestParamInfo<Pending>& info) { return std::string(info.param.name); });

} // namespace
