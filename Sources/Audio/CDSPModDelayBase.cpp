/*
 * Stores the delayed samples in equal blocks taken from the pool on first use, and turns a delay
 * into a place in them. A round of access is tapPointer() and writePointer(), then advance();
 * setBlockCount() may resize the ring between rounds, which invalidates slot numbers but keeps the
 * write offset.
 */
#include "CDSPModDelayBase.h"

#include <algorithm>
#include <cstring>

namespace lumo {

CDSPModDelayBase::~CDSPModDelayBase()
{
    freeBlocks();
}

void CDSPModDelayBase::freeBlocks()
{
    for (int i = 0; i < slotCount; ++i)
        ring[i].release();
}

void CDSPModDelayBase::dropRing()
{
    // The handles own nothing, so the blocks must be released before the array that lists them
    // goes.
    freeBlocks();
    ring.freeData();
    slotCount = 0;
    ringLength = 0;
    rewind();
}

void CDSPModDelayBase::rewind()
{
    writeBlock = 0;
    writeOffset = 0;
    writePosition = ringLength;
}

void CDSPModDelayBase::fillSamples(double* p, int n) const
{
    std::fill(p, p + n, fillValue);
}

dspblk CDSPModDelayBase::newFilledBlock()
{
    const dspblk b = blockManager->allocSamples(blockLength);
    fillSamples(b.data(), blockLength);
    return b;
}

double* CDSPModDelayBase::tapPointer(int delay, int& room)
{
    // With 3 blocks of 512 and a write position of 1600, a delay of 100 gives p = 1500: slot 2,
    // offset 476, room 36.
    const int p = writePosition - delay;
    const int offset = positionOffset(p);
    dspblk& b = ring[positionSlot(p)];
    if (b.isNull())
        b = newFilledBlock();
    room = blockLength - offset;
    return b.data() + offset;
}

double* CDSPModDelayBase::writePointer()
{
    dspblk& b = ring[writeBlock];
    if (b.isNull())
        b = blockManager->allocSamples(blockLength);
    return b.data() + writeOffset;
}

void CDSPModDelayBase::advance(int n)
{
    writePosition += n;
    writeOffset += n;
    if (writeOffset < blockLength)
        return;
    writeOffset = 0;
    if (++writeBlock == slotCount) {
        writeBlock = 0;
        writePosition = ringLength;
    }
}

void CDSPModDelayBase::setBlockCount(int needed)
{
    if (blockLength <= 0)
        return;
    needed = std::clamp(std::max(needed, minCapacity), 0, MaxDelaySamples);
    // Rounds needed + margin up to whole blocks: 1000 samples in blocks of 512 give 1767 / 512 = 3
    // slots. The margin keeps a chunk, stored before it is read, from overwriting samples the taps
    // still want.
    const int count = (blockLength + MarginSampleCount + needed - 1) / blockLength;
    if (count != slotCount)
        rebuildRing(count);
}

void CDSPModDelayBase::rebuildRing(int count)
{
    const int oldCount = slotCount;
    if (oldCount == 0) {
        ring.updateCapacity(count);
        std::fill(ring.getPtr(), ring.getPtr() + count, dspblk());
    } else {
        // Write block first; block k (written k blocks before it) then sits at oldCount - k.
        dspblk* s = ring.getPtr();
        std::rotate(s, s + writeBlock, s + oldCount);
        const int tail = blockLength - writeOffset;
        if (count > oldCount) {
            ring.updateCapacity(count);
            s = ring.getPtr();
            const int gap = count - oldCount;
            std::move_backward(s + 1, s + oldCount, s + count);
            std::fill(s + 1, s + 1 + gap, dspblk());
            // Past the write offset the write block holds block oldCount's samples; they move to
            // that block's new slot, and what the write block then stands for was never kept.
            if (!s[0].isNull()) {
                if (writeOffset == 0)
                    std::swap(s[0], s[gap]);
                else {
                    // The old write block held two ages of samples, so it is split. Growing from 3
                    // to 5 slots, its older tail goes to slot 2, behind fill values for the part
                    // already overwritten.
                    s[gap] = blockManager->allocSamples(blockLength);
                    fillSamples(s[gap].data(), writeOffset);
                    std::memcpy(s[gap].data() + writeOffset, s[0].data() + writeOffset, tail * sizeof(double));
                    fillSamples(s[0].data() + writeOffset, tail);
                }
            }
        } else {
            // Blocks count .. oldCount - 1 go; block `count` (at index drop) is the one whose
            // samples the write block must hold past the write offset.
            const int drop = oldCount - count;
            // At offset 0 nothing new is in the write block yet, so the whole block changes places
            // and the loop below releases the old one.
            if (writeOffset == 0)
                std::swap(s[0], s[drop]);
            else if (!s[0].isNull()) {
                if (s[drop].isNull())
                    fillSamples(s[0].data() + writeOffset, tail);
                else
                    std::memcpy(s[0].data() + writeOffset, s[drop].data() + writeOffset, tail * sizeof(double));
            }
            for (int i = 1; i <= drop; ++i)
                s[i].release();
            // Handles left past the new count are stale copies without a reference; a later growth
            // overwrites them before use.
            std::move(s + 1 + drop, s + oldCount, s + 1);
        }
    }
    slotCount = count;
    ringLength = count * blockLength;
    writeBlock = 0;
    writePosition = ringLength + writeOffset;
}

} // namespace lumo
