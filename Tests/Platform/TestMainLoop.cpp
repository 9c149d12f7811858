/*
 * Tests a main loop that runs posted work and timers on one thread while other threads may post to
 * it, install timers, wake it or stop it. The ordering and timing cases drive a loop on a
 * hand-moved clock: a test queues work or installs a timer, advances the clock, calls pump() or
 * dispatchOne(), then checks what ran. Loop and callbacks share a thread there, so plain locals
 * can hold the results. The lifetime and threading cases build their own loop on its default
 * clock, and the threaded ones join their helper threads before the loop goes out of scope.
 */
#include "MainLoop.h"
#include "ManualLoopClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace lumo;

namespace {

// Nanoseconds in a millisecond: the clock and the Ns calls count in nanoseconds, while the tests
// think in milliseconds.
constexpr uint64_t kMs = 1000000;

// Each test gets a new clock and loop, so time moves only when the test moves it. The loop holds a
// pointer to the clock, so the clock has to stay declared first: it is then built before the loop
// and destroyed after it.
class ManualLoop : public ::testing::Test {
protected:
    ManualLoopClock clock{1000 * kMs};
    MainLoop loop{&clock};

    // Moves the clock 1 ms at a time up to `toMs` after the start, pumping after each step.
    void stepTo(uint64_t toMs)
    {
        // Steps of 1 ms matter: a late timer fires once however many ticks it missed, so a single
        // jump would merge them. The target counts from the start, not from now; stepTo(50) at 10
        // ms makes 40 steps, and a target already reached makes none.
        while (clock.nowNs() < start + toMs * kMs) {
            clock.advanceMs(1);
            loop.pump();
        }
    }

    uint64_t elapsedMs() const { return (clock.nowNs() - start) / kMs; }

    // Must equal the value the clock is built with, or all the elapsed times shift. It is declared
    // after the loop, so nothing run during construction could use it.
    const uint64_t start = 1000 * kMs;
};

// A caller-owned task that records its runs.
class CountingTask : public LoopTask {
public:
    // Counts the two ways a queued task can leave the loop: run by it, or handed back unrun when
    // the loop is destroyed.
    void run() override { ++runs; }
    void dropped() override { ++drops; }
    int runs = 0;
    int drops = 0;
};

} // namespace

// Posted work ------------------------------------------------------------------------------

TEST_F(ManualLoop, PostedWorkRunsOnlyWhenPumpedAndInPostingOrder)
{
    std::vector<int> order;
    for (int i = 0; i < 5; ++i)
        loop.post([&order, i] { order.push_back(i); });
    EXPECT_TRUE(order.empty());
    // pump() returns the number of items it ran, here the five closures.
    EXPECT_EQ(loop.pump(), 5);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(loop.pump(), 0);
}

