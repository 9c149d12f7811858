#pragma once
// A 32-bit spin lock that never sleeps (0 when free). Used for the short sections the
// audio thread shares with other threads, and by the allocator while it adds a chunk.
#include <atomic>
#include <cstdint>

namespace lumo {

class SpinLock {
public:
    constexpr SpinLock() = default;
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;

    bool tryLock() { return word_.exchange(1, std::memory_order_acquire) == 0; }

    void lock()
    {
        while (!tryLock()) {
            while (word_.load(std::memory_order_relaxed) != 0)
                pause();
        }
    }

    void unlock() { word_.store(0, std::memory_order_release); }

    bool isLocked() const { return word_.load(std::memory_order_relaxed) != 0; }

private:
    static void pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    std::atomic<int32_t> word_{0};
};

static_assert(sizeof(SpinLock) == 4);

} // namespace lumo
