#include "CUIEventBridge.h"
#include "StaticInitOrder.h"

#include "CObjectEventBridgeHandler.h"
#include "CSyncKeeper.h"
#include "ErrorCodes.h"
#include "LoopTask.h"
#include "MainLoop.h"

#include <atomic>

LUMO_SOURCE_FILE("Sources/Core/CUIEventBridge")

namespace lumo {

LUMO_STATIC_ORDER(LUMO_ORDER_UI_EVENT_BRIDGE) CSyncObject CUIEventBridge::ParamsSync;
LUMO_STATIC_ORDER(LUMO_ORDER_UI_EVENT_BRIDGE) CMap<CUIEventBridge*, CUIEventBridge::CPendingEvents> CUIEventBridge::BridgeParams;
long long CUIEventBridge::NextParamsIndex = 1;

// The part of a bridge that its main loop holds: one task, posted whenever events are filed and
// the task is not queued yet. It is counted: one reference for the bridge and one for every
// successful post, given back when the run ends, so a task queued when its bridge goes stays
// valid until the loop has run it.
class CUIEventBridge::CLoopTask final : public LoopTask, public CCheckedObject {
public:
    CLoopTask(MainLoop* mainLoop, CUIEventBridge* owner) : loop(mainLoop), bridge(owner) {}

    using CCheckedObject::operator new;
    using CCheckedObject::operator delete;

    // Under ParamsSync.
    void post()
    {
        refs.fetch_add(1, std::memory_order_relaxed);
        if (!loop->post(*this))
            release(); // already queued: that run takes the new event too
    }

    void release()
    {
        if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    void run() override
    {
        drain();
        release();
    }

    // The loop ended with this task queued: the post's reference is given back unrun.
    void dropped() override { release(); }

    MainLoop* const loop;
    // Under ParamsSync; null once the bridge is gone.
    CUIEventBridge* bridge;

private:
    void drain()
    {
        // Only the events filed before this run: a handler that bridges further events cannot
        // hold the loop, they go in the next run.
        int budget;
        {
            CSyncKeeper keeper(ParamsSync);
            auto* pending = bridge != nullptr ? BridgeParams.findNode(bridge) : nullptr;
            budget = pending != nullptr ? pending->value.getCount() : 0;
        }
        for (; budget > 0; --budget) {
            CObjectEventBridgeHandler* owner = nullptr;
            CParams* params = nullptr;
            {
                CSyncKeeper keeper(ParamsSync);
                // A handler may have released the bridge (and its owner) meanwhile.
                auto* pending = bridge != nullptr ? BridgeParams.findNode(bridge) : nullptr;
                if (pending == nullptr || pending->value.isEmpty())
                    return;
                auto first = pending->value.begin();
                params = first.value().detach();
                pending->value.erase(first);
                owner = bridge->handler;
            }
            const long error = deliver(owner, params);
            if (error != 0)
                echoErrorChain(error);
        }
        CSyncKeeper keeper(ParamsSync);
        auto* pending = bridge != nullptr ? BridgeParams.findNode(bridge) : nullptr;
        if (pending != nullptr && !pending->value.isEmpty())
            post();
    }

    std::atomic<int> refs{1};
};

CUIEventBridge::CUIEventBridge(CObjectEventBridgeHandler* owner) : handler(owner), task(nullptr)
{
    task = new CLoopTask(MainLoop::current(), this);
    CSyncKeeper keeper(ParamsSync);
    BridgeParams[this];
}

CUIEventBridge::~CUIEventBridge()
{
    disableBridge();
    {
        CSyncKeeper keeper(ParamsSync);
        task->bridge = nullptr;
    }
    task->release();
}

long CUIEventBridge::bridgeEvent(const CParams& params)
{
    if (task->loop == nullptr)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CUIEventBridge_bridgeEvent_NoLoop No main loop runs on the thread of the event bridge.");
    auto* copy = new CParams(params);
    {
        CSyncKeeper keeper(ParamsSync);
        auto* pending = BridgeParams.findNode(this);
        if (pending != nullptr) {
            // Delivery takes the smallest number first: the sequence must never wrap, and at one
            // event a nanosecond 64 bits last for centuries.
            const long long number = NextParamsIndex++;
            pending->value[number] = copy;
            copy = nullptr;
            task->post();
        }
    }
    delete copy;
    return 0;
}

long CUIEventBridge::handleEvent(CUIEventBridge* bridge, long long number)
{
    CObjectEventBridgeHandler* owner = nullptr;
    CParams* params = nullptr;
    {
        CSyncKeeper keeper(ParamsSync);
        auto* pending = BridgeParams.findNode(bridge);
        if (pending == nullptr)
            return 0;
        auto* event = pending->value.findNode(number);
        if (event == nullptr)
            return 0;
        params = event->value.detach();
        pending->value.erase(number);
        owner = bridge->handler;
    }
    return deliver(owner, params);
}

long CUIEventBridge::deliver(CObjectEventBridgeHandler* owner, CParams* params)
{
    CPtrKeeper<CParams*> keeper(params);
    const long error = owner->processBridgeEvent(*params);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CUIEventBridge::disableBridge()
{
    CPendingEvents dropped;
    {
        CSyncKeeper keeper(ParamsSync);
        auto* pending = BridgeParams.findNode(this);
        if (pending == nullptr)
            return;
        // Moved out, so that the parameter maps are freed after the lock is released.
        dropped = static_cast<CPendingEvents&&>(pending->value);
        BridgeParams.erase(this);
    }
}

bool CUIEventBridge::isLive() const
{
    CSyncKeeper keeper(ParamsSync);
    return BridgeParams.findNode(const_cast<CUIEventBridge*>(this)) != nullptr;
}

int CUIEventBridge::getPendingCount() const
{
    CSyncKeeper keeper(ParamsSync);
    auto* pending = BridgeParams.findNode(const_cast<CUIEventBridge*>(this));
    return pending != nullptr ? pending->value.getCount() : 0;
}

} // namespace lumo
