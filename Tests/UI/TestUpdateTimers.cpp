// Update timers and their groups on the window manager, driven by the main loop's manual clock:
// the period each attribute gives, the order of a pass, groups made and released per period,
// and timers that come and go while a pass runs (nested passes included).
#include "WindowManagerFixture.h"

#include <functional>

namespace lumo::wmtest {
namespace {

class UpdateTimers : public WindowManagerTest {};

TEST_F(UpdateTimers, AttributesGiveThePeriod)
{
    struct Case {
        const char* attr;
        const char* value;
        int interval;
    };
    const Case cases[] = {
        {"fps", "40", 25},          {"fps", "60", 17},         {"fps", "15", 67},
        {"fps", "2000", 1},         {"fps", "0", 1000000},     {"fps", "-1", 1000000},
        {"fps", "x", 1000000},      {"interval", "0.0004", 1}, {"interval", "0", 1},
        {"interval", "-1", 1},      {"interval", "0.5", 500},  {"interval", "0.0025", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attr) + "=" + c.value);
        CUpdateTimer* timer = makeTimer(ui, "timer", {{c.attr, c.value}});
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->getInterval(), c.interval);
        ASSERT_NE(group(c.interval), nullptr);
        EXPECT_EQ(groupOrder(c.interval), Lines{"timer"});
        // The group's system timer runs at the same period, in seconds.
        EXPECT_NEAR(group(c.interval)->getSystemTimer()->getInterval(), c.interval * 0.001, 1e-12);
        timer->release();
        EXPECT_EQ(manager->getGroupCount(), 0);
        EXPECT_EQ(loop.timerCount(), 0u);
    }
}

TEST_F(UpdateTimers, TimerWithoutPeriodIsInNoGroup)
{
    CUpdateTimer* timer = makeTimer(ui, "idle", {{"order-asc", "3"}});
    EXPECT_EQ(timer->getInterval(), -1);
    EXPECT_EQ(timer->getOrder(), 3);
    EXPECT_EQ(manager->getGroupCount(), 0);
    CListener* l = tickListener(timer, "l");
    advanceMs(5000);
    EXPECT_EQ(l->calls, 0);
    timer->release();
}

TEST_F(UpdateTimers, GroupOrderFollowsOrderAscNewestFirst)
{
    struct Join {
        const char* name;
        const char* order;
    };
    const Join joins[] = {{"first", "0"},   {"second", "1000"}, {"third", "0"}, {"fourth", "0"},
                          {"early", "-1"},  {"fifth", "1000"},  {"last", "2000"}};
    for (const Join& j : joins)
        makeTimer(ui, j.name, {{"order-asc", j.order}, {"fps", "40"}});
    const Lines expected{"early", "fourth", "third", "first", "fifth", "second", "last"};
    EXPECT_EQ(groupOrder(25), expected);

    // A pass ticks them in that order.
    Lines ticks;
    for (const Join& j : joins) {
        CListener* l = tickListener(ui->findObject(CString(std::string("ui.").append(j.name).c_str())),
                                    (std::string(j.name) + "-l").c_str());
        const std::string name = j.name;
        l->action = [&ticks, name](CListener*, CObject::CAttributeMap&) {
            ticks.push_back(name);
            return 0L;
        };
    }
    advanceMs(25);
    EXPECT_EQ(ticks, expected);
    EXPECT_EQ(manager->getGroupCount(), 1);
    EXPECT_EQ(loop.timerCount(), 1u);
}

TEST_F(UpdateTimers, OrderIsReadOnceAndTheSamePeriodKeepsThePlace)
{
    CUpdateTimer* a = makeTimer(ui, "a", {{"fps", "40"}});
    makeTimer(ui, "b", {{"fps", "40"}});
    EXPECT_EQ(groupOrder(25), (Lines{"b", "a"}));
    // Another rate that rounds to the same period, and a later order, move nothing.
    ASSERT_EQ(a->setAttribute(CString("order-asc"), CString("-5"), true), 0);
    ASSERT_EQ(a->setAttribute(CString("fps"), CString("40.5"), true), 0);
    ASSERT_EQ(a->setAttribute(CString("interval"), CString("0.025"), true), 0);
    EXPECT_EQ(a->getOrder(), 0);
    EXPECT_EQ(groupOrder(25), (Lines{"b", "a"}));
}

