/*
 * Shares one system timer among a list of update timers. init creates that timer as a child and
 * routes its tick to onSystemTimerTick, which copies the list into a pass record on its own stack
 * and ticks from the copy. Running passes are chained from `passes`, so a timer that leaves, or
 * the group's own destructor, can still reach the copies while a handler runs.
 */
#include "CUpdateTimerGroup.h"

#include "CTimer.h"
#include "CUpdateTimer.h"
#include "CWindowSharedData.h"

LUMO_SOURCE_FILE("Sources/UI/CUpdateTimerGroup")

namespace lumo {

CObject* CUpdateTimerGroup::create()
{
    return new CUpdateTimerGroup;
}

void CUpdateTimerGroup::registerHandlers(CObjectHandlers& handlers)
{
    CObject::registerHandlers(handlers);
    handlers.regEvent("system-timer-tick", &_onSystemTimerTick);
}

long CUpdateTimerGroup::_onSystemTimerTick(CObject* object)
{
    if (const long error = static_cast<CUpdateTimerGroup*>(object)->onSystemTimerTick())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

CUpdateTimerGroup::~CUpdateTimerGroup()
{
    // A pass can still be on the stack when a handler it ticked releases the group. The flag lies
    // in the pass, so it stays readable once the group is gone.
    for (CPass* pass = passes; pass != nullptr; pass = pass->outer) {
        pass->pending.clear();
        pass->groupReleased = true;
    }
}

long CUpdateTimerGroup::init()
{
    if (const long error = CObject::init())
        return LUMO_ERROR_PASS(error, getFullName());
    CAttributeMap attrs;
    // The attribute counts milliseconds and the child gets a thousandth of it: 16 becomes 0.016.
    attrs[CString("interval")] = getIntAttribute(CString("interval")) * 0.001;
    const CString timerTag = getStringAttribute(CString("timer-tag"));
    CTimer* timer = nullptr;
    if (const long error = createChild(timer, timerTag, CString("system-timer"), false, &attrs, nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    systemTimer.bindRequired(this, CString(".system-timer"), CString(), this, CString());
    systemTimer.listen(CString("tick"), CString("system-timer-tick"));
    return 0;
}

void CUpdateTimerGroup::releaseListeners()
{
    if (auto* manager = dynamic_cast<CWindowSharedData*>(getParent()))
        manager->forgetGroup(this);
    systemTimer.reset();
    CObject::releaseListeners();
}

long CUpdateTimerGroup::addUpdateTimer(CUpdateTimer* timer)
{
    int pos = 0;
    // The strict comparison puts a newcomer ahead of its equals: order 5 joins 3, 5, 7 at index 1.
    while (pos < timers.getCount() && timers[pos]->getOrder() < timer->getOrder())
        ++pos;
    timers.insert(pos) = timer;
    return 0;
}

void CUpdateTimerGroup::removeUpdateTimer(CUpdateTimer* timer)
{
    timers.remove(timer);
    for (CPass* pass = passes; pass != nullptr; pass = pass->outer)
        pass->pending.remove(timer);
}

void CUpdateTimerGroup::detachTimers()
{
    timers.clear();
    for (CPass* pass = passes; pass != nullptr; pass = pass->outer)
        pass->pending.clear();
}

long CUpdateTimerGroup::onSystemTimerTick()
{
    if (timers.isEmpty())
        return 0;
    CPass pass;
    // Filled from the back, so that taking the last entry each time follows list order.
    for (int i = timers.getCount() - 1; i >= 0; --i)
        pass.pending.add(timers[i]);
    pass.outer = passes;
    passes = &pass;
    while (!pass.pending.isEmpty()) {
        const int last = pass.pending.getCount() - 1;
        CUpdateTimer* timer = pass.pending[last];
        pass.pending.erase(last);
        const long error = timer->tick();
        // A group released inside the tick must not be touched again; its passes are empty.
        if (pass.groupReleased)
            return error;
        // The record dies with this stack frame, so it is unlinked before returning; timers still
        // pending are skipped.
        if (error != 0) {
            passes = pass.outer;
            return LUMO_ERROR_PASS(error, getFullName());
        }
    }
    passes = pass.outer;
    return 0;
}

} // namespace lumo
