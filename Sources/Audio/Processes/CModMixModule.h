#pragma once
// One channel of the dry/wet mix node ("audio:modMix"): out = (b - a) x k + a, a the channel
// on port 0, b its partner on port 1 (same channel and group, else the group's last channel),
// k = 0.5 - 0.5 cos(pi x mix) from slot 0 "mix" (read default 0). k <= 1e-10 or no partner
// passes a on by reference, k >= 0.9999999999 passes b; a NaN k mixes. k is recomputed only
// when the slot is flagged, the partner only on a configuration change.
#include "ModuleSlots.h"

namespace lumo {

class CModMixModule : public CAudioModule {
public:
    static constexpr int SlotCount = 1;

    void update() override;
    void regParam0() override;
    void process();

    CModSlot slots[SlotCount];
    double k = 0.0;
    bool passFirst = false;
    bool passSecond = false;
    // The port-1 channel entry serving this channel (inside port 1; null: none).
    const CAudioBlock* const* second = nullptr;
};

} // namespace lumo
