#pragma once
// One channel of the saturation stage node ("audio:modVizUvez"): the saturation processor
// driven by the 11 slots in their stored form, with the port-1 channel that serves this
// channel (same channel and group, else the group's last one) as its multiplying input. update
// re-derives everything from every slot and puts the stages at rest; clear only rests them.
#include "CDSPModVizUvez.h"
#include "ModuleSlots.h"

namespace lumo {

class CModVizUvezModule : public CAudioModule {
public:
    static constexpr int SlotCount = CDSPModVizUvez::SlotCount;
    // What an unbound slot reads, in stored form, in slot order ("drive" ... "out-gain-corr").
    static constexpr double Fallbacks[SlotCount] = { 1, 0.1, 0.1, 0, 0.5, 1000, 200, 1000, 0.5, 1, 0 };

    void clear() override;
    void update() override;
    void regParam0() override;
    void process();
    // This channel and the next one in one pass (see CDSPModVizUvez::processPair); the node runs
    // its modules in pairs.
    void processWith(CModVizUvezModule& next);

    CModSlot slots[SlotCount];
    CDSPModVizUvez stage;
    // The port-1 channel entry serving this channel (inside port 1; null: none).
    const CAudioBlock* const* second = nullptr;

private:
    const double* factorData() const;
};

} // namespace lumo
