/*
 * Serves reads from a fixed span of memory by moving a position between 0 and size. Arguments are
 * checked against that range first, so a failed read, skip or setPosition leaves the position
 * where it was. At the end of the data read is all or nothing, while readStreamed shortens the
 * request.
 */
#include "CMemoryReader.h"

#include "ErrorCodes.h"

#include <cstring>

LUMO_SOURCE_FILE("Sources/Core/CMemoryReader")

namespace lumo {

// A negative size becomes 0, which keeps size - position from starting below zero.
CMemoryReader::CMemoryReader(const void* data, int size)
    : data(static_cast<const unsigned char*>(data)), size(size < 0 ? 0 : size)
{
}

// The pointer is taken once, so the buffer must not move or release its storage while the reader
// is in use.
CMemoryReader::CMemoryReader(const CBuffer<unsigned char, 48>& buffer)
    : CMemoryReader(buffer.getPtr(), buffer.getCapacity())
{
}

// Counts are compared with what remains, never added to the position, so no count can wrap
// around the 32-bit arithmetic and reach memory outside the data.

long CMemoryReader::read(void* out, int count)
{
    if (count < 0)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CMemoryReader_read_NegativeCount Negative count while reading memory "
            "resource (pos %1, count %2, size %3).",
            CString::itos(position), CString::itos(count), CString::itos(size));
    if (!fits(count))
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CMemoryReader_read_EOF Premature end of memory resource while reading (pos "
            "%1, count %2, size %3).",
            CString::itos(position), CString::itos(count), CString::itos(size));
    // A zero count skips memcpy, whose pointers must be valid even for no bytes; an empty reader
    // may hold null.
    if (count > 0) {
        std::memcpy(out, data + position, static_cast<size_t>(count));
        position += count;
    }
    return 0;
}

long CMemoryReader::skip(int count)
{
    if (count < 0)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CMemoryReader_skip_NegativeCount Negative count while skipping memory "
            "resource (pos %1, count %2, size %3).",
            CString::itos(position), CString::itos(count), CString::itos(size));
    if (!fits(count))
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CMemoryReader_skip_EOF Premature end of memory resource while skipping (pos "
            "%1, count %2, size %3).",
            CString::itos(position), CString::itos(count), CString::itos(size));
    position += count;
    return 0;
}

long CMemoryReader::readStreamed(void* out, int& count)
{
    if (count < 0)
        count = 0;
    // With size 10 and position 7, a request for 5 becomes 3; the next call sets count to 0 and
    // still returns 0, so callers detect the end by count.
    if (count > size - position)
        count = size - position;
    if (count > 0) {
        std::memcpy(out, data + position, static_cast<size_t>(count));
        position += count;
    }
    return 0;
}

long CMemoryReader::getPosition(long long& value)
{
    value = position;
    return 0;
}

long CMemoryReader::setPosition(long long value)
{
    if (value < 0)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CMemoryReader_setPosition_Negative Positioning before memory resource start "
            "(newpos %1).",
            CString::itos(value));
    // Both checks use the 64-bit value, so the cast below cannot lose bits.
    if (value > size)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CMemoryReader_setPosition_seek Positioning beyond memory resource end "
            "(newpos %1, size %2).",
            CString::itos(value), CString::itos(size));
    position = static_cast<int>(value);
    return 0;
}

long CMemoryReader::getSize(long long& value)
{
    value = size;
    return 0;
}

} // namespace lumo
