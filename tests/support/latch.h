#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// A gate that a server's answer waits at until the test opens it, so that a test decides when a held
// page arrives instead of racing a timer against a server's sleep.
class Latch {
public:
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        opened_.notify_all();
    }

    // On the server's thread: waits until released. The bound only lets a test that never releases
    // still end.
    void Wait(std::chrono::milliseconds bound = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        ++waiting_;
        opened_.wait_for(lock, bound, [this] { return released_; });
        --waiting_;
    }

    // A request has arrived and is held at the gate now.
    bool IsHolding() const {
        std::lock_guard lock(mutex_);
        return waiting_ > 0;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable opened_;
    bool released_ = false;
    int waiting_ = 0;
};
