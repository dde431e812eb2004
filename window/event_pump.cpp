#include "window/event_pump.h"

#include <QCoreApplication>

#include <chrono>

namespace {

// Short of a millisecond by what a fill may spend between two pumps and processEvents itself.
constexpr std::chrono::steady_clock::duration AskEvery = std::chrono::microseconds(500);

} // namespace

void PumpPendingEvents() {
    // One clock read a call: it is most of what a skipped pump costs.
    static std::chrono::steady_clock::time_point lastAsked{};
    const auto now = std::chrono::steady_clock::now();
    if (now - lastAsked < AskEvery) {
        return;
    }
    lastAsked = now;
    QCoreApplication::processEvents();
}
