/*
 * Reads counts and raw values from a stream and hands back an error when a number breaks its
 * format's limits or claims more than the data left. The static checks judge a number by itself,
 * while checkBytes and checkEnd compare against remainingBytes. readCount chains both kinds after
 * a single read, and readBytes drives readValues, which fetches its pieces through readPiece.
 */
#include "CAudioParamReader.h"

#include "CPosStream.h"
#include "CString.h"
#include "ErrorCodes.h"

#include <cstdint>

LUMO_SOURCE_FILE("Sources/Audio/CAudioParamReader")

namespace lumo {

// The cast gives null for a stream without positions; the size checks then have nothing to compare
// with and pass.
CAudioParamReader::CAudioParamReader(CInputStream& stream)
    : stream(stream), positioned(dynamic_cast<CPosStream*>(&stream))
{
}

long long CAudioParamReader::remainingBytes() const
{
    return positioned != nullptr ? positioned->getRemainingBytes() : -1;
}

long CAudioParamReader::checkRange(long long value, const char* field, long long lo, long long hi)
{
    if (value >= lo && value <= hi)
        return 0;
    return LUMO_ERROR(0, getFullName(),
        "@lumostr_CAudioParamReader_checkRange_Invalid Invalid %1 %2 encountered (allowed: %3 to %4).",
        CString(field), CString::itos(value), CString::itos(lo), CString::itos(hi));
}

long CAudioParamReader::checkMinimum(long long value, const char* field, long long lo)
{
    if (value >= lo)
        return 0;
    return LUMO_ERROR(0, getFullName(),
        "@lumostr_CAudioParamReader_checkMinimum_Invalid Invalid %1 %2 encountered (allowed: %3 or more).",
        CString(field), CString::itos(value), CString::itos(lo));
}

long CAudioParamReader::checkElementSize(long long elementSize, bool itemKeys)
{
    return itemKeys ? checkRange(elementSize, "element size", 1, 1) : checkMinimum(elementSize, "element size", 1);
}

long CAudioParamReader::checkBytes(long long count, const char* field, long long bytesEach) const
{
    // Zero and negative counts pass here, so a lower bound has to be checked separately, as
    // readCount does.
    if (count <= 0 || bytesEach <= 0)
        return 0;
    // With 100 bytes left and 8 bytes per item, 100 / 8 gives 12: 12 items pass and 13 are
    // refused.
    const long long remaining = remainingBytes();
    // Divided rather than multiplied, so that no count can overflow the product.
    if (remaining < 0 || count <= remaining / bytesEach)
        return 0;
    return LUMO_ERROR(0, getFullName(),
        "@lumostr_CAudioParamReader_checkBytes_Invalid Invalid %1 %2 encountered (only %3 bytes remain).",
        CString(field), CString::itos(count), CString::itos(remaining));
}

// count is assigned before it is checked, so after a failure it may hold the refused value and
// must not be used.
long CAudioParamReader::readCount(int& count, const char* field, long long lo, long long hi, long long bytesEach)
{
    if (long error = stream.readInt32(count))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = hi >= INT32_MAX ? checkMinimum(count, field, lo) : checkRange(count, field, lo, hi))
        return error;
    return checkBytes(count, field, bytesEach);
}

long CAudioParamReader::checkEnd(const char* field) const
{
    const long long remaining = remainingBytes();
    if (remaining <= 0)
        return 0;
    return LUMO_ERROR(0, getFullName(),
        "@lumostr_CAudioParamReader_checkEnd_Invalid Invalid data after the %1 encountered (%2 bytes remain).",
        CString(field), CString::itos(remaining));
}

long CAudioParamReader::readBytes(CBuffer<unsigned char, 48>& out, int count)
{
    out.freeData();
    out.allocinit(0);
    // Growing may move the buffer, so the pointer is fetched again on each call.
    const long error = readValues<unsigned char>(count, [&](int n) {
        out.increaseCapacity(n);
        return out.getPtr();
    });
    if (error != 0) {
        out.freeData();
        return error;
    }
    return 0;
}

long CAudioParamReader::readPiece(void* data, int count)
{
    if (long error = stream.read(data, count))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
