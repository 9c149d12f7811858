#pragma once
// The interval timer ("ui:interval-timer"): sends "tick" at most once per "interval" seconds,
// riding on the ticks of the update timer named by "update-timer" (normally its own child). Each
// tick falls on the first update tick at least one interval after the previous tick (or after
// initialisation); the reference moves to each tick, so ticks missed are not made up.
#include "CObject.h"
#include "CTarget.h"
#include "CUpdateTimer.h"

namespace lumo {

class CIntervalTimer : public CObject {
public:
    static constexpr const char* Tag = "ui:interval-timer";

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _attrInterval(CObject* object, CAttribute& attr);
    static long _onUpdateTimer(CObject* object);

    // Starts the measurement and listens to the update timer; a missing one is logged as an error
    // (the timer then never ticks).
    long initChilds() override;

    // Seconds, unclamped: 0, a negative value or no number tick on every update tick.
    virtual long attrInterval(CAttribute& attr);
    virtual long onUpdateTimer();

    double getInterval() const { return interval; }
    double getLastTickTime() const { return lastTickTime; }

private:
    double interval = 0.0;
    double lastTickTime = 0.0;
    CTarget<CUpdateTimer*> updateTimer;
};

} // namespace lumo
