#pragma once
// What the fuzz targets share: a stream that cannot tell its size, and the check that ends the
// run when a property breaks.
#include "CMemoryReader.h"

#include <cstdio>
#include <cstdlib>

namespace lumo::fuzz {

// Memory without positions or bytes in place, delivering short at its end like a file.
class PlainStream : public CInputStream {
public:
    PlainStream(const unsigned char* data, int size) : reader(data, size) { }
    long read(void* data, int count) override { return reader.read(data, count); }
    long readStreamed(void* data, int& count) override { return reader.readStreamed(data, count); }

private:
    CMemoryReader reader;
};

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace lumo::fuzz
