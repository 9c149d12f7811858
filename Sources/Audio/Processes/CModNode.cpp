/*
 * Republishes the main input's channels as the node's own outputs: update copies their
 * descriptions when the configuration changes, and process hands on their blocks every sub-block.
 */
#include "CModNode.h"

#include "CAudioProcessPortData.h"

namespace lumo {

void CModNode::update()
{
    if (!inputConfigChanged)
        return;
    outputRate = sampleRate;
    outputBlockCount = mainInput->channelCount;
    for (int i = 0; i < outputBlockCount; ++i) {
        const CAudioBlock& channel = mainInput->channels[i];
        CAudioBlock& out = outputBlocks[i];
        // Resetting the entry first drops whatever the previous configuration left in the fields
        // not copied below.
        out = CAudioBlock();
        out.id = channel.id;
        out.tag = channel.tag;
        out.latency = channel.latency;
    }
    for (int k = 0; hasOwnOutput && k < downlinks.getCount(); ++k)
        outPortData[k]->initConfig(outputRate, outputBlocks, outputBlockCount);
}

void CModNode::process()
{
    acquireInputData();
    for (int i = 0; i < mainInput->channelCount; ++i) {
        const dspblk block(mainInput->channelPtrs[i]->data);
        // The published block is still the input's, so the output takes a reference of its own.
        block.addRef();
        publishOutputBlock(mainInput->channels[i].id, block);
    }
    closeInputData();
}

} // namespace lumo