TEST_F(ManualLoop, WorkPostedWhilePumpingWaitsForTheNextPump)
{
    int runs = 0;
    // The closure refers to itself and to runs by reference. One copy is still queued when the
    // test body ends; the fixture's loop then frees it without running it, so the dead locals are
    // not touched.
    std::function<void()> again = [&] {
        ++runs;
        loop.post(again); // reposting itself must not hold the pump for ever
    };
    loop.post(again);
    // One, not two: the pump takes what was queued when it began, and the repost made during it is
    // left for the next call.
    EXPECT_EQ(loop.pump(), 1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(loop.pump(), 1);
    EXPECT_EQ(runs, 2);
}

TEST_F(ManualLoop, CallerOwnedTaskIsQueuedOnceAndMayBePostedAgainAfterItRan)
{
    CountingTask task;
    EXPECT_TRUE(loop.post(task));
    EXPECT_TRUE(task.isQueued());
    EXPECT_FALSE(loop.post(task)) << "a queued node must not be linked twice";
    EXPECT_EQ(loop.pump(), 1);
    EXPECT_EQ(task.runs, 1);
    EXPECT_FALSE(task.isQueued());
    EXPECT_TRUE(loop.post(task));
    loop.pump();
    EXPECT_EQ(task.runs, 2);
}

TEST_F(ManualLoop, TaskMayRepostItselfFromItsOwnRun)
{
    // For the repost to be accepted, the loop has to clear the task's queued mark before it calls
    // run(); clearing it afterwards would refuse the post, or wipe out the mark of the new one.
    struct SelfPosting : LoopTask {
        MainLoop* loop = nullptr;
        int runs = 0;
        bool repostAccepted = false;
        void run() override
        {
            if (++runs == 1)
                repostAccepted = loop->post(*this);
        }
    } task;
    task.loop = &loop;
    loop.post(task);
    loop.pump();
    EXPECT_TRUE(task.repostAccepted);
    loop.pump();
    EXPECT_EQ(task.runs, 2);
}

TEST(MainLoopLifetime, DestroyingTheLoopHandsBackQueuedCallerTasksAndFreesItsOwn)
{
    // The task outlives the loop's block, so its counters can be read after the loop's destructor
    // has called dropped().
    CountingTask task;
    bool ran = false;
    {
        MainLoop loop;
        loop.post(task);
        loop.post([&ran] { ran = true; }); // freed unrun; the sanitizer build checks the leak
    }
    EXPECT_FALSE(task.isQueued());
    EXPECT_EQ(task.runs, 0);
    EXPECT_EQ(task.drops, 1);
    EXPECT_FALSE(ran);
}

TEST(MainLoopLifetime, TasksThatRanOrWereNeverQueuedAreNotDropped)
{
    // dropped() is owed only to tasks still queued at destruction: ranTask left the queue when it
    // ran, and idleTask was never in it.
    CountingTask ranTask, idleTask;
    {
        MainLoop loop;
        loop.bindToCurrentThread();
        loop.post(ranTask);
        loop.pump();
    }
    EXPECT_EQ(ranTask.runs, 1);
    EXPECT_EQ(ranTask.drops, 0);
    EXPECT_EQ(idleTask.drops, 0);
}

// Timers -----------------------------------------------------------------------------------

TEST_F(ManualLoop, TimersFireInDueOrderOnTheirIntervals)
{
    std::vector<std::pair<uint64_t, std::string>> fired;
    // Builds a callback that logs the elapsed time and a name. The name is captured by value
    // because the parameter is gone by the time the timer fires.
    auto record = [&](const char* name) { return [&, name] { fired.emplace_back(elapsedMs(), name); }; };
    MainLoop::TimerId a = 0, b = 0, c = 0;
    ASSERT_EQ(loop.installTimerNs(10 * kMs, 25 * kMs, record("A"), a), MainLoop::Ok);
    ASSERT_EQ(loop.installTimerNs(5 * kMs, 10 * kMs, record("B"), b), MainLoop::Ok);
    ASSERT_EQ(loop.installTimerNs(10 * kMs, 0, record("C"), c), MainLoop::Ok); // one-shot
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);

    stepTo(60);

    // A is due at 10, then every 25 ms: 35, 60. B is due at 5, then every 10 ms: 15, 25 and so on
    // to 55. C fires at 10 alone. Where two are due together, at 10 and 35, the one installed
    // first comes first.
    const std::vector<std::pair<uint64_t, std::string>> expected = {
        {5, "B"}, {10, "A"}, {10, "C"}, {15, "B"}, {25, "B"},
        {35, "A"}, {35, "B"}, {45, "B"}, {55, "B"}, {60, "A"},
    };
    EXPECT_EQ(fired, expected);
    EXPECT_FALSE(loop.hasTimer(c)) << "a one-shot timer is gone once it fired";
    EXPECT_EQ(loop.timerCount(), 2u);
}

