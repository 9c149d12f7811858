#pragma once
// The update timer ("ui:update-timer"): sends "tick" every whole number of milliseconds, set by
// "fps" or "interval". Timers of one period share one system timer: the window manager keeps a
// group per period (CUpdateTimerGroup), and the group ticks its timers in ascending "order-asc",
// the newest first among equal orders. "tick" is sent unforced, so listeners on the UI thread
// run inside the group's pass.
//
// A timer is in no group (interval -1) until its first "fps" or "interval" value; releasing it
// takes it out of its group.
#include "CObject.h"
#include "CTarget.h"

namespace lumo {

class CWindowSharedData;

class CUpdateTimer : public CObject {
public:
    static constexpr const char* Tag = "ui:update-timer";
    // The window manager every timer joins.
    static constexpr const char* WindowManagerPath = "ui.window-shared-data";

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _attrFPS(CObject* object, CAttribute& attr);
    static long _attrInterval(CObject* object, CAttribute& attr);

    // Reads "order-asc" once; later changes are not followed.
    long init() override;
    void releaseListeners() override;

    // Ticks per second, clamped to 0.001 ... 1000; a value that is no number counts as 0.
    virtual long attrFPS(CAttribute& attr);
    // Seconds, unclamped: the period is raised to 1 ms in setInterval.
    virtual long attrInterval(CAttribute& attr);

    // Moves the timer to the group of the new period (at least 1 ms); the same period keeps it
    // where it is in its group's order.
    long setInterval(int milliseconds);
    // Sends "tick" to the listeners, unforced.
    long tick();

    // Milliseconds; -1 while the timer has had no period.
    int getInterval() const { return interval; }
    int getOrder() const { return order; }

private:
    CTarget<CWindowSharedData*> windowManager;
    int interval = -1;
    int order = 0;
};

} // namespace lumo