TEST_F(UpdateTimers, EachPeriodHasItsOwnGroupAndSystemTimer)
{
    CUpdateTimer* fast = makeTimer(ui, "fast", {{"fps", "40"}});
    CUpdateTimer* slow = makeTimer(ui, "slow", {{"fps", "15"}});
    EXPECT_EQ(manager->getGroupCount(), 2);
    EXPECT_EQ(loop.timerCount(), 2u);
    ASSERT_NE(group(25), group(67));
    CListener* fastTicks = tickListener(fast, "fast-l");
    CListener* slowTicks = tickListener(slow, "slow-l");
    for (int i = 0; i < 8; ++i)
        advanceMs(25);
    EXPECT_EQ(fastTicks->calls, 8);
    EXPECT_EQ(slowTicks->calls, 2); // at 67 and 134 ms of 200

    // Moving the only 67 ms timer away releases that group with its system timer.
    ASSERT_EQ(slow->setAttribute(CString("fps"), CString("40"), true), 0);
    EXPECT_EQ(group(67), nullptr);
    EXPECT_EQ(manager->getGroupCount(), 1);
    EXPECT_EQ(loop.timerCount(), 1u);
    EXPECT_EQ(groupOrder(25), (Lines{"slow", "fast"}));
    advanceMs(25);
    EXPECT_EQ(slowTicks->calls, 3);
    EXPECT_EQ(fastTicks->calls, 9);

    // A later timer of the old period makes a new group.
    makeTimer(ui, "again", {{"fps", "15"}});
    EXPECT_NE(group(67), nullptr);
    EXPECT_EQ(loop.timerCount(), 2u);
}

// Three timers a, b, c tick in that order; b's first tick runs the action.
struct PassCase {
    const char* name;
    std::function<void(CUpdateTimer* a, CUpdateTimer* b, CUpdateTimer* c)> action;
    Lines firstPass;
    Lines secondPass;
};

TEST_F(UpdateTimers, TimersLeavingDuringAPass)
{
    const PassCase cases[] = {
        {"a later one", [](CUpdateTimer*, CUpdateTimer*, CUpdateTimer* c) { c->release(); }, {"a", "b"}, {"a", "b"}},
        {"an earlier one", [](CUpdateTimer* a, CUpdateTimer*, CUpdateTimer*) { a->release(); }, {"a", "b", "c"},
         {"b", "c"}},
        {"itself", [](CUpdateTimer*, CUpdateTimer* b, CUpdateTimer*) { b->release(); }, {"a", "b", "c"}, {"a", "c"}},
        {"moved to another period",
         [](CUpdateTimer*, CUpdateTimer*, CUpdateTimer* c) { c->setAttribute(CString("fps"), CString("10"), true); },
         {"a", "b"},
         {"a", "b"}},
        {"all of them",
         [](CUpdateTimer* a, CUpdateTimer* b, CUpdateTimer* c) {
             c->release();
             a->release();
             b->release();
         },
         {"a", "b"},
         {}},
    };
    for (const PassCase& pc : cases) {
        SCOPED_TRACE(pc.name);
        CObject* holder = add(ui, "test:plain", "holder");
        // Joined last first, so that the group's order is a, b, c.
        CUpdateTimer* c = makeTimer(holder, "c", {{"fps", "40"}});
        CUpdateTimer* b = makeTimer(holder, "b", {{"fps", "40"}});
        CUpdateTimer* a = makeTimer(holder, "a", {{"fps", "40"}});
        Lines ticks;
        bool done = false;
        for (CUpdateTimer* t : {a, b, c}) {
            CListener* l = listener(holder, (str(t->getName()) + "-l").c_str());
            listen(l, t, "tick");
            const std::string name = str(t->getName());
            l->action = [&, name](CListener*, CObject::CAttributeMap&) {
                ticks.push_back(name);
                if (name == "b" && !done) {
                    done = true;
                    pc.action(a, b, c);
                }
                return 0L;
            };
        }
        advanceMs(25);
        EXPECT_EQ(ticks, pc.firstPass);
        ticks.clear();
        advanceMs(25);
        EXPECT_EQ(ticks, pc.secondPass);
        const bool groupLeft = !pc.secondPass.empty();
        EXPECT_EQ(group(25) != nullptr, groupLeft);
        holder->release();
        EXPECT_EQ(manager->getGroupCount(), 0);
        EXPECT_EQ(loop.timerCount(), 0u);
    }
}

