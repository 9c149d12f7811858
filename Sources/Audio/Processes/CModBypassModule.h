#pragma once
// One channel of the bypass and group-solo node ("audio:modBypass"). Per channel it outputs its
// port-0 block (processed), its port-1 partner (dry: same channel and group, else the group's
// last channel) or silence, which is the two-level denormal noise of exactly +-1e-11:
//
//   "enable" >= 0.5 | partner | some group soloed | own group soloed | output
//   no              | any     | no                | -                | port 0
//   no              | any     | yes               | yes              | port 0
//   no              | any     | yes               | no               | noise
//   yes             | none    | any               | any              | noise
//   yes             | present | no / yes          | - / yes          | port 1
//   yes             | present | yes               | no               | noise
//
// Slot 0 "enable" reads with fallback 0; slot 1 "group-solo" (all groups) is scanned row by row:
// a group is soloed when its row has an element and element 0 is at least 0.5. Passing costs a
// reference; the module never mixes (the node crossfades between choices).
#include "ModuleSlots.h"

#include <cstdint>

namespace lumo {

class CModBypassModule : public CAudioModule {
public:
    static constexpr int SlotCount = 2;
    enum { SlotEnable = 0, SlotGroupSolo = 1 };

    // Takes the noise seed.
    long init() override;
    // The two flags from the slots (and the partner on a configuration change).
    void update() override;
    void regParam0() override;
    void process();

    // Whether channel group g counts as soloed in a "group-solo" storage.
    static bool isGroupSoloed(const CAudioParamStorage* storage, int g);

    CModSlot slots[SlotCount];
    bool passInput = false;
    bool silence = false;
    uint32_t noiseState = 0;
    const CAudioBlock* const* second = nullptr;
};

} // namespace lumo
