#include "event_pump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QtCore/private/qeventdispatcher_unix_p.h>

#include <ctime>

namespace {

// However sure the checks, the system is asked at least this often.
constexpr long LongestSkipNs = 1'000'000;

long NsFrom(const timespec& earlier, const timespec& later) {
    return (later.tv_sec - earlier.tv_sec) * 1'000'000'000L + (later.tv_nsec - earlier.tv_nsec);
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
        if (asked && d->threadPipe.wakeUps.loadAcquire() == 0 && d->interrupt.loadRelaxed() == 0 &&
            d->socketNotifiers.isEmpty() && NsFrom(lastAsked, now) < LongestSkipNs && NoTimerDue(d->timerList, now)) {
            return;
        }
        lastAsked = now;
        asked = true;
    }
    QCoreApplication::processEvents();
}
