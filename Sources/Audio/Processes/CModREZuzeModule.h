#pragma once
// One channel of the tube stage node ("audio:modREZuze"): the tube kernel driven by the 24
// slots in their stored form. update rebuilds the kernel from every slot and resets it (the
// product's instance rebuilds a fresh module and crossfades on every change, so no running
// state is lost); clear only resets it. Each block takes a fresh output block.
#include "CDSPModREZuze.h"
#include "ModuleSlots.h"

namespace lumo {

class CModREZuzeModule : public CAudioModule {
public:
    static constexpr int SlotCount = CDSPModREZuze::SlotCount;
    // What an unbound slot reads, in stored form, in slot order ("limit1" ... "outgain").
    static constexpr double Fallbacks[SlotCount] = { 1, 0, 4, 1, 0, 4, 1, 5, 0, 0, 20000, 1, 0, 3000, 2, 1, 0, 0, 1,
        0, 0, 0, 0, 1 };

    void clear() override;
    void update() override;
    void regParam0() override;
    void process();
    // This channel and the next one in one pass (see CDSPModREZuze::processPair); the node runs
    // its modules in pairs.
    void processWith(CModREZuzeModule& next);

    CModSlot slots[SlotCount];
    CDSPModREZuze kernel;
};

} // namespace lumo
