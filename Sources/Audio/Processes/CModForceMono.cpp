/*
 * Narrows the input to one or two channels by handing out block references. update turns the
 * enable value into mono, rebuilds outputs and ports when that or the input configuration changed,
 * and leaves the dropped channel's number in the environment. process publishes outputCount
 * blocks.
 */
#include "CModForceMono.h"

#include "CAudioProcessEnv.h"
#include "CAudioProcessPortData.h"
#include "ModuleSlots.h"
#include "NumericHelpers.h"

#include <algorithm>

namespace lumo {

long CModForceMono::init()
{
    mono = false;
    return 0;
}

void CModForceMono::regParam0()
{
    allocateParam(0, enableStorage, &enableChanged);
}

void CModForceMono::update()
{
    bool changed = false;
    if (enableChanged != 0) {
        const bool on = roundToIntSaturated(readParamSlot(enableStorage, group, element, 0.0)) != 0;
        changed = on != mono;
        mono = on;
    }
    if (!changed && !inputConfigChanged)
        return;
    outputRate = sampleRate;
    const int inputs = mainInput->channelCount;
    // An input without channels gives 0 either way, so the later loops do nothing.
    const int n = mono ? std::min(1, inputs) : std::min(inputs, 2);
    for (int i = 0; i < n; ++i) {
        CAudioBlock& out = outputs[i];
        out = CAudioBlock();
        out.id = mainInput->channels[i].id;
        out.tag = mainInput->channels[i].tag;
        out.latency = latency;
        outputBlocks[i] = out;
    }
    // Input ids 16 and 17 narrowed to one store monoPartner[0] = 1. A single input channel stores
    // the none mark even with mono off.
    if (env != nullptr && n == 1)
        env->monoPartner[outputs[0].id & 15]
            = inputs > 1 ? (mainInput->channels[1].id & 15) : CAudioProcessEnv::MonoPartnerNone;
    outputBlockCount = n;
    for (int k = 0; hasOwnOutput && k < downlinks.getCount(); ++k)
        outPortData[k]->initConfig(outputRate, outputBlocks, n);
    inputSlots = mainInput->channelPtrs;
    outputCount = n;
}

void CModForceMono::process()
{
    acquireInputData();
    for (int k = 0; k < outputCount; ++k) {
        const dspblk block(inputSlots[k]->data);
        // Each output takes its own reference to the input's block.
        block.addRef();
        outputs[k].data = block.data();
        publishOutputBlock(outputs[k].id, block);
    }
    closeInputData();
}

} // namespace lumo
