#pragma once
// Counts what the audio thread must not do: system allocations and frees (malloc and its
// relatives, operator new and delete) and mutex locks (pthread mutexes and rwlocks, which
// CSyncObject and std::mutex use), on the calling thread only. The test executable replaces
// those functions with counting forwarders; the sanitizers own them in their build, so there
// the counter is inactive and tests using it skip themselves:
//
//     TEST(Pools, WarmTrafficIsQuiet)
//     {
//         LUMO_REQUIRE_ALLOCATION_COUNTER();
//         warmUp();
//         AllocationCounter counter;
//         runOneBlock();
//         EXPECT_TRUE(counter.isQuiet()) << counter.describe();
//     }
//
// Spin locks and the framework's pool allocator, once its pools hold blocks, are not counted:
// neither reaches the system.
#include <string>

namespace lumo::testsupport {

class AllocationCounter {
public:
    // False in the sanitizer build, where nothing is counted.
    static bool isActive();

    // Counts from zero, from now on.
    AllocationCounter() { restart(); }
    void restart();

    long allocations() const; // malloc, calloc, realloc, the aligned forms, operator new
    long frees() const;       // free and operator delete of a non-null pointer
    long locks() const;       // pthread mutex and rwlock acquisitions, try-locks included

    bool isQuiet() const { return allocations() == 0 && frees() == 0 && locks() == 0; }
    // "2 allocations, 1 free, 0 locks", for failure messages.
    std::string describe() const;

private:
    long startAllocations = 0;
    long startFrees = 0;
    long startLocks = 0;
};

} // namespace lumo::testsupport

// Skips the current test where the counter is inactive.
#define LUMO_REQUIRE_ALLOCATION_COUNTER()                                                                     \
    do {                                                                                                      \
        if (!::lumo::testsupport::AllocationCounter::isActive())                                              \
            GTEST_SKIP() << "allocations are not counted in the sanitizer build";                             \
    } while (0)
