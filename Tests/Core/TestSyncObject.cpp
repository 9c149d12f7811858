/*
 * Checks that the keepers lock on construction and unlock at the end of their scope, over a
 * recursive CSyncObject, a raw pthread mutex and a spin lock. The lock state is probed from a
 * second thread or with a trylock, and four threads increment plain counters to show mutual
 * exclusion.
 */
#include "CSyncKeeper.h"
#include "CSyncKeeperNSC.h"
#include "CSyncKeeperSpin.h"
#include "CSyncObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace lumo;

namespace {

// Whether another thread could take the lock at this moment.
bool freeForOtherThread(CSyncObject& sync)
{
    bool took = false;
    // Has to be another thread: the lock is recursive, so its owner would get it again. The join
    // completes the write to took before it is read.
    std::thread([&] {
        took = sync.tryAcquire();
        if (took)
            sync.release();
    }).join();
    return took;
}

} // namespace

TEST(SyncObject, OwnerMayLockAgainWhileOthersWaitForTheOutermostKeeper)
{
    CSyncObject sync;
    {
        CSyncKeeper outer(sync);
        {
            CSyncKeeper inner(sync); // would deadlock if the mutex were not recursive
            EXPECT_FALSE(freeForOtherThread(sync));
        }
        EXPECT_FALSE(freeForOtherThread(sync));
    }
    EXPECT_TRUE(freeForOtherThread(sync));
}

TEST(SyncObject, KeeperOverNullMutexLocksNothing)
{
    {
        CSyncKeeperNSC none(nullptr);
    }
    pthread_mutex_t raw = PTHREAD_MUTEX_INITIALIZER;
    {
        CSyncKeeperNSC keeper(&raw);
        // A default mutex is not recursive, so trylock fails even for the thread that holds it.
        EXPECT_NE(pthread_mutex_trylock(&raw), 0);
    }
    EXPECT_EQ(pthread_mutex_trylock(&raw), 0);
    pthread_mutex_unlock(&raw);
    CSyncKeeperSpin noSpin(nullptr);
}

TEST(SyncObject, LockersSerialiseConcurrentIncrements)
{
    CSyncObject sync;
    SpinLock spin;
    long underMutex = 0;
    long underSpin = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // 4 threads times 20000 rounds give 80000; overlapping increments would lose some.
            for (int i = 0; i < 20000; ++i) {
                {
                    CSyncKeeper keeper(sync);
                    ++underMutex;
                }
                CSyncKeeperSpin keeper(&spin);
                ++underSpin;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(underMutex, 80000);
    EXPECT_EQ(underSpin, 80000);
    EXPECT_FALSE(spin.isLocked());
}
