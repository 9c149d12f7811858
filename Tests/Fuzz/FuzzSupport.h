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

// The process's resident memory in kB, from /proc; 0 when it cannot be read.
inline long residentKB()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

// After any input, the process holds at most 64 MB more than when the fixture was made.
inline void checkResidentWithin64MB(long baselineKB)
{
    check(baselineKB == 0 || residentKB() <= baselineKB + 64 * 1024);
}

} // namespace lumo::fuzz
