#pragma once

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <ctime>

// Prints the monotonic clock, in nanoseconds, once the window is on screen, then ends the process.
inline int ReportWhenShown(QWidget& window) {
    while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);
    return 0;
}
