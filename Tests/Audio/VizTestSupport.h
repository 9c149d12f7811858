#pragma once
// Helpers of the visualisation tests: record items as bytes, and a bin store standing in for
// the analyser's recycled store (a lock-free list of blocks of one capacity, filled up front).
#include "AtomicLifo.h"
#include "CAudioVizData.h"
#include "CMemoryBlockPoolAllocator.h"
#include "CWriteSeqBuffer.h"
#include "TestStreamHelpers.h"

#include <atomic>
#include <cstdint>

namespace lumo::viztest {

using testing::Bytes;
using testing::operator+;

// The body record's store writes.
inline Bytes bodyOf(CAudioVizData& record)
{
    CWriteSeqBuffer writer(256);
    EXPECT_EQ(testing::firstLine(record.store(writer)), "");
    CBuffer<unsigned char, 48> bytes;
    writer.moveToBuffer(bytes);
    return testing::bytesOf(bytes);
}

// An item of a reply: type code, body length, body.
inline Bytes item(int32_t type, const Bytes& body)
{
    Bytes out;
    testing::appendLE32(out, static_cast<uint32_t>(type));
    testing::appendLE32(out, static_cast<uint32_t>(body.size()));
    return out + body;
}

class TestBinStore : public CAudioVizBinStore {
public:
    TestBinStore(int capacity, int blocks) : capacity(capacity)
    {
        for (int i = 0; i < blocks; ++i)
            free.push(CMemoryBlockPoolAllocator::allocmem(static_cast<unsigned long>(capacity) * sizeof(double)));
        count = blocks;
    }
    ~TestBinStore() override
    {
        while (void* block = free.pop())
            CMemoryBlockPoolAllocator::freemem_inner(block);
    }

    double* takeBins(int wanted) override
    {
        if (wanted > capacity)
            return nullptr;
        void* block = free.pop();
        if (block != nullptr)
            count.fetch_sub(1);
        return static_cast<double*>(block);
    }
    void recycleBins(double* bins, int given) override
    {
        if (given != capacity)
            recycledWrongSize.fetch_add(1);
        free.push(bins);
        count.fetch_add(1);
    }
    int spare() const { return count.load(); }

    const int capacity;
    std::atomic<int> recycledWrongSize{ 0 };

private:
    AtomicLifo free;
    std::atomic<int> count{ 0 };
};

} // namespace lumo::viztest
