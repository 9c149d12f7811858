#pragma once
// The channel router ("audio:modRouter"): renumbers the channels of its main input and gives
// each output channel a group.
// - Input mode: element d of slot 0 "routing" (values 1 to 16; 0 or less drops the channel)
//   sends input channel d to output channel value - 1; several inputs to one output average.
// - Output mode ("is-output" true): element i names the input channel (value - 1) that output
//   channel i carries; at most one source each.
// "routing" counts only through its stored values (group 0); a missing element routes nothing.
// The group of output channel c is element c of slot 1 "grouping" with the storage's fallbacks.
// Values round half away from zero. One source passes its block on by reference; several are
// summed left to right and the sum multiplied by 1 / count into a fresh block. With nothing
// routed one silent channel 0 of group 0 goes out.
//
// Limits: 16 output channels of 16 sources; output-mode elements from index 16 on and routing
// values above 16 are ignored.
#include "CAudioProcessBase.h"

namespace lumo {

class CModRouter : public CAudioProcessBase {
public:
    static constexpr int MaxChannels = 16;

    struct COutChannel {
        int channel = 0;
        int group = 0;
        int sourceCount = 0;
        double gain = 1.0;
        // Slots of input port 0's channel table, read anew every sub-block.
        CAudioBlock** sources[MaxChannels] = {};
        COutChannel* next = nullptr;
    };

    // Reads "is-output"; returns 0.
    long init() override;
    // Rebuilds every output channel and announces them, whatever changed.
    void update() override;
    void process() override;
    void regParam0() override;

    const CAudioParamStorage* routingStorage = nullptr;
    int32_t routingChanged = 0;
    const CAudioParamStorage* groupingStorage = nullptr;
    int32_t groupingChanged = 0;
    bool isOutput = false;
    COutChannel channels[MaxChannels];
    int channelCount = 0;
    // Both lists run from the last record made to the first.
    COutChannel* singleSources = nullptr;
    COutChannel* multiSources = nullptr;

private:
    // The record of that output channel, made when absent; null when all are taken.
    COutChannel* findOrAdd(int channel, bool& made);
};

} // namespace lumo