TEST_F(ManualLoop, TimerInSecondsFiresExactlyAtItsDelay)
{
    int ticks = 0;
    MainLoop::TimerId id = 0;
    ASSERT_EQ(loop.installTimer(0.025, 0.025, [&] { ++ticks; }, id), MainLoop::Ok);
    // One nanosecond short of the delay nothing may fire, so the conversion of 0.025 s must give
    // exactly 25,000,000 ns.
    clock.advanceNs(25 * kMs - 1);
    loop.pump();
    EXPECT_EQ(ticks, 0);
    clock.advanceNs(1);
    loop.pump();
    EXPECT_EQ(ticks, 1);
    clock.advanceNs(25 * kMs);
    loop.pump();
    EXPECT_EQ(ticks, 2);
}

TEST_F(ManualLoop, LateLoopFiresOnceAndKeepsTheTimersGrid)
{
    std::vector<uint64_t> at;
    MainLoop::TimerId id = 0;
    loop.installTimerNs(10 * kMs, 10 * kMs, [&] { at.push_back(elapsedMs()); }, id);
    clock.advanceMs(45); // ticks 10, 20, 30 and 40 were missed
    // The four missed ticks collapse into one call, made at 45. The next due time stays on the
    // original grid, at 50; counting from the late call would give 55.
    EXPECT_EQ(loop.pump(), 1);
    clock.advanceMs(4); // 49: the next point of the grid is 50
    loop.pump();
    clock.advanceMs(1);
    loop.pump();
    EXPECT_EQ(at, (std::vector<uint64_t>{45, 50}));
}

TEST_F(ManualLoop, OnePumpFiresEveryDueTimerOnceInDueOrder)
{
    std::string order;
    MainLoop::TimerId id = 0;
    // After firing at 30 this timer is due again at 31, so the 1 ms interval does not bring it
    // round twice in the same pump.
    loop.installTimerNs(30 * kMs, 1 * kMs, [&] { order += 'a'; }, id);
    loop.installTimerNs(10 * kMs, 50 * kMs, [&] { order += 'b'; }, id);
    loop.installTimerNs(20 * kMs, 50 * kMs, [&] { order += 'c'; }, id);
    loop.installTimerNs(31 * kMs, 50 * kMs, [&] { order += 'd'; }, id); // not due yet
    clock.advanceMs(30);
    // Due times of 10, 20 and 30 give b, c, a, whatever the order of installation; d, due at 31,
    // is still 1 ms away.
    EXPECT_EQ(loop.pump(), 3);
    EXPECT_EQ(order, "bca");
}

TEST_F(ManualLoop, PostedWorkRunsBeforeTheTimersOfTheSamePump)
{
    std::string order;
    MainLoop::TimerId id = 0;
    // A delay of 0 makes the timer due at once, so both items are ready when the pump starts and
    // only the loop's own order decides.
    loop.installTimerNs(0, 10 * kMs, [&] { order += 't'; }, id);
    loop.post([&] { order += 'w'; });
    loop.pump();
    EXPECT_EQ(order, "wt");
}

TEST_F(ManualLoop, TimerRemovedInsideItsOwnCallbackNeverFiresAgain)
{
    int ticks = 0;
    MainLoop::TimerId id = 0;
    bool removedInside = false;
    // The callback captures id by reference, since it is created before installTimerNs has written
    // the id. Removing a timer from inside its own call must leave the running callback intact
    // until it returns.
    loop.installTimerNs(10 * kMs, 10 * kMs, [&] {
        if (++ticks == 2)
            removedInside = loop.removeTimer(id);
    }, id);
    stepTo(100);
    EXPECT_EQ(ticks, 2);
    EXPECT_TRUE(removedInside);
    EXPECT_FALSE(loop.hasTimer(id));
    // A second removal finds nothing and returns false.
    EXPECT_FALSE(loop.removeTimer(id));
}

