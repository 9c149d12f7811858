#pragma once
// The meeting point of one source and one consumer, held (and owned) by the consumer's input
// port: the source's announced channel configuration, the blocks it publishes for the current
// sub-block, and the delay lines that align those channels to the consumer's latency. The
// source only points at it. One writer (the source) and one reader (the consumer), which run one
// after the other on the graph's thread; no lock.
//
// A channel id is an output port x 16 + a channel number; the table has room for ids 0 to 31
// (output ports 0 and 1). Descriptors with other ids, and descriptors beyond the 32 entries, are
// refused: nothing is written for them and limitExceeded is set, for tests and diagnostics (the
// audio thread does not log).
#include "CArray.h"
#include "CAudioBlock.h"
#include "CCheckedObject.h"
#include "CDSPBlockManager.h"

namespace lumo {

class CAudioProcessPortDataDelayer;

class CAudioProcessPortData : public CCheckedObject {
public:
    static constexpr int MaxChannels = 32;

    // configCounter points at the consuming node's configuration change count.
    CAudioProcessPortData(int srcPort, int* configCounter) : srcPort(srcPort), configCounter(configCounter) {}
    // Destroys the delay lines and releases the blocks still handed over.
    ~CAudioProcessPortData();
    CAudioProcessPortData(const CAudioProcessPortData&) = delete;
    CAudioProcessPortData& operator=(const CAudioProcessPortData&) = delete;

    // Takes a source's configuration: when the rate, the count and every entry (id % 16, id / 16,
    // tag, latency) already match, nothing happens; otherwise the reader's counter rises by one,
    // the entries are rewritten and channelTable[id] points at entry i. Entries of channels no
    // longer announced keep their table pointers; readers use only the announced entries.
    void initConfig(double rate, const CAudioBlock* descriptors, int count);

    // The entry a source publishes channel id into, or null when the id is out of the table or
    // was never announced.
    CAudioBlock* findEntry(int id) const { return id >= 0 && id < MaxChannels ? channelTable[id] : nullptr; }
    // The entry takes the block data with the reference the caller hands over. A block still
    // there was left by a reader that did not run (one out of the sequence): it is released,
    // or every block would leak one.
    static void handOver(CAudioBlock& entry, double* data)
    {
        dspblk(entry.data).release();
        entry.data = data;
    }

    // The source's output port whose channels count as inputs (also called the bank).
    int srcPort;
    int* configCounter;
    double sampleRate = 1.0;
    int channelCount = 0;
    CAudioBlock channels[MaxChannels];
    CAudioBlock* channelTable[MaxChannels] = {};
    // Samples of the current sub-block, set by the source with its blocks.
    int blockLength = 0;
    CArray<CAudioProcessPortDataDelayer*, 4> delayers;
    bool limitExceeded = false;

private:
    static bool fits(const CAudioBlock& descriptor) { return descriptor.id >= 0 && descriptor.id < MaxChannels; }
    static bool matches(const CAudioBlock& entry, const CAudioBlock& descriptor)
    {
        return entry.id == (descriptor.id & 15) && entry.count == (descriptor.id >> 4) && entry.tag == descriptor.tag &&
               entry.latency == descriptor.latency;
    }
};

} // namespace lumo
