#include "CAudioProcessPortData.h"

#include "CAudioProcessPortDataDelayer.h"

namespace lumo {

CAudioProcessPortData::~CAudioProcessPortData()
{
    for (int i = delayers.getCount() - 1; i >= 0; --i)
        delete delayers[i];
    // A reader that never ran (one left out of the sequence) still holds the last blocks handed
    // over; they go back to their pool, which frees only the blocks on its lists.
    for (CAudioBlock& entry : channels)
        dspblk(entry.data).release();
}

void CAudioProcessPortData::initConfig(double rate, const CAudioBlock* descriptors, int count)
{
    // Compare first: an unchanged announcement must not disturb the reader.
    bool same = rate == sampleRate;
    int accepted = 0;
    for (int i = 0; i < count; ++i) {
        if (!fits(descriptors[i]) || accepted == MaxChannels) {
            limitExceeded = true;
            continue;
        }
        if (same && (accepted >= channelCount || !matches(channels[accepted], descriptors[i])))
            same = false;
        ++accepted;
    }
    if (same && accepted == channelCount)
        return;

    ++*configCounter;
    channelCount = accepted;
    sampleRate = rate;
    int j = 0;
    for (int i = 0; i < count && j < accepted; ++i) {
        const CAudioBlock& d = descriptors[i];
        if (!fits(d))
            continue;
        CAudioBlock& entry = channels[j++];
        entry.id = d.id & 15;
        entry.count = d.id >> 4;
        entry.tag = d.tag;
        entry.latency = d.latency;
        channelTable[d.id] = &entry;
    }
}

} // namespace lumo
