#pragma once
// The dual-mono channel mapper ("audio:modDualMono"): a single input channel goes out twice,
// as its own number and a second channel sharing its block; two or more input channels pass
// through, and with slot 0 "lr-swap" on (rounded value not 0; read default 0) the first two
// exchange their blocks while keeping their numbers. Every output keeps its input's group and
// takes the node's latency; blocks go out by reference (a shared block gets one reference per
// output channel per downstream port). Rebuilt on an input configuration change, a change of
// "lr-swap" or of the single input's partner.
//
// The added channel is the single input's partner as the force-mono node that narrowed the chain
// left it in the environment (the next channel of its group), so that a group's chain never
// publishes into another group's channels; a channel with no partner goes out once. With no
// force-mono node before it, the added channel carries number 1, or 0 when the single input is
// itself number 1, so that the two outputs never share a number.
#include "CAudioProcessBase.h"
#include "CAudioProcessEnv.h"

namespace lumo {

class CModDualMono : public CAudioProcessBase {
public:
    void update() override;
    void process() override;
    void regParam0() override;

    const CAudioParamStorage* swapStorage = nullptr;
    int32_t swapChanged = 0;
    CAudioBlock** inputSlots = nullptr;
    int outputCount = 0;
    // The partner the outputs were built with (CAudioProcessEnv::monoPartner).
    int partner = CAudioProcessEnv::MonoPartnerUnknown;
    // Per output channel, the input channel whose block it carries.
    int order[MaxPortChannels] = {};
    CAudioBlock outputs[MaxPortChannels];

private:
    // The partner of the single input channel; MonoPartnerUnknown for any other input.
    int currentPartner() const;
    // The output channels, downstream ports and order anew, "lr-swap" applied.
    void rebuild();
};

} // namespace lumo
