/*
 * Defines the process-wide seed counter with an explicit place in static initialisation, and the
 * environment's factory.
 */
#include "CAudioEnv.h"

#include "ClockSeed.h"
#include "StaticInitOrder.h"

namespace lumo {

LUMO_STATIC_ORDER(LUMO_ORDER_NOISE_SEED) std::atomic<int32_t> CAudioEnv::rndinit{ seedFromClock() };

CObject* CAudioEnv::create()
{
    return new CAudioEnv;
}

} // namespace lumo
