#pragma once
// One channel of the gain node ("audio:modGain"): out = in x factor, with the factor from slot
// 0 "gain" (linear, read default 1), negated by slot 2 "phase-invert" and replaced by the
// two-level denormal noise (exactly +-1e-11, input not read) by slot 1 "mute"; both switches
// are on from 0.5. A factor within 2^-52 of 1 passes the input block on by reference; a NaN
// factor multiplies. Smoothing of gain changes is the node's crossfade, not the module's.
#include "DSPNoise.h"
#include "ModuleSlots.h"

#include <cstdint>

namespace lumo {

class CModGainModule : public CAudioModule {
public:
    static constexpr int SlotCount = 3;
    enum { SlotGain = 0, SlotMute = 1, SlotPhaseInvert = 2 };

    // Takes the noise seed.
    long init() override;
    // Muted, factor and active from all three slots.
    void update() override;
    void regParam0() override;
    void process();

    CModSlot slots[SlotCount];
    bool muted = false;
    bool active = false;
    double factor = 0.0;
    uint32_t noiseState = 0;
};

} // namespace lumo
