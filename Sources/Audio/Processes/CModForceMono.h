#pragma once
// The force-mono channel mapper ("audio:modForceMono"): with slot 0 "enable" on (its rounded
// value not 0; read default 0, the product's parameter defaulting to 1) only the first input
// channel goes out, else the first two; further channels are dropped. Output channel i keeps
// its input's number and group (so that a channel group's chain stays in its group); blocks go
// out by reference. The outputs are rebuilt on an input configuration change and when the
// rounded state flips, nothing else. With one output channel, the number of the input's second
// channel (or none) is left in the environment's monoPartner for the dual-mono node that widens
// the chain again.
//
// With "enable" on and no input channel nothing is published.
#include "CAudioProcessBase.h"

namespace lumo {

class CModForceMono : public CAudioProcessBase {
public:
    long init() override;
    void update() override;
    void process() override;
    void regParam0() override;

    const CAudioParamStorage* enableStorage = nullptr;
    int32_t enableChanged = 0;
    bool mono = false;
    CAudioBlock** inputSlots = nullptr;
    int outputCount = 0;
    CAudioBlock outputs[MaxPortChannels];
};

} // namespace lumo