TEST_F(ManualLoop, TimerRemovedByAnEarlierCallbackOfTheSamePumpDoesNotFire)
{
    MainLoop::TimerId first = 0, second = 0;
    int secondTicks = 0;
    // Both timers are due at 10 and this one was installed first, so it runs first. Its later
    // ticks call removeTimer again on an id that is already gone, which does no harm.
    loop.installTimerNs(10 * kMs, 10 * kMs, [&] { loop.removeTimer(second); }, first);
    loop.installTimerNs(10 * kMs, 10 * kMs, [&] { ++secondTicks; }, second);
    clock.advanceMs(10);
    // The pump must check that a due timer still exists just before firing it; a list of due
    // timers fixed at the start would run the second one too and return 2.
    EXPECT_EQ(loop.pump(), 1);
    stepTo(50);
    EXPECT_EQ(secondTicks, 0);
}

TEST_F(ManualLoop, RemovedTimerNeverFiresAndIdsAreNotReused)
{
    int ticks = 0;
    MainLoop::TimerId id = 0;
    loop.installTimerNs(10 * kMs, 10 * kMs, [&] { ++ticks; }, id);
    stepTo(10);
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(loop.removeTimer(id));
    stepTo(100);
    EXPECT_EQ(ticks, 1);
    MainLoop::TimerId next = 0;
    loop.installTimerNs(10 * kMs, 10 * kMs, [] {}, next);
    EXPECT_NE(next, id);
}

TEST_F(ManualLoop, TimerInstalledFromACallbackStartsFromThatMoment)
{
    std::vector<uint64_t> inner;
    MainLoop::TimerId outer = 0, innerId = 0;
    // The outer callback changes the loop's set of timers while the loop is firing from it. The
    // inner delay counts from the outer tick: 10 + 5 gives 15, then every 5 ms.
    loop.installTimerNs(10 * kMs, 0, [&] {
        loop.installTimerNs(5 * kMs, 5 * kMs, [&] { inner.push_back(elapsedMs()); }, innerId);
    }, outer);
    stepTo(30);
    EXPECT_EQ(inner, (std::vector<uint64_t>{15, 20, 25, 30}));
}

