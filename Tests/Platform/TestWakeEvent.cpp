#include "MonotonicClock.h"
#include "WakeEvent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <thread>

using namespace lumo;

TEST(WakeEvent, SetBeforeTheWaitIsNotLost)
{
    WakeEvent event;
    event.set(1);
    EXPECT_EQ(event.wait(), 1u); // would block for ever if the set had been dropped
    EXPECT_EQ(event.take(), 0u) << "a wait takes the flags it returns";
}

TEST(WakeEvent, FlagsAccumulateUntilTaken)
{
    WakeEvent event;
    event.set(1);
    event.set(4);
    event.set(1);
    EXPECT_EQ(event.waitFor(0), 5u);
    EXPECT_EQ(event.take(), 0u);
}

TEST(WakeEvent, SettingNoFlagWakesNobody)
{
    WakeEvent event;
    event.set(0);
    EXPECT_EQ(event.take(), 0u);
    EXPECT_EQ(event.waitFor(0), 0u);
}

TEST(WakeEvent, TimedWaitExpiresWithNothingTakenAndNotEarly)
{
    WakeEvent event;
    const uint64_t timeoutNs = 5000000; // 5 ms
    const uint64_t start = MonotonicClock::now();
    EXPECT_EQ(event.waitFor(timeoutNs), 0u);
    EXPECT_GE(MonotonicClock::now() - start, timeoutNs);

    // A set after an expired wait is still there for the next one.
    event.set(2);
    EXPECT_EQ(event.waitFor(timeoutNs), 2u);
}

TEST(WakeEvent, WaitForeverWakesOnASetFromAnotherThread)
{
    WakeEvent event;
    uint32_t taken = 0;
    std::thread waiter([&] { taken = event.wait(); });
    event.set(8); // before or during the wait: either way it must arrive
    waiter.join();
    EXPECT_EQ(taken, 8u);
}

TEST(WakeEvent, HugeTimeOutStillWakesOnSet)
{
    WakeEvent event;
    uint32_t taken = 0;
    std::thread waiter([&] { taken = event.waitFor(std::numeric_limits<uint64_t>::max()); });
    event.set(3);
    waiter.join();
    EXPECT_EQ(taken, 3u);
}

TEST(WakeEvent, PingPongLosesNoWakeUp)
{
    // Each side waits for the other's set: a single lost wake-up would hang the test.
    WakeEvent ping, pong;
    const int rounds = 2000;
    std::thread partner([&] {
        for (int i = 0; i < rounds; ++i) {
            ping.wait();
            pong.set(1);
        }
    });
    for (int i = 0; i < rounds; ++i) {
        ping.set(1);
        EXPECT_EQ(pong.wait(), 1u);
    }
    partner.join();
}
