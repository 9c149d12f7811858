#pragma once
// Byte positions of a stream, counted from its start. A separate virtual base, so that a file
// stream combines its input or output interface with the one class that implements positions.
#include "CCheckedObject.h"

namespace lumo {

class CInputStream;

class CPosStream : public CCheckedObject {
public:
    static constexpr long long MaxInt32 = 2147483647;

    virtual ~CPosStream() = default;

    virtual long getPosition(long long& position) = 0;
    virtual long setPosition(long long position) = 0;
    virtual long getSize(long long& size) = 0;

    // Bytes from the position to the end (0 past it), or -1 when either cannot be told.
    long long getRemainingBytes();
    // The remaining bytes of any input stream: -1 for one without positions.
    static long long getRemainingBytes(CInputStream& stream);

    // The position or size as an int; refused above MaxInt32.
    long getPositionInt32(int& value);
    long getSizeInt32(int& value);
};

} // namespace lumo