TEST_F(UpdateTimers, TimerJoiningDuringAPassTicksFromTheNextOne)
{
    CUpdateTimer* a = makeTimer(ui, "a", {{"order-asc", "5"}, {"fps", "40"}});
    CListener* l = tickListener(a, "a-l");
    CUpdateTimer* added = nullptr;
    l->action = [&](CListener*, CObject::CAttributeMap&) {
        if (added == nullptr)
            added = makeTimer(ui, "added", {{"fps", "40"}});
        return 0L;
    };
    advanceMs(25);
    ASSERT_NE(added, nullptr);
    CListener* addedTicks = tickListener(added, "added-l");
    EXPECT_EQ(addedTicks->calls, 0);
    advanceMs(25);
    EXPECT_EQ(addedTicks->calls, 1);
    EXPECT_EQ(l->calls, 2);
}

TEST_F(UpdateTimers, FailingTickEndsThePass)
{
    CUpdateTimer* c = makeTimer(ui, "c", {{"fps", "40"}});
    CUpdateTimer* b = makeTimer(ui, "b", {{"fps", "40"}});
    CUpdateTimer* a = makeTimer(ui, "a", {{"fps", "40"}});
    CListener* la = tickListener(a, "la");
    CListener* lb = tickListener(b, "lb");
    CListener* lc = tickListener(c, "lc");
    bool fail = true;
    lb->action = [&](CListener*, CObject::CAttributeMap&) { return fail ? evtest::testError("Tick refused.") : 0L; };

    // The pass runs as a bridged event: call it as the bridge would, to see its error.
    const Lines lines = errorLines(group(25)->onSystemTimerTick());
    ASSERT_GE(lines.size(), 3u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "Tick refused.");
    bool namesTimer = false, namesGroup = false;
    for (const std::string& line : lines) {
        namesTimer = namesTimer || (evtest::startsWith(line, "Sources/UI/CUpdateTimer( ") && evtest::endsWith(line, "// ui.b"));
        namesGroup = namesGroup || (evtest::startsWith(line, "Sources/UI/CUpdateTimerGroup( ") &&
                                    evtest::endsWith(line, "// ui.window-shared-data.group-timer"));
    }
    EXPECT_TRUE(namesTimer) << ::testing::PrintToString(lines);
    EXPECT_TRUE(namesGroup) << ::testing::PrintToString(lines);
    EXPECT_EQ(la->calls, 1);
    EXPECT_EQ(lb->calls, 1);
    EXPECT_EQ(lc->calls, 0);
    EXPECT_FALSE(group(25)->isPassRunning());

    // Through the loop the error goes to the log; the next tick is a full pass again.
    advanceMs(25);
    EXPECT_EQ(lc->calls, 0);
    fail = false;
    advanceMs(25);
    EXPECT_EQ(la->calls, 3);
    EXPECT_EQ(lc->calls, 1);
}

