#pragma once
// A unit of work posted to a main loop. The node itself is the queue link, so a caller that
// owns its tasks posts without any allocation (the audio thread may do so). A task is queued
// at most once at a time: it may be posted again once its run() has begun, also from inside it.
// The owner must keep a queued task alive until it has run or the loop is destroyed.
#include <atomic>

namespace lumo {

class LoopTask {
public:
    LoopTask() = default;
    LoopTask(const LoopTask&) = delete;
    LoopTask& operator=(const LoopTask&) = delete;
    virtual ~LoopTask() = default;

    // Runs on the thread that pumps the loop.
    virtual void run() = 0;
    // Called instead of run() when the loop is destroyed with the task still queued, so that
    // a task holding a reference for its post can give it back.
    virtual void dropped() {}

    bool isQueued() const { return queued_.load(std::memory_order_acquire); }

private:
    friend class MainLoop;
    LoopTask* next_ = nullptr;
    std::atomic<bool> queued_{false};
    bool ownedByLoop_ = false; // deleted by the loop once run (or dropped)
};

} // namespace lumo
