#pragma once
// Helpers of the visualisation tests: record items as bytes, and a bin store standing in for
// the analyser's recycled store (a lock-free list of blocks of one capacity, filled up front).
#include "AtomicLifo.h"
#include "CAudioVizData.h"
#include "CMemoryBlockPoolAllocator.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "TestStreamHelpers.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace lumo::viztest {

using streamtest::Bytes;
using streamtest::operator+;

// The body record's store writes.
inline Bytes bodyOf(CAudioVizData& record)
{
    CWriteSeqBuffer writer(256);
    EXPECT_EQ(streamtest::firstLine(record.store(writer)), "");
    CBuffer<unsigned char, 48> bytes;
    writer.moveToBuffer(bytes);
    return streamtest::bytesOf(bytes);
}

// An item of a reply: type code, body length, body.
inline Bytes item(int32_t type, const Bytes& body)
{
    Bytes out;
    streamtest::appendLE32(out, static_cast<uint32_t>(type));
    streamtest::appendLE32(out, static_cast<uint32_t>(body.size()));
    return out + body;
}

// Reads a "viz-data" payload: its time, then each record with its source name, in the order
// written. A record that fails to read ends it with a test failure.
inline double forEachReplyRecord(const Bytes& bytes,
                                 const std::function<void(const std::string& name, CAudioVizData& record)>& visit)
{
    CMemoryReader reader(bytes.data(), static_cast<int>(bytes.size()));
    double time = 0.0;
    EXPECT_EQ(streamtest::firstLine(reader.readDouble(time)), "");
    for (;;) {
        int count = 0;
        EXPECT_EQ(streamtest::firstLine(reader.readInt32(count)), "");
        if (count == 0)
            break;
        CString name;
        EXPECT_EQ(streamtest::firstLine(reader.readString(name)), "");
        for (int i = 0; i < count; ++i) {
            CPtrKeeper<CAudioVizData*> record;
            EXPECT_EQ(streamtest::firstLine(CAudioVizData::createAndLoad(reader, record)), "");
            if (record.isEmpty())
                return time;
            std::string text;
            for (int k = 0; k < name.getLength(); ++k)
                text += static_cast<char>(name[k]);
            visit(text, *record);
        }
    }
    long long position = 0, size = 0;
    reader.getPosition(position);
    reader.getSize(size);
    EXPECT_EQ(position, size);
    return time;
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
