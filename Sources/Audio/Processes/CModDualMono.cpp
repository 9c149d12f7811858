/*
 * Maps one input channel to two outputs, or passes several on, by handing out block references
 * instead of copying samples. update compares the input configuration, the swap flag and the
 * partner with what the outputs were built from, and rebuild remakes outputs, ports and order
 * together. process only follows order and outputCount, which rebuild alone sets.
 */
#include "CModDualMono.h"

#include "CAudioProcessPortData.h"
#include "ModuleSlots.h"
#include "NumericHelpers.h"

#include <utility>

namespace lumo {

void CModDualMono::regParam0()
{
    allocateParam(0, swapStorage, &swapChanged);
}

int CModDualMono::currentPartner() const
{
    if (env == nullptr || mainInput->channelCount != 1)
        return CAudioProcessEnv::MonoPartnerUnknown;
    return env->monoPartner[mainInput->channels[0].id & 15];
}

void CModDualMono::update()
{
    if (!inputConfigChanged && swapChanged == 0 && partner == currentPartner())
        return;
    rebuild();
}

void CModDualMono::rebuild()
{
    outputRate = sampleRate;
    partner = currentPartner();
    const int m = mainInput->channelCount;
    for (int k = 0; k < m; ++k) {
        order[k] = k;
        CAudioBlock& out = outputs[k];
        out = CAudioBlock();
        out.id = mainInput->channels[k].id;
        out.tag = mainInput->channels[k].tag;
        out.latency = latency;
    }
    int n = m;
    if (m == 1 && partner != CAudioProcessEnv::MonoPartnerNone) {
        CAudioBlock& added = outputs[1];
        added = CAudioBlock();
        // An input id of 18 with partner 3 gives 16 | 3 = 19: the bits above the low four are
        // kept, so the added channel stays in the input's group.
        if (partner >= 0)
            added.id = (outputs[0].id & ~15) | partner;
        else
            added.id = outputs[0].id == 1 ? 0 : 1;
        added.tag = outputs[0].tag;
        added.latency = latency;
        order[1] = 0;
        n = 2;
    }
    for (int k = 0; k < n; ++k)
        outputBlocks[k] = outputs[k];
    outputBlockCount = n;
    for (int k = 0; hasOwnOutput && k < downlinks.getCount(); ++k)
        outPortData[k]->initConfig(outputRate, outputBlocks, n);
    inputSlots = mainInput->channelPtrs;
    outputCount = n;
    // With two inputs order becomes {1, 0}; with a single input it is {0, 0}, so the swap changes
    // nothing.
    if (n > 1 && roundToIntSaturated(readParamSlot(swapStorage, group, element, 0.0)) != 0)
        std::swap(order[0], order[1]);
}

void CModDualMono::process()
{
    acquireInputData();
    // A regrouping may hand the chain a new partner without changing this node's input.
    if (partner != currentPartner())
        rebuild();
    for (int k = 0; k < outputCount; ++k) {
        const dspblk block(inputSlots[order[k]]->data);
        block.addRef();
        outputs[k].data = block.data();
        publishOutputBlock(outputs[k].id, block);
    }
    closeInputData();
}

} // namespace lumo
