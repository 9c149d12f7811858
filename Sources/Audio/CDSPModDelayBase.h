#pragma once
// The memory of a delay line: a ring of pooled sample blocks of one length, written one
// sample after another. A tap at delay D reads position p = writePosition - D, found in slot
// (p / blockLength) mod slotCount at offset p mod blockLength. The write position stays within
// [ringLength, 2 * ringLength), so p is never negative for any D up to the ring length.
//
// Slots are filled lazily: a slot stays empty until a reader or the writer needs it; the
// reader's block is then filled with the fill value (memory never written), the writer's is
// not. Every non-empty slot holds one reference to its block.
//
// When the ring is resized the newest samples stay where the readers look for them: the block
// written k blocks before the write block lands in slot (-k) mod slotCount, with slot 0 the
// write block, and the part of the write block past the write offset holds the samples of one
// (new) ring length earlier, or the fill value when those were never kept. So a resize never
// moves or loses a sample that a delay up to the smaller of the two ring lengths can read.
//
// The ring belongs to one thread (the graph's): nothing locks. Resizing takes blocks from the
// pool and may grow the slot array; a stable ring allocates nothing.
#include "CDSPBlockManager.h"

#include "CBuffer.h"

#include <cstdint>

namespace lumo {

class CDSPModDelayBase : public CCheckedObject {
public:
    // Added to the needed capacity, and the largest number of samples processed as one chunk.
    static constexpr int MarginSampleCount = 256;
    // Delays and capacities are clamped to this, so that positions fit in 32 bits.
    static constexpr int MaxDelaySamples = 1 << 28;

    CDSPModDelayBase() = default;
    virtual ~CDSPModDelayBase();
    CDSPModDelayBase(const CDSPModDelayBase&) = delete;
    CDSPModDelayBase& operator=(const CDSPModDelayBase&) = delete;

    // Fits the ring to hold `needed` samples (at least the minimum capacity) plus the margin,
    // in whole blocks. Does nothing before the line has a block length.
    void setBlockCount(int needed);

    // Releases the block of every slot; the slots stay, empty.
    void freeBlocks();

    // For tests and statistics.
    int getSlotCount() const { return slotCount; }
    int getRingLength() const { return ringLength; }
    int getWriteBlock() const { return writeBlock; }
    int getWriteOffset() const { return writeOffset; }
    dspblk getSlot(int i) const { return ring[i]; }
    double getFillValue() const { return fillValue; }
    bool isFresh() const { return fresh; }

protected:
    // The sample at writePosition - delay, its slot given a filled block when empty; `room` is
    // what is left of that block from there.
    double* tapPointer(int delay, int& room);
    // Samples a tap at `delay` can read before it reaches the end of its block.
    int tapRoom(int delay) const { return blockLength - positionOffset(writePosition - delay); }
    // The write block at the write offset, its slot given an unfilled block when empty.
    double* writePointer();
    // Moves the write position on by n samples (n no more than the room in the write block).
    void advance(int n);
    // Drops the slot array: no slots, ring length 0.
    void dropRing();
    // Rewinds to the start of the ring; the slots are left as they are.
    void rewind();

    CDSPBlockManager* blockManager = nullptr;
    int32_t blockLength = 0;
    int32_t crossfadeLength = 0;
    double fillValue = 0.0;
    bool primeWithFirstInput = false;
    int32_t minCapacity = 0;
    bool fresh = false;
    CBuffer<dspblk, 6 * sizeof(dspblk)> ring;
    int32_t slotCount = 0;
    int32_t ringLength = 0;
    int32_t writeBlock = 0;
    int32_t writeOffset = 0;
    int32_t writePosition = 0;

private:
    int positionOffset(int p) const { return p % blockLength; }
    int positionSlot(int p) const
    {
        const int slot = p / blockLength;
        return slot >= slotCount ? slot - slotCount : slot;
    }
    dspblk newFilledBlock();
    void fillSamples(double* p, int n) const;
    void rebuildRing(int count);
};

} // namespace lumo
