// The UI-thread event bridge on its own: filing and numbering of events, copies, delivery by
// number, disabling, and a bridge that goes while its loop task is queued.
#include "TestEventFixture.h"

#include "CSyncKeeper.h"

#include <climits>
#include <thread>

namespace lumo::evtest {
namespace {

using Lines = std::vector<std::string>;

// Lists the numbers of the events still waiting for a bridge, in key order. The table is static
// and shared by all bridges, so it is read under ParamsSync; a bridge without an entry gives an
// empty list.
std::vector<long long> filedNumbers(CUIEventBridge* bridge)
{
    std::vector<long long> numbers;
    CSyncKeeper keeper(CUIEventBridge::ParamsSync);
    auto* pending = CUIEventBridge::BridgeParams.findNode(bridge);
    if (pending != nullptr)
        for (auto it = pending->value.begin(); it != pending->value.end(); ++it)
            numbers.push_back(it.key());
    return numbers;
}

// Builds the least an event needs to be delivered: the listener's full name, its notify id and the
// name of the procedure to run. Tests add their own values on top.
CObject::CAttributeMap eventFor(const CObject* listener, const char* proc = "on-event")
{
    CObject::CAttributeMap params;
    params[CString("listener")].assignString(listener->getFullName());
    params[CString("listener-id")] = listener->getNotifyId();
    params[CString("listener-proc")].assignString(CString(proc));
    return params;
}

TEST_F(EventTest, BridgesShareOneEventCounter)
{
    CObjectKeeper<CObject*> second(CStdEventBridge::create());
    CUIEventBridge* one = ui->getBridge();
    CUIEventBridge* two = static_cast<CStdEventBridge*>(second.get())->getBridge();
    const CObject::CAttributeMap params;
    // The lambda limits the lock to this one read; it is released before any event is bridged.
    const long long first = [] {
        CSyncKeeper keeper(CUIEventBridge::ParamsSync);
        return CUIEventBridge::NextParamsIndex;
    }();
    ASSERT_EQ(one->bridgeEvent(params), 0);
    ASSERT_EQ(two->bridgeEvent(params), 0);
    ASSERT_EQ(one->bridgeEvent(params), 0);
    // With first at 10, bridge one holds 10 and 12 and bridge two holds 11: the counter belongs to
    // the class, not to a bridge.
    EXPECT_EQ(filedNumbers(one), (std::vector<long long>{first, first + 2}));
    EXPECT_EQ(filedNumbers(two), std::vector<long long>{first + 1});
    // Events that name no listener run nothing.
    loop.pump();
    EXPECT_TRUE(filedNumbers(one).empty());
    EXPECT_TRUE(filedNumbers(two).empty());
    EXPECT_TRUE(journal().take().empty());
}

TEST_F(EventTest, TheBridgedCopyIsTakenBeforeBridgeEventReturns)
{
    CListener* a = listener(ui, "a");
    std::string seen;
    a->action = [&seen](CListener*, CObject::CAttributeMap& params) {
        seen = textParam(params, "value");
        return 0L;
    };
    // Made on the heap so that the map can be changed and then destroyed before the loop delivers.
    // A bridge that kept a reference would show "after" or read freed memory.
    auto* params = new CObject::CAttributeMap(eventFor(a));
    (*params)[CString("value")].assignOptimal(CString("before"));
    ASSERT_EQ(ui->getBridge()->bridgeEvent(*params), 0);
    (*params)[CString("value")].assignOptimal(CString("after"));
    delete params;
    loop.pump();
    EXPECT_EQ(seen, "before");
}

TEST_F(EventTest, HandleEventDeliversByNumberOnce)
{
    CListener* a = listener(ui, "a");
    CUIEventBridge* bridge = ui->getBridge();
    ASSERT_EQ(bridge->bridgeEvent(eventFor(a, "on-plain")), 0);
    ASSERT_EQ(bridge->bridgeEvent(eventFor(a, "on-event")), 0);
    // Numbers grow in filing order, so numbers[0] is on-plain and numbers[1] is on-event.
    const std::vector<long long> numbers = filedNumbers(bridge);
    ASSERT_EQ(numbers.size(), 2u);

    // The later event is asked for first, which shows that handleEvent picks by number and leaves
    // the earlier one filed.
    EXPECT_EQ(CUIEventBridge::handleEvent(bridge, numbers[1]), 0);
    EXPECT_EQ(journal().take(), Lines{"ui.a:on-event"});
    // Taken already, never filed, or for a bridge that does not exist: nothing happens.
    EXPECT_EQ(CUIEventBridge::handleEvent(bridge, numbers[1]), 0);
    EXPECT_EQ(CUIEventBridge::handleEvent(bridge, numbers[1] + 1000), 0);
    // The journal's address merely serves as a pointer that belongs to no bridge. The call has to
    // look it up among the bridges before following it.
    EXPECT_EQ(CUIEventBridge::handleEvent(reinterpret_cast<CUIEventBridge*>(&journal()), numbers[0]), 0);
    EXPECT_TRUE(journal().take().empty());
    loop.pump();
    EXPECT_EQ(journal().take(), Lines{"ui.a:on-plain"});
}

TEST_F(EventTest, HandleEventPassesAHandlerErrorUp)
{
    CListener* a = listener(ui, "a");
    a->action = [](CListener*, CObject::CAttributeMap&) { return testError("@x Refused."); };
    CUIEventBridge* bridge = ui->getBridge();
    ASSERT_EQ(bridge->bridgeEvent(eventFor(a)), 0);
    // Calling handleEvent directly, instead of pumping the loop, makes the handler's error
    // available as a return value.
    const Lines lines = errorLines(CUIEventBridge::handleEvent(bridge, filedNumbers(bridge).at(0)));
    // The trace runs from the inside out: the message first, the listener's line, then the bridge
    // handler, and the bridge last.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Refused.");
    EXPECT_TRUE(endsWith(lines[2], " ) // ui.a"));
    EXPECT_TRUE(startsWith(lines[3], "Sources/Core/CObjectEventBridgeHandler( "));
    EXPECT_TRUE(startsWith(lines[4], "Sources/Core/CUIEventBridge( "));
    // The delivery posted for the event finds nothing left; unrun, it would keep the bridge's task.
    loop.pump();
}

TEST_F(EventTest, DisabledBridgeFilesNothingAndDropsWhatWasFiled)
{
    CListener* a = listener(ui, "a");
    CUIEventBridge* bridge = ui->getBridge();
    ASSERT_EQ(bridge->bridgeEvent(eventFor(a)), 0);
    EXPECT_TRUE(bridge->isLive());
    bridge->disableBridge();
    EXPECT_FALSE(bridge->isLive());
    // Disabling empties the bridge's list at once, without waiting for the loop task that was
    // posted for it.
    EXPECT_EQ(bridge->getPendingCount(), 0);

    // The counter is read before and after the next call, because an empty list alone would not
    // show whether a number had been used up.
    const long long next = [] {
        CSyncKeeper keeper(CUIEventBridge::ParamsSync);
        return CUIEventBridge::NextParamsIndex;
    }();
    // A disabled bridge answers 0, so a sender does not see an error for an event that is dropped.
    EXPECT_EQ(bridge->bridgeEvent(eventFor(a)), 0);
    {
        CSyncKeeper keeper(CUIEventBridge::ParamsSync);
        EXPECT_EQ(CUIEventBridge::NextParamsIndex, next);
    }
    // Disabling a second time is allowed and changes nothing.
    bridge->disableBridge();
    // The task posted by the first event runs and finds nothing.
    EXPECT_EQ(loop.pump(), 1);
    EXPECT_TRUE(journal().take().empty());
}

TEST_F(EventTest, BridgeMayGoWhileItsLoopTaskIsQueued)
{
    CObjectKeeper<CObject*> other(CStdEventBridge::create());
    CUIEventBridge* bridge = static_cast<CStdEventBridge*>(other.get())->getBridge();
    ASSERT_EQ(bridge->bridgeEvent(CObject::CAttributeMap()), 0);
    ASSERT_EQ(bridge->bridgeEvent(CObject::CAttributeMap()), 0);
    // Destroys the handler and its bridge while the task waits in the loop. The task must
    // therefore find out whether the bridge still exists before using it.
    other.reset();
    // Two events were filed but one task runs: a bridge with a task already queued does not post
    // another.
    EXPECT_EQ(loop.pump(), 1);
    EXPECT_EQ(loop.pump(), 0);
}

// Delivery takes the smallest number first, so the numbers must keep growing where a 32-bit
// counter would wrap (a long editor session bridges that many timer ticks).
TEST_F(EventTest, EventsBridgedAcrossThe32BitLimitArriveInOrder)
{
    CListener* a = listener(ui, "a");
    std::vector<std::string> seen;
    a->action = [&seen](CListener*, CObject::CAttributeMap& params) {
        seen.push_back(textParam(params, "value"));
        return 0L;
    };
    {
        CSyncKeeper keeper(CUIEventBridge::ParamsSync);
        // Starting at 2147483646, the four events cross the limit at the third. A 32-bit counter
        // would wrap there to -2147483648, the smallest number, and "third" would be delivered
        // before "first".
        CUIEventBridge::NextParamsIndex = INT_MAX - 1;
    }
    const std::vector<std::string> sent = { "first", "second", "third", "fourth" };
    for (const std::string& value : sent) {
        CObject::CAttributeMap params = eventFor(a);
        params[CString("value")].assignOptimal(CString(value.c_str()));
        ASSERT_EQ(ui->getBridge()->bridgeEvent(params), 0);
    }
    EXPECT_EQ(filedNumbers(ui->getBridge()),
        (std::vector<long long>{ INT_MAX - 1LL, INT_MAX, INT_MAX + 1LL, INT_MAX + 2LL }));
    loop.pump();
    EXPECT_EQ(seen, sent);
}

TEST_F(EventTest, BridgeWithoutAMainLoopOnItsThreadRefusesEvents)
{
    CObject* made = nullptr;
    // The bridge belongs to the thread that creates it. This one ends without ever running a main
    // loop, and the join makes the pointer ready for use here.
    std::thread creator([&made] { made = CStdEventBridge::create(); });
    creator.join();
    CObjectKeeper<CObject*> keeper(made);
    // The call comes from the test thread, which does have a loop. It is refused all the same,
    // since what counts is the bridge's own thread.
    const Lines lines = errorLines(static_cast<CStdEventBridge*>(made)->getBridge()->bridgeEvent(CObject::CAttributeMap()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "No main loop runs on the thread of the event bridge.");
    EXPECT_TRUE(startsWith(lines[1], "Sources/Core/CUIEventBridge( "));
}

TEST_F(EventTest, BridgeThreadIsTheCreatingThread)
{
    CListener* a = listener(ui, "a");
    pthread_t thread{};
    CObjectEventBridge* bridge = nullptr;
    // The search goes up from the listener and returns the object that owns the bridge, filling in
    // the bridge and its thread through the two references.
    EXPECT_EQ(a->locateEventBridge(thread, bridge), ui);
    EXPECT_EQ(bridge, ui->getBridge());
    EXPECT_TRUE(pthread_equal(thread, pthread_self()));
    // Without a bridge above, the out parameters are left as they were.
    CObject* engine = add(root, "test:plain", "engine");
    // A marker value that is compared and never followed; a null pointer could not show whether
    // the call had overwritten it with null.
    CObjectEventBridge* untouched = reinterpret_cast<CObjectEventBridge*>(&journal());
    EXPECT_EQ(engine->locateEventBridge(thread, untouched), nullptr);
    EXPECT_EQ(untouched, reinterpret_cast<CObjectEventBridge*>(&journal()));
}

} // namespace
} // namespace lumo::evtest
