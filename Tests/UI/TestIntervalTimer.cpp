// The interval timer on its own 25 ms update timer, with the loop's manual clock: ticks fall on
// the first update tick at least one interval after the previous tick (or initialisation), and
// a late update tick gives one tick, not the ones missed.
#include "WindowManagerFixture.h"

#include <algorithm>

namespace lumo::wmtest {
namespace {

class IntervalTimer : public WindowManagerTest {
protected:
    // As the product's template builds it: "interval", "update-timer" ".update-timer" and a
    // child update timer at 40 frames per second.
    CIntervalTimer* makeIntervalTimer(const char* interval)
    {
        CObject* object = nullptr;
        EXPECT_EQ(ui->addChild(object, CString(CIntervalTimer::Tag), CString("interval-timer"), false), 0);
        auto* timer = dynamic_cast<CIntervalTimer*>(object);
        EXPECT_NE(timer, nullptr);
        EXPECT_EQ(timer->setAttribute(CString("interval"), CString(interval), false), 0);
        EXPECT_EQ(timer->setAttribute(CString("update-timer"), CString(".update-timer"), false), 0);
        EXPECT_EQ(timer->init(), 0);
        EXPECT_EQ(timer->initAttrs(), 0);
        makeTimer(timer, "update-timer", {{"order-asc", "0"}, {"fps", "40"}});
        EXPECT_EQ(timer->initChilds(), 0);
        CListener* l = tickListener(timer, "watcher");
        l->action = [this](CListener*, CObject::CAttributeMap&) {
            tickTimesNs.push_back(clock.nowNs());
            return 0L;
        };
        return timer;
    }

    // Update ticks every 25 ms for the given time.
    void runFor(uint64_t ms)
    {
        for (uint64_t t = 0; t < ms; t += 25)
            advanceMs(25);
    }

    // Where the ticks must fall, by the rule: the first 25 ms update tick whose distance in
    // seconds from the previous tick (or the start) is not below the interval.
    static std::vector<uint64_t> expectedTicks(uint64_t startNs, double interval, uint64_t ms)
    {
        std::vector<uint64_t> ticks;
        double last = static_cast<double>(startNs) * 1e-9;
        for (uint64_t t = startNs + 25000000u; t <= startNs + ms * 1000000u; t += 25000000u) {
            const double now = static_cast<double>(t) * 1e-9;
            if (now - last >= interval) {
                ticks.push_back(t);
                last = now;
            }
        }
        return ticks;
    }

    std::vector<uint64_t> tickTimesNs;
};

TEST_F(IntervalTimer, TicksFollowTheInterval)
{
    struct Case {
        const char* interval;
        double seconds;
    };
    const Case cases[] = {{"0.3", 0.3}, {"0", 0.0}, {"-1", -1.0}, {"x", 0.0}, {"2.0", 2.0}, {"0.01", 0.01}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        clock.advanceMs(1000);
        const uint64_t start = clock.nowNs();
        CIntervalTimer* timer = makeIntervalTimer(c.interval);
        EXPECT_DOUBLE_EQ(timer->getInterval(), c.seconds);
        tickTimesNs.clear();
        runFor(2500);
        const std::vector<uint64_t> expected = expectedTicks(start, c.seconds, 2500);
        EXPECT_EQ(tickTimesNs, expected);
        ASSERT_FALSE(tickTimesNs.empty());
        // Never at once, and the stated spacing for the 0.3 s case.
        EXPECT_GE(tickTimesNs.front(), start + 25000000u);
        if (c.seconds == 0.3) {
            EXPECT_GE(tickTimesNs.front() - start, 300000000u - 1);
            for (size_t i = 1; i < tickTimesNs.size(); ++i) {
                const uint64_t gap = tickTimesNs[i] - tickTimesNs[i - 1];
                EXPECT_TRUE(gap == 300000000u || gap == 325000000u) << gap;
            }
        }
        if (c.seconds == 2.0) {
            EXPECT_GE(tickTimesNs.front() - start, 2000000000u - 1);
        }
        timer->release();
        ui->findObject(CString("ui.watcher"))->release();
        EXPECT_EQ(manager->getGroupCount(), 0);
    }
}

TEST_F(IntervalTimer, LateUpdateTickGivesOneTick)
{
    makeIntervalTimer("0.3");
    runFor(325);
    ASSERT_EQ(tickTimesNs.size(), 1u);
    // The loop falls 2 s behind: one update tick comes, and so one interval tick.
    clock.advanceMs(2000);
    loop.pump();
    loop.pump();
    EXPECT_EQ(tickTimesNs.size(), 2u);
    // The reference moved to that tick: the next one is a whole interval later.
    const uint64_t late = tickTimesNs.back();
    runFor(400);
    ASSERT_EQ(tickTimesNs.size(), 3u);
    EXPECT_GE(tickTimesNs.back() - late, 300000000u - 1);
}

TEST_F(IntervalTimer, ShorterIntervalCountsFromTheLastTick)
{
    const uint64_t start = clock.nowNs();
    CIntervalTimer* timer = makeIntervalTimer("10");
    runFor(50);
    EXPECT_TRUE(tickTimesNs.empty());
    // 50 ms have passed since initialisation: with 0.1 s the tick comes 100 ms after it.
    ASSERT_EQ(timer->setAttribute(CString("interval"), CString("0.1"), true), 0);
    runFor(25);
    EXPECT_TRUE(tickTimesNs.empty());
    runFor(25);
    ASSERT_EQ(tickTimesNs.size(), 1u);
    EXPECT_EQ(tickTimesNs[0] - start, 100000000u);
}

// A timer with no update timer to ride on (none named, or the named one missing, as a described
// child made without its template is) never ticks, and says so at init.
TEST_F(IntervalTimer, WithoutItsUpdateTimerItNeverTicks)
{
    struct Case {
        const char* name;
        const char* updateTimer; // null: no attribute
    };
    for (const Case& c : {Case{"lonely", ".update-timer"}, Case{"described", nullptr}}) {
        SCOPED_TRACE(c.name);
        CObject* object = nullptr;
        ASSERT_EQ(ui->addChild(object, CString(CIntervalTimer::Tag), CString(c.name), false), 0);
        if (c.updateTimer != nullptr) {
            ASSERT_EQ(object->setAttribute(CString("update-timer"), CString(c.updateTimer), false), 0);
        }
        ASSERT_EQ(object->setAttribute(CString("interval"), CString("0.3"), false), 0);
        ASSERT_EQ(object->init(), 0);
        ASSERT_EQ(object->initAttrs(), 0);
        console.take();
        ASSERT_EQ(object->initChilds(), 0);
        const std::string message = std::string("No update timer '") + (c.updateTimer ? c.updateTimer : "") +
                                    "' to ride on: the interval timer never ticks.";
        const Lines lines = console.take();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), message), 1) << ::testing::PrintToString(lines);
        CListener* l = tickListener(object, (std::string("watcher-") + c.name).c_str());
        makeTimer(ui, (std::string("elsewhere-") + c.name).c_str(), {{"fps", "40"}});
        runFor(400);
        EXPECT_EQ(l->calls, 0);
    }
}

} // namespace
} // namespace lumo::wmtest
