// The system timer object on a main loop with a manual clock: the interval its attributes give,
// when it is (re)installed, and ticks that reach listeners only through their event bridge.
#include "CTimer.h"
#include "TestEventFixture.h"

#include <cmath>

namespace lumo::evtest {
namespace {

using Lines = std::vector<std::string>;

class TimerTest : public EventTest {
protected:
    static CObjectHandlers& timerHandlers()
    {
        static CObjectHandlers handlers;
        return handlers;
    }

    void SetUp() override
    {
        EventTest::SetUp();
        // With a shared tree in place, initialised objects stay writable.
        CObject* shared = new CObject;
        shared->initRoot(nullptr);
        CObject::SharedObject = shared;
        loop.makeMain();
        CTimer::registerHandlers(timerHandlers());
        CObject::Creators[CString("core:timer")] = CObject::CObjectCreator{&CTimer::create, &timerHandlers()};
        timer = dynamic_cast<CTimer*>(add(root, "core:timer", "timer"));
        ASSERT_NE(timer, nullptr);
        ASSERT_EQ(initialise(timer), 0);
    }

    void TearDown() override
    {
        EventTest::TearDown();
        CObject::SharedObject = nullptr;
        CObject::Creators.erase(CString("core:timer"));
    }

    static long initialise(CObject* object)
    {
        long error = object->init();
        if (error == 0)
            error = object->initAttrs();
        if (error == 0)
            error = object->initChilds();
        return error;
    }

    long set(const char* name, const char* text) { return timer->setAttribute(CString(name), CString(text), true); }

    // Moves the clock on and runs the loop once.
    void advanceMs(uint64_t ms)
    {
        clock.advanceMs(ms);
        loop.pump();
    }

    CTimer* timer = nullptr;
};

TEST_F(TimerTest, AttributesGiveTheInterval)
{
    struct Case {
        const char* attr;
        const char* text;
        double interval;
    };
    const Case cases[] = {
        {"fps", "40", 0.025},      {"fps", "5000", 0.001},    {"fps", "1000", 0.001},
        {"fps", "0", 1000.0},      {"fps", "-3", 1000.0},     {"fps", "not a rate", 1000.0},
        {"fps", "0.5", 2.0},       {"interval", "2", 2.0},    {"interval", "0.0001", 0.001},
        {"interval", "0", 0.001},  {"interval", "-1", 0.001}, {"interval", "soon", 0.001},
        {"interval", "0.25", 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attr) + "=" + c.text);
        ASSERT_EQ(set(c.attr, c.text), 0);
        EXPECT_NEAR(timer->getInterval(), c.interval, 1e-12);
        EXPECT_TRUE(timer->isTimerInstalled());
        EXPECT_EQ(loop.timerCount(), 1u);
    }
}

TEST_F(TimerTest, UnchangedIntervalKeepsTheInstalledTimer)
{
    ASSERT_EQ(set("fps", "40"), 0);
    advanceMs(20);
    // Neither the same rate nor the same interval in seconds reinstalls it: the tick still
    // comes 25 ms after the first setting, not 25 ms after these.
    ASSERT_EQ(set("fps", "40"), 0);
    ASSERT_EQ(set("interval", "0.025"), 0);
    CListener* watcher = listener(ui, "watcher");
    listen(watcher, timer, "tick");
    advanceMs(5);
    loop.pump();
    EXPECT_EQ(watcher->calls, 1);

    // A new interval replaces the timer: its first tick is one whole new interval later.
    ASSERT_EQ(set("fps", "20"), 0);
    EXPECT_EQ(loop.timerCount(), 1u);
    advanceMs(25);
    loop.pump();
    EXPECT_EQ(watcher->calls, 1);
    advanceMs(25);
    loop.pump();
    EXPECT_EQ(watcher->calls, 2);
}

TEST_F(TimerTest, TimerWithoutIntervalNeverTicks)
{
    CListener* watcher = listener(ui, "watcher");
    listen(watcher, timer, "tick");
    EXPECT_FALSE(timer->isTimerInstalled());
    EXPECT_EQ(loop.timerCount(), 0u);
    advanceMs(5000);
    loop.pump();
    EXPECT_EQ(watcher->calls, 0);
}

TEST_F(TimerTest, TicksArriveOnlyThroughTheBridge)
{
    CListener* bridged = listener(ui, "bridged");
    CListener* outside = listener(root, "outside");
    listen(bridged, timer, "tick");
    listen(outside, timer, "tick");
    ASSERT_EQ(set("fps", "40"), 0);

    advanceMs(24);
    EXPECT_EQ(bridged->calls, 0);
    // The timer fires in this pump, but the tick is posted, never delivered inside the callback.
    advanceMs(1);
    EXPECT_EQ(bridged->calls, 0);
    loop.pump();
    EXPECT_EQ(bridged->calls, 1);
    EXPECT_EQ(bridged->lastEventName, "tick");
    EXPECT_EQ(bridged->lastSender, "timer");
    EXPECT_EQ(bridged->lastListener, "ui.bridged");

    for (int i = 0; i < 3; ++i) {
        advanceMs(25);
        loop.pump();
    }
    EXPECT_EQ(bridged->calls, 4);
    // A listener without a bridge above it hears nothing, though the sender is in its tree.
    EXPECT_EQ(outside->calls, 0);
    EXPECT_EQ(journal().take(), Lines(4, "ui.bridged:on-event"));
}

TEST_F(TimerTest, ReleasingTheTimerStopsItsTicks)
{
    CListener* watcher = listener(ui, "watcher");
    listen(watcher, timer, "tick");
    ASSERT_EQ(set("interval", "0.01"), 0);
    advanceMs(10);
    loop.pump();
    EXPECT_EQ(watcher->calls, 1);

    timer->releaseListeners();
    EXPECT_FALSE(timer->isTimerInstalled());
    EXPECT_EQ(loop.timerCount(), 0u);
    timer->deinitTimer();
    timer->release();
    advanceMs(100);
    loop.pump();
    EXPECT_EQ(watcher->calls, 1);
}

TEST_F(TimerTest, DestroyingTheTimerRemovesItsSystemTimer)
{
    auto* loose = static_cast<CTimer*>(CTimer::create());
    CAttribute rate;
    rate = 100.0;
    ASSERT_EQ(loose->attrFPS(rate), 0);
    EXPECT_EQ(loop.timerCount(), 1u);
    // Destroyed without being released: the system timer must not outlive the object.
    delete loose;
    EXPECT_EQ(loop.timerCount(), 0u);
    advanceMs(50);
}

TEST_F(TimerTest, NoMainLoopIsACreationError)
{
    {
        // The process's main loop goes with this one.
        MainLoop other(&clock);
        other.makeMain();
    }
    ASSERT_EQ(MainLoop::mainLoop(), nullptr);
    const Lines lines = errorLines(set("fps", "25"));
    ASSERT_GE(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "Timer creation error -3.");
    EXPECT_TRUE(startsWith(lines[1], "Sources/Core/CTimer( ") && endsWith(lines[1], " ) // timer")) << lines[1];
    EXPECT_FALSE(timer->isTimerInstalled());
    // The interval is kept; the next accepted change installs it.
    EXPECT_DOUBLE_EQ(timer->getInterval(), 0.04);
    loop.makeMain();
    ASSERT_EQ(set("fps", "50"), 0);
    EXPECT_TRUE(timer->isTimerInstalled());
}

} // namespace
} // namespace lumo::evtest
