#pragma once
// One channel of the transient compressor node ("audio:modTransComp"): the gain computer
// driven by the 11 slots in their stored form, turning the level on port 0 into gain factors,
// always in a fresh block. A change of "gate" or "mode", a configuration change or the first
// update restarts it; any other change keeps its envelope running.
#include "CDSPModTransComp.h"
#include "ModuleSlots.h"

namespace lumo {

class CModTransCompModule : public CAudioModule {
public:
    static constexpr int SlotCount = CDSPModTransComp::SlotCount;
    enum { SlotGate = 9, SlotMode = 10 };
    // What an unbound slot reads, in stored form, in slot order ("threshold" ... "mode").
    static constexpr double Fallbacks[SlotCount] = { 0, 1, 6, 0.01, 0.25, 1, 1, 1, 1, 1, 0 };

    void clear() override;
    void update() override;
    void regParam0() override;
    void process();
    // process on this module and next, another channel of the node, in one pass.
    void processWith(CModTransCompModule& next);

    CModSlot slots[SlotCount];
    CDSPModTransComp comp;
};

} // namespace lumo
