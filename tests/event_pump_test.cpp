#include "window/event_pump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct Receiver : QObject {
    int received = 0;
    int followUps = 0;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            ++received;
            return true;
        }
        // Posts a follow-up while the pump is handling it, as a queued signal's slot may.
        if (e->type() == QEvent::Type(QEvent::User + 1)) {
            QCoreApplication::postEvent(this, new QEvent(QEvent::Type(QEvent::User + 2)));
            return true;
        }
        if (e->type() == QEvent::Type(QEvent::User + 2)) {
            ++followUps;
            return true;
        }
        return QObject::event(e);
    }
    int timersFired = 0;
    void timerEvent(QTimerEvent*) override { ++timersFired; }
};

// The pump skips asking the system only when nothing can be pending: whatever arrives between two
// pumps a few microseconds apart is handled by the second.
TEST(EventPump, whatIsPendingIsHandledByTheNextPumpHoweverSoon) {
    Receiver receiver;
    for (int round = 0; round < 1000; ++round) {
        PumpPendingEvents();
        PumpPendingEvents(); // nothing pending: the system need not be asked
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        PumpPendingEvents();
        ASSERT_EQ(receiver.received, round + 1) << "a posted event waited";
    }

    // An event posted by another's handler waits for no later wake-up.
    for (int round = 0; round < 100; ++round) {
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::Type(QEvent::User + 1)));
        PumpPendingEvents();
        PumpPendingEvents();
        ASSERT_EQ(receiver.followUps, round + 1) << "a follow-up event waited";
    }

    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    PumpPendingEvents();
    EXPECT_TRUE(fired) << "a due timer waited";

    // A timer due at once wakes nothing: only the pump's own look at the timers finds it, within the
    // clock tick in which the system was last asked.
    for (int round = 0; round < 100; ++round) {
        PumpPendingEvents();
        const int id = receiver.startTimer(0);
        PumpPendingEvents();
        receiver.killTimer(id);
        ASSERT_EQ(receiver.timersFired, round + 1) << "a due timer waited";
    }

    // A timer not yet due fires on time however fast the pumps come.
    fired = false;
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(5, Qt::PreciseTimer, [&] { fired = true; });
    while (!fired && clock.elapsed() < 1000) {
        PumpPendingEvents();
    }
    EXPECT_TRUE(fired);
    EXPECT_LT(clock.elapsed(), 20) << "a 5 ms timer fired late";
}

} // namespace