TEST_F(ManualLoop, InvalidTimerArgumentsInstallNothing)
{
    struct Case {
        double delay;
        double interval;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // In turn: negative delay, negative interval, not a number, infinite, and too large. 2e9 s is
    // 2e18 ns, which would still fit in 64 bits, so the loop keeps a lower limit of its own.
    const Case cases[] = {{-0.001, 0.01}, {0.01, -1.0}, {std::nan(""), 0.01}, {0.01, inf}, {2e9, 0.01}};
    for (const Case& c : cases) {
        // Starts at 99 so that the 0 checked below proves the failed call wrote it; 0 stands for
        // no timer.
        MainLoop::TimerId id = 99;
        EXPECT_EQ(loop.installTimer(c.delay, c.interval, [] {}, id), MainLoop::InvalidTime) << c.delay << " " << c.interval;
        EXPECT_EQ(id, 0u);
    }
    MainLoop::TimerId id = 99;
    EXPECT_EQ(loop.installTimer(0.01, 0.01, std::function<void()>(), id), MainLoop::NoCallback);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(loop.timerCount(), 0u);
}

// One item at a time ----------------------------------------------------------------------------

TEST_F(ManualLoop, DispatchOneRunsAPostedTaskFirstThenADueTimer)
{
    std::string order;
    MainLoop::TimerId id = 0;
    loop.installTimerNs(0, 10 * kMs, [&] { order += 't'; }, id);
    loop.post([&] { order += 'a'; });
    loop.post([&] { order += 'b'; });
    EXPECT_TRUE(loop.dispatchOne(false));
    EXPECT_EQ(order, "a");
    EXPECT_TRUE(loop.dispatchOne(false));
    EXPECT_TRUE(loop.dispatchOne(false));
    EXPECT_EQ(order, "abt");
    // The timer's next tick is 10 ms away and the clock stands still, so nothing is ready and a
    // call that may not wait returns false.
    EXPECT_FALSE(loop.dispatchOne(false));
}

TEST_F(ManualLoop, WakeEndsAWaitingDispatchWithNothingRun)
{
    std::thread waker([&] { loop.wake(); }); // before or during the wait: either ends it
    // False means that no item was run, so a caller cannot take a return from a waiting call as
    // proof of work done.
    EXPECT_FALSE(loop.dispatchOne(true));
    waker.join();
}

TEST_F(ManualLoop, WaitingDispatchRunsWorkPostedByAnotherThread)
{
    bool ran = false;
    std::thread poster([&] { loop.post([&ran] { ran = true; }); });
    // The posted closure runs here, on the waiting thread, which is why ran can be a plain bool.
    EXPECT_TRUE(loop.dispatchOne(true));
    poster.join();
    EXPECT_TRUE(ran);
}

// Threads --------------------------------------------------------------------------------

namespace {

struct Delivery {
    int producer;
    int sequence;
};

// Checks that every (producer, sequence) came exactly once and each producer's in order.
void expectEachOnceInOrder(const std::vector<Delivery>& got, int producers, int perProducer)
{
    // The size check has to come first: a producer whose last items were lost would still pass the
    // loop below, as its sequence has no gap.
    ASSERT_EQ(got.size(), static_cast<size_t>(producers * perProducer));
    std::vector<int> next(static_cast<size_t>(producers), 0);
    for (const Delivery& d : got) {
        ASSERT_GE(d.producer, 0);
        ASSERT_LT(d.producer, producers);
        // next holds the sequence number expected from each producer. If one delivers 0, 1, 1, the
        // third item is compared with 2 and fails; a skipped or swapped number fails the same way.
        ASSERT_EQ(d.sequence, next[static_cast<size_t>(d.producer)]) << "producer " << d.producer;
        ++next[static_cast<size_t>(d.producer)];
    }
}

constexpr int kProducers = 8;
constexpr int kPerProducer = 5000;

} // namespace

TEST(MainLoopThreads, WorkFromEightThreadsIsDeliveredExactlyOnceInEachThreadsOrder)
{
    MainLoop loop;
    loop.bindToCurrentThread();
    std::vector<Delivery> got;
    got.reserve(kProducers * kPerProducer);
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&loop, &got, p] {
            for (int s = 0; s < kPerProducer; ++s)
                loop.post([&got, p, s] { got.push_back(Delivery{p, s}); }); // runs on the owner only
        });
    }
    // The condition counts deliveries rather than calls, since a waiting call may return with
    // nothing run. Reading got needs no lock, because the closures that fill it run on this
    // thread.
    while (got.size() < static_cast<size_t>(kProducers * kPerProducer))
        loop.dispatchOne(true);
    for (std::thread& t : producers)
        t.join();
    EXPECT_EQ(loop.pump(), 0) << "nothing may be delivered twice";
    expectEachOnceInOrder(got, kProducers, kPerProducer);
}

TEST(MainLoopThreads, CallerOwnedNodesFromEightThreadsAreDeliveredExactlyOnce)
{
    struct Node : LoopTask {
        std::vector<Delivery>* got = nullptr;
        Delivery what{};
        void run() override { got->push_back(what); }
    };
    // The nodes are declared after the loop and so are freed before it. They must all have left
    // the queue by then, which waiting for the full count ensures.
    MainLoop loop;
    std::vector<Delivery> got;
    got.reserve(kProducers * kPerProducer);
    // Every node is made before the threads start: posting itself allocates nothing.
    std::vector<std::unique_ptr<Node[]>> nodes;
    for (int p = 0; p < kProducers; ++p) {
        nodes.emplace_back(new Node[kPerProducer]);
        for (int s = 0; s < kPerProducer; ++s) {
            nodes.back()[s].got = &got;
            nodes.back()[s].what = Delivery{p, s};
        }
    }
    // Counted from eight threads, hence atomic. Each node is posted once, so a refusal would mean
    // a fresh node was taken for a queued one.
    std::atomic<int> refused{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int s = 0; s < kPerProducer; ++s) {
                if (!loop.post(nodes[static_cast<size_t>(p)][s]))
                    ++refused;
            }
        });
    }
    while (got.size() < static_cast<size_t>(kProducers * kPerProducer))
        loop.dispatchOne(true);
    for (std::thread& t : producers)
        t.join();
    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(loop.pump(), 0);
    expectEachOnceInOrder(got, kProducers, kPerProducer);
}

