#pragma once
// Byte positions of a stream, counted from its start. A separate virtual base, so that a file
// stream combines its input or output interface with the one class that implements positions.
#include "CCheckedObject.h"

namespace lumo {

class CPosStream : public CCheckedObject {
public:
    static constexpr long long MaxInt32 = 2147483647;

    virtual ~CPosStream() = default;

    virtual long getPosition(long long& position) = 0;
    virtual long setPosition(long long position) = 0;
    virtual long getSize(long long& size) = 0;

    // The position or size as an int; refused above MaxInt32.
    long getPositionInt32(int& value);
    long getSizeInt32(int& value);
};

} // namespace lumo
