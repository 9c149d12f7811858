/*
 * Builds on the 64-bit position and size calls that a concrete stream implements: the remaining
 * byte count and the int versions of both values come from them.
 */
#include "CPosStream.h"

#include "CInputStream.h"
#include "ErrorCodes.h"

LUMO_SOURCE_FILE("Sources/Core/CPosStream")

namespace lumo {

long long CPosStream::getRemainingBytes()
{
    long long position = 0;
    long long size = 0;
    long error = getPosition(position);
    if (error == 0)
        error = getSize(size);
    if (error != 0) {
        isError(error);
        return -1;
    }
    // A position may lie past the end: size 100 and position 120 give 0, so a negative result
    // keeps the single meaning "unknown".
    return size > position ? size - position : 0;
}

long long CPosStream::getRemainingBytes(CInputStream& stream)
{
    auto* positioned = dynamic_cast<CPosStream*>(&stream);
    return positioned != nullptr ? positioned->getRemainingBytes() : -1;
}

long CPosStream::getPositionInt32(int& value)
{
    long long position = 0;
    if (long error = getPosition(position))
        return LUMO_ERROR_PASS(error, getFullName());
    // 2147483647 still passes and 2147483648 is refused; on either error value is left untouched,
    // because it is assigned last.
    if (position > MaxInt32)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CPosStream_getPositionInt32_Greater2GB The size of the stream is above "
            "allowed 2 GB.");
    value = static_cast<int>(position);
    return 0;
}

long CPosStream::getSizeInt32(int& value)
{
    long long size = 0;
    if (long error = getSize(size))
        return LUMO_ERROR_PASS(error, getFullName());
    if (size > MaxInt32)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CPosStream_getSizeInt_Greater2GB The size of the stream is above allowed 2 GB.");
    value = static_cast<int>(size);
    return 0;
}

} // namespace lumo
