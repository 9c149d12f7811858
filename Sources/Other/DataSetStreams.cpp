/*
 * Guards the reading of counted data: a count taken from a stream is tested for a negative value
 * and then against the bytes left, before storage is sized by it. The 16-bit and 32-bit count
 * readers share one internal routine, while the byte reader applies the same tests itself and
 * grows its buffer in steps when the stream cannot tell its size. Errors are passed up with a
 * position added; 0 means success.
 */
#include "DataSetStreams.h"

#include "CInputStream.h"
#include "COutputStream.h"
#include "CPosStream.h"
#include "ErrorCodes.h"

#include <algorithm>

LUMO_SOURCE_FILE("Sources/Other/DataSetStreams")

namespace lumo::datasetstreams {

namespace {

constexpr int ReadPiece = 65536;

} // namespace

long long remainingBytes(CInputStream& stream)
{
    return CPosStream::getRemainingBytes(stream);
}

long checkCount(CInputStream& stream, const char* what, long long count, int itemBytes)
{
    const long long remaining = remainingBytes(stream);
    // Dividing the remainder instead of multiplying the count avoids overflow: with 10 bytes left
    // and 4-byte items, 10 / 4 gives 2, so a count of 3 is refused. itemBytes must not be 0.
    if (count <= 0 || remaining < 0 || count <= remaining / itemBytes)
        return 0;
    return LUMO_ERROR(0, getFullName(),
        "@lumostr_DataSetStreams_checkCount_BeyondData %1 count %2 cannot come from the %3 bytes that remain.",
        CString(what), CString::itos(count), CString::itos(remaining));
}

long readVersion(CInputStream& stream, bool& current)
{
    int version = 0;
    // Cleared before the read, so a failed read cannot leave an old true standing.
    current = false;
    if (const long error = stream.readInt32(version))
        return LUMO_ERROR_PASS(error, getFullName());
    current = version == 1;
    return 0;
}

namespace {

long readCount(CInputStream& stream, bool wide, const char* what, int itemBytes, int& count)
{
    long error = wide ? stream.readInt32(count) : stream.readInt16(count);
    // Callers loop up to the count or size storage by it: a negative one is damage, not zero.
    if (error == 0 && count < 0)
        error = LUMO_ERROR(0, getFullName(), "@lumostr_DataSetStreams_readCount_Negative %1 count %2 is negative.",
            CString(what), CString::itos(count));
    if (error == 0)
        error = checkCount(stream, what, count, itemBytes);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace

long readCount32(CInputStream& stream, const char* what, int itemBytes, int& count)
{
    return readCount(stream, true, what, itemBytes, count);
}

long readCount16(CInputStream& stream, const char* what, int itemBytes, int& count)
{
    return readCount(stream, false, what, itemBytes, count);
}

long readBytes(CInputStream& stream, int count, CBuffer<unsigned char, 48>& out)
{
    out.freeData();
    if (count < 0)
        return LUMO_ERROR(0, getFullName(), "@lumostr_DataSetStreams_readBytes_Negative Negative byte count %1.",
            CString::itos(count));
    if (const long error = checkCount(stream, "Byte", count, 1))
        return LUMO_ERROR_PASS(error, getFullName());
    const bool bounded = remainingBytes(stream) >= 0;
    out.allocinit(bounded ? count : std::min(count, ReadPiece));
    int done = 0;
    while (done < count) {
        // Grows only after the bytes so far have arrived: a count of 200000 from a stream of
        // unknown size goes through capacities 65536, 131072 and 200000. The long long product
        // keeps the doubling from overflowing int.
        if (done == out.getCapacity())
            out.increaseCapacity(static_cast<int>(std::min<long long>(count, 2LL * done)));
        const int piece = out.getCapacity() - done;
        if (const long error = stream.read(out.getPtr() + done, piece)) {
            // A failed read hands back no partial data.
            out.freeData();
            return LUMO_ERROR_PASS(error, getFullName());
        }
        done += piece;
    }
    return 0;
}

long writeInt16(COutputStream& stream, int value, const char* what)
{
    // Cut to 16 bits, 40000 would read back as -25536.
    if (value < -32768 || value > 32767)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_DataSetStreams_writeInt16_OutOfRange %1 %2 does not fit the 16 bits it is stored in.",
            CString(what), CString::itos(value));
    if (const long error = stream.writeInt16(value))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo::datasetstreams
