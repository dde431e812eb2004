#include "window/event_pump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QtCore/private/qeventdispatcher_unix_p.h>
#include <QtCore/private/qthread_p.h>

#include <cstdint>
#include <ctime>

namespace {

// However sure the checks, the system is asked at least this often.
constexpr std::int64_t LongestSkipNs = 1'000'000;

std::int64_t NsFrom(const timespec& earlier, const timespec& later) {
    return (std::int64_t{later.tv_sec} - earlier.tv_sec) * 1'000'000'000 + (later.tv_nsec - earlier.tv_nsec);
}

// Whether the earliest timer that is not being fired already, the one Qt would wait for, is still ahead.
bool NoTimerDue(const QTimerInfoList& timers, const timespec& now) {
    for (const QTimerInfo* timer : timers) {
        if (timer->activateRef == nullptr) {
            return NsFrom(now, timer->timeout) > 0;
        }
    }
    return true;
}

} // namespace

void PumpPendingEvents() {
    // Reading the clock is most of a skipped pump's cost, a twentieth of a microsecond here: it is read
    // once, into the timers' own present time, and that one reading serves both time checks.
    static timespec lastAsked{};
    static bool asked = false;
    // Only the Unix dispatcher's state is known here; any other is always asked.
    auto* unix = qobject_cast<QEventDispatcherUNIX*>(QAbstractEventDispatcher::instance()); // this thread's
    if (unix != nullptr) {
        auto* d = static_cast<QEventDispatcherUNIXPrivate*>(QObjectPrivate::get(unix));
        const timespec now = d->timerList.updateCurrentTime();
        // An event posted while the last pump handled another leaves the dispatcher unwoken, its wake-up
        // taken by the first: the thread's own "nothing posted" state tells of it.
        if (asked && d->threadPipe.wakeUps.loadAcquire() == 0 && d->interrupt.loadRelaxed() == 0 &&
            d->socketNotifiers.isEmpty() && NsFrom(lastAsked, now) < LongestSkipNs && NoTimerDue(d->timerList, now) &&
            d->threadData.loadRelaxed()->canWaitLocked()) {
            return;
        }
        lastAsked = now;
        asked = true;
    }
    QCoreApplication::processEvents();
}
