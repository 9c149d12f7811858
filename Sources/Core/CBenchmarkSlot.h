#pragma once
// Counters of a measured piece of code: calls, their total ticks and the largest single
// measurement. The eight global slots write their figures to the log at unload; nothing in the
// product records into them.
#include <cstddef>
#include <cstdint>

namespace lumo {

class CBenchmarkSlot {
public:
    // Logs the slot's figures; a slot that was never called writes nothing.
    ~CBenchmarkSlot();

    // Adds one measurement.
    void record(uint64_t elapsedTicks)
    {
        ++calls;
        ticks += elapsedTicks;
        if (elapsedTicks > peakTicks)
            peakTicks = elapsedTicks;
    }

    // The log line of the slot under its index; false, writing nothing, when there were no
    // calls.
    bool formatLine(int index, char* text, size_t size) const;

    uint64_t calls = 0;
    uint64_t ticks = 0;
    uint64_t peakTicks = 0;
};

constexpr int BenchmarkSlotCount = 8;
// The fixed tick rate that turns ticks into time.
constexpr double BenchmarkPerfFrequency = 2530000000.0;

extern CBenchmarkSlot BenchmarkSlots[BenchmarkSlotCount];

} // namespace lumo
