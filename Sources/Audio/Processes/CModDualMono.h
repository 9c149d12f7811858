#pragma once
// The dual-mono channel mapper ("audio:modDualMono"): a single input channel goes out twice,
// as its own number and a second channel sharing its block; two or more input channels pass
// through, and with slot 0 "lr-swap" on (rounded value not 0; read default 0) the first two
// exchange their blocks while keeping their numbers. Every output is group 0 with the node's
// latency; blocks go out by reference (a shared block gets one reference per output channel
// per downstream port). Rebuilt on an input configuration change or a change of "lr-swap".
//
// The added channel carries number 1, or 0 when the single input is itself number 1, so that
// the two outputs never share a number.
#include "CAudioProcessBase.h"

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
    // Per output channel, the input channel whose block it carries.
    int order[MaxPortChannels] = {};
    CAudioBlock outputs[MaxPortChannels];
};

} // namespace lumo
