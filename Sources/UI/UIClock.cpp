/*
 * Scales the chosen loop's nanoseconds to seconds, so 1500000000 gives 1.5, while the last
 * fallback measures from zero.
 */
#include "UIClock.h"

#include "MainLoop.h"
#include "MonotonicClock.h"

namespace lumo {

double uiClockSeconds()
{
    const MainLoop* loop = MainLoop::current();
    if (loop == nullptr)
        loop = MainLoop::mainLoop();
    if (loop != nullptr)
        return static_cast<double>(loop->nowNs()) * 1e-9;
    return MonotonicClock::secondsBetween(0, MonotonicClock::now());
}

} // namespace lumo
