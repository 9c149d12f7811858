/*
 * Collects written bytes in a chain of heap blocks, so that earlier data is not moved as the total
 * grows. Only the last block is open: writePtr and freeBytes describe its remaining room, and
 * fullBlocksBytes sums the closed ones. The result can be exported repeatedly, or moved out once,
 * which leaves the buffer empty and ready for new writes.
 */
#include "CWriteSeqBuffer.h"

#include "ErrorCodes.h"

#include <algorithm>
#include <climits>
#include <cstring>

LUMO_SOURCE_FILE("Sources/Core/CWriteSeqBuffer")

namespace lumo {

CWriteSeqBuffer::CWriteSeqBuffer(int blockSize) : blockSize(std::max(blockSize, 1))
{
}

CWriteSeqBuffer::~CWriteSeqBuffer()
{
    for (const CWriteBuffer& block : blocks)
        freemem(block.bytes);
}

long CWriteSeqBuffer::write(const void* data, int count)
{
    if (count <= 0)
        return 0;
    if (count > freeBytes && static_cast<long long>(getWriteSize()) + count > INT_MAX)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CWriteSeqBuffer_write_TooLarge Unable to write %1 bytes after %2 bytes: the data would pass "
            "2 GiB.",
            CString::itos(count), CString::itos(getWriteSize()));
    auto* from = static_cast<const unsigned char*>(data);
    if (count <= freeBytes) {
        std::memcpy(writePtr, from, static_cast<size_t>(count));
        writePtr += count;
        freeBytes -= count;
        return 0;
    }
    if (blocks.getCount() > 0) {
        // The open block is filled to its end before it is closed. With blocks of 10 bytes, 7 of
        // them used, a write of 5 puts 3 here and 2 in a new block, leaving 8 free.
        if (freeBytes > 0)
            std::memcpy(writePtr, from, static_cast<size_t>(freeBytes));
        blocks[blocks.getCount() - 1].count = currentBlockSize;
        fullBlocksBytes += currentBlockSize;
        from += freeBytes;
        count -= freeBytes;
    }
    // A remainder larger than blockSize gets a block of exactly its own size, so one write adds at
    // most one block.
    const int size = std::max(blockSize, count);
    auto* block = static_cast<unsigned char*>(allocmem(static_cast<unsigned long>(size)));
    // The count stays 0 while the block is open; readers take the size of the last block from
    // usedInCurrent.
    blocks.add(CWriteBuffer{ block, 0 });
    std::memcpy(block, from, static_cast<size_t>(count));
    currentBlockSize = size;
    writePtr = block + count;
    freeBytes = size - count;
    return 0;
}

int CWriteSeqBuffer::getWriteSize() const
{
    // write keeps the total within INT_MAX.
    return fullBlocksBytes + usedInCurrent();
}

long CWriteSeqBuffer::exportToStream(COutputStream& target) const
{
    const int last = blocks.getCount() - 1;
    for (int i = 0; i <= last; ++i) {
        const int count = i < last ? blocks[i].count : usedInCurrent();
        if (long error = target.write(blocks[i].bytes, count))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

void CWriteSeqBuffer::moveToBuffer(CBuffer<unsigned char, 48>& out)
{
    const int count = blocks.getCount();
    // A single block is handed over without copying and then belongs to out; several are joined
    // into one allocation and freed as they are copied.
    if (count == 0)
        out.freeData();
    else if (count == 1)
        out.attachBlock(blocks[0].bytes, usedInCurrent());
    else {
        const int total = getWriteSize();
        out.freeData();
        out.allocinit(total);
        unsigned char* to = out.getPtr();
        for (int i = 0; i < count; ++i) {
            const int used = i < count - 1 ? blocks[i].count : usedInCurrent();
            std::memcpy(to, blocks[i].bytes, static_cast<size_t>(used));
            to += used;
            freemem(blocks[i].bytes);
        }
    }
    blocks.clear();
    // With no free bytes and no blocks, the next write allocates afresh.
    freeBytes = 0;
    currentBlockSize = 0;
    fullBlocksBytes = 0;
    writePtr = nullptr;
}

void CWriteSeqBuffer::clear()
{
    const int count = blocks.getCount();
    if (count == 0)
        return;
    for (int i = 0; i < count - 1; ++i)
        freemem(blocks[i].bytes);
    // The last block is kept for reuse at its full currentBlockSize, which saves an allocation on
    // the next write.
    const CWriteBuffer current{ blocks[count - 1].bytes, 0 };
    blocks.clear();
    blocks.add(current);
    fullBlocksBytes = 0;
    writePtr = current.bytes;
    freeBytes = currentBlockSize;
}

} // namespace lumo