TEST_F(UpdateTimers, NestedPassOfTheSameGroup)
{
    CUpdateTimer* c = makeTimer(ui, "c", {{"fps", "40"}});
    CUpdateTimer* b = makeTimer(ui, "b", {{"fps", "40"}});
    CUpdateTimer* a = makeTimer(ui, "a", {{"fps", "40"}});
    Lines ticks;
    // Listeners "a-l", "b-l", "c-l" journal the name of their timer.
    auto record = [&ticks](CListener* self, CObject::CAttributeMap&) {
        ticks.push_back(str(self->getName()).substr(0, 1));
        return 0L;
    };
    CListener* la = tickListener(a, "a-l");
    CListener* lb = tickListener(b, "b-l");
    CListener* lc = tickListener(c, "c-l");
    lc->action = record;
    bool pumped = false, released = false;
    // a's first tick pumps the loop as a progress display does: a whole pass of the group runs
    // inside this one, and in it b releases c, which this outer pass still has pending.
    la->action = [&](CListener* self, CObject::CAttributeMap& params) {
        record(self, params);
        if (!pumped) {
            pumped = true;
            advanceMs(25);
            EXPECT_TRUE(group(25)->isPassRunning());
        }
        return 0L;
    };
    lb->action = [&](CListener* self, CObject::CAttributeMap& params) {
        record(self, params);
        if (!released) {
            released = true;
            c->release();
        }
        return 0L;
    };
    advanceMs(25);
    EXPECT_EQ(ticks, (Lines{"a", "a", "b", "b"}));
    EXPECT_FALSE(group(25)->isPassRunning());
    ticks.clear();
    advanceMs(25);
    EXPECT_EQ(ticks, (Lines{"a", "b"}));
}

TEST_F(UpdateTimers, GroupCreationFailureLeavesTheTimerOutside)
{
    // No system timer can be made: the group's init fails, and the half-made group goes.
    CObject::Creators.erase(CString("core:timer"));
    CObject::CAttributeMap attrs;
    attrs[CString("fps")] = CString("40");
    CUpdateTimer* timer = nullptr;
    const Lines lines = errorLines(
        ui->createChild(timer, CString(CUpdateTimer::Tag), CString("orphan"), false, nullptr, &attrs));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Object of invalid class created (child tag 'core:timer', child name 'system-timer').");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->getInterval(), 25);
    EXPECT_EQ(manager->getGroupCount(), 0);
    EXPECT_EQ(manager->findObject(CString(".group-timer")), nullptr);
    EXPECT_EQ(loop.timerCount(), 0u);
    // Leaving finds no group and changes nothing.
    timer->release();
    EXPECT_EQ(manager->getGroupCount(), 0);
}

TEST_F(UpdateTimers, ReleasingTheManagerWithTimersStillInGroups)
{
    // The opener is a described child of the manager, made before any group: its interval
    // timer's update timer is still in a group when the groups, made later, go first.
    CObject* opener = add(manager, "test:plain", "window-opener");
    CObject* poll = nullptr;
    ASSERT_EQ(opener->addChild(poll, CString(CIntervalTimer::Tag), CString("poll"), false), 0);
    ASSERT_EQ(poll->setAttribute(CString("interval"), CString("0.1"), false), 0);
    ASSERT_EQ(poll->init(), 0);
    ASSERT_EQ(poll->initAttrs(), 0);
    makeTimer(poll, "update-timer", {{"fps", "40"}});
    ASSERT_EQ(poll->setAttribute(CString("update-timer"), CString(".update-timer"), false), 0);
    ASSERT_EQ(poll->initChilds(), 0);
    makeTimer(ui, "later", {{"fps", "15"}});
    EXPECT_EQ(manager->getGroupCount(), 2);
    advanceMs(25);

    manager->release();
    manager = nullptr;
    EXPECT_EQ(loop.timerCount(), 0u);
    // The timer outside the manager finds none and stays quiet.
    advanceMs(100);
}

} // namespace
} // namespace lumo::wmtest
