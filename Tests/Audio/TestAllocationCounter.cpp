// The counter the audio-path tests rely on: it must see what it is meant to catch, on the
// calling thread only.
#include "AllocationCounter.h"

#include "CSyncObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace lumo {
namespace {

using testsupport::AllocationCounter;

// Each test performs a known set of heap or mutex operations while an AllocationCounter is alive
// and compares what it counted with exact numbers. Three tests need the counter compiled in and
// cover allocations, locks and the limit to one thread. The last runs where the counter is
// inactive and shows that it then reports zero.
void* volatile gSink = nullptr; // keeps the compiler from dropping a paired allocation

TEST(AllocationCounter, CatchesDeliberateAllocations)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    struct Case {
        const char* name;
        void (*run)();
        long allocations;
        long frees;
    };
    // In the realloc row the call on null counts as an allocation and the growth to 4000 bytes as
    // a second one, but not as a free, hence 2 and 1.
    const Case cases[] = {
        { "malloc and free", [] { gSink = std::malloc(24); std::free(gSink); }, 1, 1 },
        { "calloc", [] { gSink = std::calloc(3, 8); std::free(gSink); }, 1, 1 },
        { "realloc", [] { gSink = std::realloc(nullptr, 8); gSink = std::realloc(gSink, 4000); std::free(gSink); }, 2, 1 },
        { "aligned_alloc", [] { gSink = std::aligned_alloc(64, 128); std::free(gSink); }, 1, 1 },
        { "new and delete", [] { int* p = new int(3); gSink = p; delete p; }, 1, 1 },
        { "array new", [] { char* p = new char[100]; gSink = p; delete[] p; }, 1, 1 },
        { "free of null", [] { std::free(nullptr); }, 0, 0 },
    };
    for (const Case& c : cases) {
        AllocationCounter counter;
        c.run();
        // Both counts are copied out before the first EXPECT, because a failing expectation builds
        // its message on the heap while the counter still runs.
        const long allocations = counter.allocations(), frees = counter.frees();
        EXPECT_EQ(allocations, c.allocations) << c.name;
        EXPECT_EQ(frees, c.frees) << c.name;
        EXPECT_EQ(counter.locks(), 0) << c.name;
    }
}

TEST(AllocationCounter, CatchesMutexLocks)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    CSyncObject sync;
    std::mutex mutex;
    AllocationCounter counter;
    sync.acquire();
    sync.release();
    mutex.lock();
    mutex.unlock();
    if (mutex.try_lock())
        mutex.unlock();
    const long locks = counter.locks();
    EXPECT_EQ(locks, 3);
    EXPECT_EQ(counter.allocations(), 0);
    // Locks alone end the quiet state: no allocation was counted here.
    EXPECT_FALSE(counter.isQuiet());
    counter.restart();
    EXPECT_TRUE(counter.isQuiet()) << counter.describe();
}

TEST(AllocationCounter, CountsTheCallingThreadOnly)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    std::atomic<int> step{0};
    long workerAllocations = -1, workerLocks = -1;
    // The thread starts before this thread's counter exists, since creating a std::thread
    // allocates.
    std::thread worker([&] {
        while (step.load() != 1) {
        }
        AllocationCounter own;
        gSink = std::malloc(10);
        std::free(gSink);
        std::mutex m;
        m.lock();
        m.unlock();
        workerAllocations = own.allocations();
        workerLocks = own.locks();
        step.store(2);
    });
    // The worker allocates and locks while this thread spins on an atomic, which counts nothing.
    AllocationCounter counter;
    step.store(1);
    while (step.load() != 2) {
    }
    // Read before join, so that joining stays outside the measured span.
    const bool quiet = counter.isQuiet();
    worker.join();
    EXPECT_TRUE(quiet);
    EXPECT_EQ(workerAllocations, 1);
    EXPECT_EQ(workerLocks, 1);
}

TEST(AllocationCounter, InactiveCounterIsSaidSo)
{
    if (AllocationCounter::isActive())
        GTEST_SKIP() << "the counter is active in this build";
    AllocationCounter counter;
    gSink = std::malloc(10);
    std::free(gSink);
    EXPECT_EQ(counter.allocations(), 0);
}

} // namespace
} // namespace lumo
