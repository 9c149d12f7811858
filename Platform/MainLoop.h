#pragma once
// A thread's main loop: a queue of work that any thread posts to without waiting, and timers.
// The thread that owns the loop runs both when it pumps: pump() for a deterministic pass,
// dispatchOne() for one item at a time (a nested event pump), run() to serve until stop().
//
// Posting is lock-free: a task is pushed on an atomic list and the owner is woken through an
// eventfd only when the list was empty, so a caller that owns its LoopTask nodes posts without
// allocating or blocking. Work runs in the order it was posted (per posting thread, and in
// total for posts that do not overlap in time).
//
// Timers fire on the owning thread, first after their first delay, then once per interval on
// the grid that the first delay set. A loop that falls behind fires a late timer once and skips
// the ticks it missed instead of bursting. A timer removed from the owning thread, from inside
// any callback included, never fires again; a removal from another thread cannot stop a
// callback that has already begun.
#include "LoopTask.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <pthread.h>

namespace lumo {

class LoopClock;

class MainLoop {
public:
    using TimerId = uint64_t; // never 0; ids are never reused within a loop

    enum Status : int {
        Ok = 0,
        InvalidTime = -1, // a delay or interval that is negative, not finite or beyond 10^9 s
        NoCallback = -2,
    };

    // Without a clock the loop reads the monotonic clock. The clock must outlive the loop.
    explicit MainLoop(const LoopClock* clock = nullptr);
    ~MainLoop();
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    // Makes this the loop of the calling thread, the thread that is to pump it. Destroy the loop
    // on that thread: the binding of any other thread is not undone by the destructor.
    void bindToCurrentThread();
    // The loop bound to the calling thread, or null.
    static MainLoop* current();
    // The process's main loop (the one the host program's main thread runs), or null.
    void makeMain();
    static MainLoop* mainLoop();

    // Any thread; never waits. Returns false, changing nothing, when the task is still queued.
    bool post(LoopTask& task);
    // Any thread except the audio thread: allocates a node for the work. Empty work is dropped.
    void post(std::function<void()> work);

    // Any thread. An interval of 0 makes a one-shot timer, gone once it has fired.
    int installTimer(double firstDelaySec, double intervalSec, std::function<void()> callback, TimerId& id);
    int installTimerNs(uint64_t firstDelayNs, uint64_t intervalNs, std::function<void()> callback, TimerId& id);
    // Returns whether the timer was installed.
    bool removeTimer(TimerId id);
    bool hasTimer(TimerId id) const;
    size_t timerCount() const;

    // Owning thread. Runs the work posted before the call, in order, then every timer due at the
    // time read on entry, in order of due time (installation order among equals), each once.
    // Returns the number of tasks and timer callbacks run.
    int pump();

    // Owning thread. Runs one posted task, or else the earliest due timer. With `wait`, blocks
    // until there is one; returns false when there was nothing (with `wait`: woken by wake()).
    bool dispatchOne(bool wait);

    // Owning thread. Serves posted work and timers until stop() is called.
    void run();

    // Any thread. Ends run() after its current pass; a stop given before run() ends the next
    // run() after one pass.
    void stop();

    // Any thread. Makes a waiting dispatchOne(true) return false; a wake given when nobody
    // waits is kept for the next wait.
    void wake();

    uint64_t nowNs() const;

private:
    struct Timer;
    struct TimerTable;

    void notify();
    void drainNotifications();
    void takePosted();
    bool runOneLocal();
    bool fireOneDueTimer(uint64_t now);
    bool runOneAvailable();
    bool nextDue(uint64_t& due) const;
    void sleepUntilWoken();

    const LoopClock* clock_;
    int wakeFd_ = -1;
    std::atomic<LoopTask*> posted_{nullptr}; // newest first
    LoopTask* localHead_ = nullptr;          // taken from posted_, oldest first; owner only
    LoopTask* localTail_ = nullptr;
    size_t localCount_ = 0;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> interrupted_{false};
    std::unique_ptr<TimerTable> timers_;
    pthread_t owner_{};
    bool hasOwner_ = false;
};

} // namespace lumo
