#pragma once
// The in-memory writer every serialisation writes into: bytes go into a list of pool blocks
// that only ever grows at its end, so nothing written moves, and a single block changes hands
// without a copy.
#include "CArray.h"
#include "COutputStream.h"

namespace lumo {

class CWriteSeqBuffer : public COutputStream, public CLumoMemAllocator {
public:
    struct CWriteBuffer {
        unsigned char* bytes;
        // Bytes written into the block; kept up to date only once the block is full.
        int count;
    };

    // blockSize: the size of each new block (256 for strings and small records, 16384 or
    // 32768 for larger data); one larger write gets a block of its own size.
    explicit CWriteSeqBuffer(int blockSize);
    ~CWriteSeqBuffer() override;
    CWriteSeqBuffer(const CWriteSeqBuffer&) = delete;
    CWriteSeqBuffer& operator=(const CWriteSeqBuffer&) = delete;

    // Appends; refuses, unchanged, a write that would take the total past INT_MAX, which
    // no blob can hold.
    long write(const void* data, int count) override;
    // Bytes written so far (never more than INT_MAX).
    int getWriteSize() const;
    // Every byte in order to another stream; this buffer is unchanged.
    long exportToStream(COutputStream& target) const;
    // All bytes into a blob (a single block is handed over as it is); leaves this buffer empty.
    void moveToBuffer(CBuffer<unsigned char, 48>& out);
    // Empties the buffer but keeps its current block for the next writes.
    void clear();

    int getBlockCount() const { return blocks.getCount(); }
    const CWriteBuffer& getBlock(int i) const { return blocks[i]; }
    int getCurrentBlockSize() const { return currentBlockSize; }

private:
    int usedInCurrent() const { return currentBlockSize - freeBytes; }

    int blockSize;
    int freeBytes = 0;
    int currentBlockSize = 0;
    // Bytes in the full blocks before the current one.
    int fullBlocksBytes = 0;
    unsigned char* writePtr = nullptr;
    CArray<CWriteBuffer, 32> blocks;
};

} // namespace lumo
