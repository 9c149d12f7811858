/*
 * Turns the stored routing into output records in update, which process walks every sub-block to
 * publish one block per output channel. The records point at slots of the input's pointer table,
 * not at blocks, so they stay usable while the blocks change. They live in a fixed array and hang
 * in two linked lists, one for single sources and one for sums. Channel ids are resolved to table
 * positions in update, so it has to run again when the input's channels change.
 */
#include "CModRouter.h"

#include "CAudioProcessDefBase.h"
#include "CAudioProcessPortData.h"
#include "CModUtilBuf.h"
#include "ModuleSlots.h"
#include "NumericHelpers.h"

#include <algorithm>

namespace lumo {

long CModRouter::init()
{
    static const CString isOutputName("is-output");
    isOutput = def->getBoolAttribute(isOutputName);
    return 0;
}

void CModRouter::regParam0()
{
    allocateParam(0, routingStorage, &routingChanged);
    allocateParam(1, groupingStorage, &groupingChanged);
}

// Searches the records made so far, so that inputs routed to one output meet in one record. The
// caller passes channels 0 to 15, for which the 16 records suffice.
CModRouter::COutChannel* CModRouter::findOrAdd(int channel, bool& made)
{
    made = false;
    for (int i = 0; i < channelCount; ++i)
        if (channels[i].channel == channel)
            return &channels[i];
    if (channelCount >= MaxChannels)
        return nullptr;
    COutChannel* record = &channels[channelCount++];
    *record = COutChannel();
    record->channel = channel;
    made = true;
    return record;
}

void CModRouter::update()
{
    channelCount = 0;
    const CAudioParamStorage* routing = routingStorage;
    const bool hasValues = routing != nullptr && routing->isDefined() && routing->getGroupCount() > 0;
    const int elements = hasValues ? routing->getElementCount(0) : 0;
    // An element may span several values, of which the first is read: with a stride of 2, element
    // 3 is values[6].
    const int stride = hasValues ? std::max(routing->getInfo().elementSize, 1) : 1;
    const double* values = hasValues ? routing->getGroupValues(0) : nullptr;

    if (!isOutput) {
        for (int j = 0; j < mainInput->channelCount; ++j) {
            // The channel's id, not its position j, picks the routing element.
            const int d = mainInput->channels[j].id;
            if (d < 0 || d >= elements)
                continue;
            const int r = roundToIntSaturated(values[d * stride]);
            if (r <= 0 || r > MaxChannels)
                continue;
            bool made = false;
            COutChannel* record = findOrAdd(r - 1, made);
            if (record == nullptr || record->sourceCount >= MaxChannels)
                continue;
            record->sources[record->sourceCount++] = &mainInput->channelPtrs[j];
        }
    } else {
        for (int i = 0; i < std::min(elements, MaxChannels); ++i) {
            const int r = roundToIntSaturated(values[i * stride]);
            if (r <= 0 || r > MaxChannels)
                continue;
            int found = -1;
            for (int j = 0; j < mainInput->channelCount && found < 0; ++j)
                if (mainInput->channels[j].id == r - 1)
                    found = j;
            if (found < 0)
                continue;
            // No search or bounds check is needed, since each i below 16 adds at most one record.
            COutChannel* record = &channels[channelCount++];
            *record = COutChannel();
            record->channel = i;
            record->sourceCount = 1;
            record->sources[0] = &mainInput->channelPtrs[found];
        }
    }

    singleSources = nullptr;
    multiSources = nullptr;
    for (int i = 0; i < channelCount; ++i) {
        COutChannel& record = channels[i];
        // Every record has at least one source here. Inputs 0 and 1 both routed to value 1 share
        // output channel 0 at gain 0.5.
        record.gain = 1.0 / record.sourceCount;
        record.group = roundToIntSaturated(groupingStorage != nullptr
                                               ? groupingStorage->getElementValue(0, record.channel, 0.0)
                                               : 0.0);
        COutChannel*& list = record.sourceCount == 1 ? singleSources : multiSources;
        record.next = list;
        list = &record;
    }

    outputRate = sampleRate;
    // At least one block is announced, to match the silent channel process publishes when nothing
    // is routed.
    outputBlockCount = std::max(channelCount, 1);
    for (int i = 0; i < outputBlockCount; ++i) {
        CAudioBlock& out = outputBlocks[i];
        out = CAudioBlock();
        out.id = channelCount > 0 ? channels[i].channel : 0;
        out.tag = channelCount > 0 ? channels[i].group : 0;
        out.latency = latency;
    }
    for (int k = 0; hasOwnOutput && k < downlinks.getCount(); ++k)
        outPortData[k]->initConfig(outputRate, outputBlocks, outputBlockCount);
}

void CModRouter::process()
{
    acquireInputData();
    if (channelCount > 0) {
        for (COutChannel* record = singleSources; record != nullptr; record = record->next) {
            const dspblk block((*record->sources[0])->data);
            block.addRef();
            publishOutputBlock(record->channel, block);
        }
        for (COutChannel* record = multiSources; record != nullptr; record = record->next) {
            CModUtilBuf<CModUtilSumOp> sum(blockManager, blockLength);
            // A source without a block this sub-block adds nothing.
            for (int s = 0; s < record->sourceCount; ++s)
                if (double* data = (*record->sources[s])->data)
                    sum.add(dspblk(data));
            // The gain was fixed in update, so a source without a block still counts in the
            // divisor: of two sources, the remaining one goes out at half level.
            publishOutputBlock(record->channel, sum.finalizeMul(record->gain));
        }
    } else if (blockLength > 0) {
        const dspblk silent = blockManager->allocSamples(blockLength);
        std::fill_n(silent.data(), blockLength, 0.0);
        publishOutputBlock(0, silent);
    } else
        publishOutputBlock(0, dspblk());
    closeInputData();
}

} // namespace lumo