TEST(MainLoopThreads, RunServesUntilStopIsPostedFromAnotherThread)
{
    MainLoop loop;
    loop.bindToCurrentThread();
    int ran = 0;
    std::thread other([&] {
        loop.post([&] { ++ran; });
        // The stop is itself posted work, so it runs on the loop's thread after the increment
        // posted before it; that order makes ran exactly 1.
        loop.post([&] { loop.stop(); });
    });
    loop.run(); // returns only once the stop has been posted and run
    other.join();
    EXPECT_EQ(ran, 1);
}

TEST(MainLoopThreads, StopBeforeRunEndsTheRunAfterOnePass)
{
    MainLoop loop;
    bool ran = false;
    loop.post([&] { ran = true; });
    // The request is remembered until run() starts. If run() cleared it on entry, this test would
    // hang, as nothing else stops the loop.
    loop.stop();
    loop.run();
    EXPECT_TRUE(ran);
}

TEST(MainLoopThreads, RunWakesForTimersOnTheMonotonicClock)
{
    MainLoop loop;
    int ticks = 0;
    MainLoop::TimerId id = 0;
    // With the default clock the 1 ms ticks come in real time, so the test checks their number and
    // not their times. Stopping inside the third tick ends the run before a fourth.
    ASSERT_EQ(loop.installTimer(0.001, 0.001, [&] {
        if (++ticks == 3)
            loop.stop();
    }, id), MainLoop::Ok);
    loop.run();
    EXPECT_EQ(ticks, 3);
}

TEST(MainLoopThreads, TimerInstalledFromAnotherThreadWakesASleepingRun)
{
    // With no timer the run sleeps without a time-out: only the install's wake-up can end it.
    MainLoop loop;
    std::thread other([&] {
        // This id is gone once the thread's function returns, perhaps before the timer fires, so
        // the loop may write to it only during the install call.
        MainLoop::TimerId id = 0;
        loop.installTimer(0.001, 0, [&] { loop.stop(); }, id);
    });
    loop.run();
    other.join();
    EXPECT_EQ(loop.timerCount(), 0u);
}

TEST(MainLoopThreads, CurrentAndMainLoopFollowBindingAndDestruction)
{
    // Also relies on earlier tests in the same process: their loops must have undone their binding
    // to this thread when destroyed.
    EXPECT_EQ(MainLoop::current(), nullptr);
    {
        MainLoop loop;
        loop.bindToCurrentThread();
        loop.makeMain();
        EXPECT_EQ(MainLoop::current(), &loop);
        EXPECT_EQ(MainLoop::mainLoop(), &loop);
        // The two start with the opposite of what is expected, so the checks fail if the thread
        // does not write them. The join comes before they are read.
        MainLoop* seenElsewhere = &loop;
        MainLoop* mainElsewhere = nullptr;
        std::thread([&] {
            seenElsewhere = MainLoop::current();
            mainElsewhere = MainLoop::mainLoop();
        }).join();
        EXPECT_EQ(seenElsewhere, nullptr) << "the binding is per thread";
        EXPECT_EQ(mainElsewhere, &loop) << "the main loop is process-wide";
    }
    EXPECT_EQ(MainLoop::current(), nullptr);
    EXPECT_EQ(MainLoop::mainLoop(), nullptr);
}

TEST_F(ManualLoop, EmptyWorkIsDropped)
{
    loop.post(std::function<void()>());
    // Nothing was queued, so nothing is counted. Had the empty function been kept, calling it
    // would throw std::bad_function_call out of the pump.
    EXPECT_EQ(loop.pump(), 0);
}
