#pragma once
// The update timers of one period ("ui:update-timer-group"): one system timer, the child
// "system-timer" made from "timer-tag", whose tick (delivered through the event bridge) runs a
// pass that ticks every update timer once, in list order. The group does not own its timers.
//
// A timer that leaves during a pass is not ticked in it; one that joins is ticked from the next
// pass on. A handler that pumps the event loop may start a pass of the same group inside a
// running one: each pass keeps its own pending list, and removal reaches every one of them. A
// group released during its own pass (its last timer left) is not touched by that pass again.
#include "CArray.h"
#include "CObject.h"
#include "CTarget.h"
#include "CTimer.h"

namespace lumo {

class CUpdateTimer;

class CUpdateTimerGroup : public CObject {
public:
    static constexpr const char* Tag = "ui:update-timer-group";

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _onSystemTimerTick(CObject* object);

    ~CUpdateTimerGroup() override;
    // Creates the system timer from "timer-tag" with the period of "interval" (milliseconds).
    long init() override;
    // Leaves the window manager's group map, if its entry is this group.
    void releaseListeners() override;

    // Before the first timer whose order is not below the timer's own; always succeeds.
    long addUpdateTimer(CUpdateTimer* timer);
    // Out of the list and out of every pass that is running.
    void removeUpdateTimer(CUpdateTimer* timer);
    // Forgets every timer, running passes included (the manager going down).
    void detachTimers();
    // One pass over the timers; the first failing tick ends it.
    virtual long onSystemTimerTick();

    int getTimerCount() const { return timers.getCount(); }
    CUpdateTimer* getTimer(int i) const { return timers[i]; }
    bool isPassRunning() const { return passes != nullptr; }
    CTimer* getSystemTimer() { return systemTimer.get(); }

private:
    // One running pass, on the stack of onSystemTimerTick: what it has still to tick, in
    // reverse order, and whether the group went meanwhile.
    struct CPass {
        CArray<CUpdateTimer*, 16> pending;
        bool groupReleased = false;
        CPass* outer = nullptr;
    };

    CTarget<CTimer*> systemTimer;
    CArray<CUpdateTimer*, 16> timers;
    // The innermost running pass, linked to the ones it runs inside; null between passes.
    CPass* passes = nullptr;
};

} // namespace lumo
