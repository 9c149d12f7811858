#pragma once
// This machine's latencies of the operations the amplifier loops chain, in ns.
#include "CTracedValue.h"

namespace lumo::ampfloor {

// Times chains of dependent packed-double operations (add, multiply, divide, and) and keeps the
// fastest of a few runs of each: a few tenths of a second in all.
CLatencies measureLatencies();

} // namespace lumo::ampfloor
