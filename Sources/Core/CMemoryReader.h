#pragma once
// Reads bytes it does not own: a data pointer, a size and a position are its whole state, so a
// copy reads the same bytes from the same place. The bytes must outlive the reader.
#include "CPosInputStream.h"

namespace lumo {

class CMemoryReader : public CPosInputStream {
public:
    CMemoryReader() = default;
    CMemoryReader(const void* data, int size);
    // Over a blob's storage, without copying it.
    explicit CMemoryReader(const CBuffer<unsigned char, 48>& buffer);
    CMemoryReader(const CMemoryReader& other) = default;
    CMemoryReader& operator=(const CMemoryReader& other) = default;

    long skip(int count) override;
    long read(void* data, int count) override;
    // Delivers what remains when fewer than count bytes do; never fails.
    long readStreamed(void* data, int& count) override;
    long getPosition(long long& position) override;
    // Any position from 0 to the size; the size itself is the end of the data.
    long setPosition(long long position) override;
    long getSize(long long& size) override;

    // The bytes from the position to the end, for a parser that walks them in place and then
    // skips what it took; available receives their count. Valid while the data lives.
    const unsigned char* peek(int& available) const
    {
        available = size - position;
        return data + position;
    }

protected:
    // Whether count more bytes lie within the data; false for a negative count.
    bool fits(int count) const { return count >= 0 && count <= size - position; }

    const unsigned char* data = nullptr;
    int size = 0;
    int position = 0;
};

} // namespace lumo
