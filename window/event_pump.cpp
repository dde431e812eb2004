#include "event_pump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtCore/private/qeventdispatcher_unix_p.h>

#include <ctime>

namespace {

// However sure the checks, the system is asked at least this often.
constexpr qint64 LongestSkipNs = 1'000'000;

bool SurelyNothingPending(QAbstractEventDispatcher* dispatcher) {
    // Only the Unix dispatcher's state is known here; any other is always asked.
    auto* unix = qobject_cast<QEventDispatcherUNIX*>(dispatcher);
    if (unix == nullptr) {
        return false;
    }
    auto* d = static_cast<QEventDispatcherUNIXPrivate*>(QObjectPrivate::get(unix));
    if (d->threadPipe.wakeUps.loadAcquire() != 0 || d->interrupt.loadRelaxed() != 0 || !d->socketNotifiers.isEmpty()) {
        return false;
    }
    d->timerList.updateCurrentTime();
    timespec untilTimer{};
    return !d->timerList.timerWait(untilTimer) || untilTimer.tv_sec > 0 || untilTimer.tv_nsec > 0;
}

} // namespace

void PumpPendingEvents() {
    static QElapsedTimer sinceAsked;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(); // this thread's
    if (sinceAsked.isValid() && sinceAsked.nsecsElapsed() < LongestSkipNs && dispatcher != nullptr &&
        SurelyNothingPending(dispatcher)) {
        return;
    }
    sinceAsked.start();
    QCoreApplication::processEvents();
}
