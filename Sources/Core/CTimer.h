#pragma once
// The system timer object ("core:timer"): sends "tick" at a fixed interval from a timer on the
// process's main loop. Every tick is sent with force, so each listener receives it later on the
// thread of its event bridge, never inside the timer callback; a listener without a bridge
// receives none. The interval comes from "fps" (ticks per second) or "interval" (seconds); a
// timer whose interval was never set does not run.
#include "CObject.h"
#include "MainLoop.h"

namespace lumo {

class CTimer : public CObject {
public:
    // The status reported when the process has no main loop to run the timer on.
    static constexpr int NoMainLoopStatus = -3;

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _attrFPS(CObject* object, CAttribute& attr);
    static long _attrInterval(CObject* object, CAttribute& attr);

    // The timer must not outlive the main loop it was installed on; releasing the object, or
    // destroying it, removes it.
    ~CTimer() override;
    void releaseListeners() override;

    // Clamps the rate to 0.001 ... 1000 per second; reinstalls the timer when the interval changes
    // by more than the double epsilon.
    virtual long attrFPS(CAttribute& attr);
    // The interval in seconds, at least 0.001; reinstalls as attrFPS does.
    virtual long attrInterval(CAttribute& attr);

    // Replaces an installed timer by one with the current interval (none for an interval of 0).
    long initTimer();
    void deinitTimer();
    // The timer callback: sends "tick" with force; an error goes to the log.
    static void TimerProc(MainLoop::TimerId timer, void* data);
    void doTick();

    double getInterval() const { return interval; }
    bool isTimerInstalled() const { return isInstalled; }

private:
    long setInterval(double seconds, int line);

    MainLoop::TimerId timerRef = 0;
    MainLoop* timerLoop = nullptr;
    double interval = 0.0;
    bool isInstalled = false;
};

} // namespace lumo
