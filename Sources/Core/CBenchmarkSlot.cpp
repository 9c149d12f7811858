/*
 * Turns the counters of a measured piece of code into one log line. Each global slot is formatted
 * and logged by its own destructor, so the figures appear without an explicit call.
 */
#include "CBenchmarkSlot.h"
#include "StaticInitOrder.h"

#include "CConsole.h"

#include <cstdio>

namespace lumo {

// Destroyed at unload from the last to the first, each logging its figures.
LUMO_STATIC_ORDER(LUMO_ORDER_BENCHMARK) CBenchmarkSlot BenchmarkSlots[BenchmarkSlotCount];

CBenchmarkSlot::~CBenchmarkSlot()
{
    // The position in the global array serves as the label; a slot living elsewhere is logged as
    // -1.
    const CBenchmarkSlot* first = BenchmarkSlots;
    const int index = this >= first && this < first + BenchmarkSlotCount ? static_cast<int>(this - first) : -1;
    char line[1024];
    if (formatLine(index, line, sizeof(line)))
        CConsole::writeToLog(line);
}

bool CBenchmarkSlot::formatLine(int index, char* text, size_t size) const
{
    // Also keeps the per-call divisions below from dividing by zero.
    if (calls == 0)
        return false;
    const double callCount = static_cast<double>(calls);
    // For example, 5060000 ticks give 2.0 msec.
    const double milliseconds = static_cast<double>(ticks) / BenchmarkPerfFrequency * 1000.0;
    snprintf(text, size, "BENCH %i: %6.1f msec, %7.0f calls, %.8f ms/call, %4.0f tk/call, peak %4.0f tk", index,
             milliseconds, callCount, milliseconds / callCount, static_cast<double>(ticks) / callCount,
             static_cast<double>(peakTicks));
    return true;
}

} // namespace lumo
