#pragma once
// A loop clock that stands still until it is moved: timers become due only when a test
// advances it, so their firing is exact and needs no sleeping. Drive it with pump(): a blocking
// wait on a manual clock waits for posted work only, since its time never moves by itself.
#include "LoopClock.h"

#include <atomic>

namespace lumo {

class ManualLoopClock final : public LoopClock {
public:
    explicit ManualLoopClock(uint64_t startNs = 0) : now_(startNs) {}

    uint64_t nowNs() const override { return now_.load(std::memory_order_acquire); }

    void setNs(uint64_t ns) { now_.store(ns, std::memory_order_release); }
    void advanceNs(uint64_t ns) { now_.fetch_add(ns, std::memory_order_acq_rel); }
    void advanceMs(uint64_t ms) { advanceNs(ms * 1000000u); }

private:
    std::atomic<uint64_t> now_;
};

} // namespace lumo
