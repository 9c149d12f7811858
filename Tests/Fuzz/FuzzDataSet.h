#pragma once
// What the data-set fuzz targets share: the bytes are loaded in place (as an embedded resource
// is, borrowing) and through a copying memory reader. Whatever stays in the set, whether the
// load succeeded or not, must store; the stored form must load again and store to the same
// bytes.
#include "CMemoryReader.h"
#include "CMemoryReaderStatic.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace lumo::fuzzing {

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

template <class Set>
std::vector<unsigned char> storedForm(Set& set)
{
    CWriteSeqBuffer out(32768);
    check(!isError(set.storeSetToStream(&out)));
    CBuffer<unsigned char, 48> blob;
    out.moveToBuffer(blob);
    return std::vector<unsigned char>(blob.getPtr(), blob.getPtr() + blob.getCapacity());
}

template <class Set>
void fuzzDataSet(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return;
    // An exact heap copy, so that any read past the data is caught.
    const std::vector<unsigned char> bytes(data, data + size);
    const int length = static_cast<int>(size);
    for (const bool borrowing : {true, false}) {
        Set set;
        if (borrowing) {
            CMemoryReaderStatic reader(bytes.data(), length);
            isError(set.loadSetFromStream(&reader));
        } else {
            CMemoryReader reader(bytes.data(), length);
            isError(set.loadSetFromStream(&reader));
        }
        const std::vector<unsigned char> first = storedForm(set);
        Set again;
        CMemoryReader reader(first.data(), static_cast<int>(first.size()));
        check(!isError(again.loadSetFromStream(&reader)));
        check(storedForm(again) == first);
    }
}

} // namespace lumo::fuzzing
