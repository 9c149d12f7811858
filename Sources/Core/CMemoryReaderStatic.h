#pragma once
// A memory reader over bytes that live as long as the program (the embedded resources), so
// loaders may take them in place instead of copying them.
#include "CMemoryReader.h"

namespace lumo {

class CMemoryReaderStatic : public CMemoryReader {
public:
    CMemoryReaderStatic() = default;
    CMemoryReaderStatic(const void* data, int size) : CMemoryReader(data, size) { }

    // The byte at the position; null at the end of the data.
    const unsigned char* getDataPtr() const override;
};

} // namespace lumo
