/*
 * Validates, loads and stores a brush whose stamps are either its own buffer or a pointer into the
 * stream's memory. Both readFromStream and setStamps go through checkNumbers, so stamps are
 * attached only after the numbers and the byte count agree. The public numbers must be set before
 * setStamps is called, because it judges the buffer by them.
 */
#include "CBrush.h"

#include "CInputStream.h"
#include "COutputStream.h"
#include "DataSetStreams.h"
#include "ErrorCodes.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/Other/CBrush")

namespace lumo {

void CBrush::reset()
{
    halfWidth = 0;
    width = 0;
    stampSize = 0;
    subPixelBits = 0;
    ownStamps.freeData();
    borrowedStamps = nullptr;
}

int CBrush::getStampBytes() const
{
    // The limits also keep the shift within an int: the largest brush, (64 x 64) << 16, takes 2^28
    // bytes. With N = 5 and B = 2 the result is 25 << 4 = 400.
    if (stampSize < 1 || stampSize > MaxStampSize || subPixelBits < 0 || subPixelBits > MaxSubPixelBits)
        return 0;
    return (stampSize * stampSize) << (2 * subPixelBits);
}

long CBrush::checkNumbers(long long byteCount) const
{
    // Infinity would pass the comparison with 0, hence isfinite.
    if (!(std::isfinite(halfWidth) && halfWidth > 0 && std::isfinite(width) && width > 0))
        return LUMO_ERROR(0, getFullName(), "@lumostr_CBrush_readFromStream_BadWidth Brush widths must be positive numbers.");
    if (getStampBytes() == 0)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CBrush_readFromStream_BadShape Brush stamp size %1 or sub-pixel bits %2 out of range (1 to %3, 0 to "
            "%4).",
            CString::itos(stampSize), CString::itos(subPixelBits), CString::itos(MaxStampSize),
            CString::itos(MaxSubPixelBits));
    if (byteCount != getStampBytes())
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CBrush_readFromStream_BadCount Brush stamps of %1 bytes where %2 are expected.",
            CString::itos(byteCount), CString::itos(getStampBytes()));
    return 0;
}

long CBrush::readFromStream(CInputStream* stream)
{
    reset();
    int count = 0;
    long error = stream->readDouble(halfWidth);
    if (error == 0)
        error = stream->readDouble(width);
    if (error == 0)
        error = stream->readInt32(stampSize);
    if (error == 0)
        error = stream->readInt32(subPixelBits);
    if (error == 0)
        error = stream->readInt32(count);
    if (error == 0)
        error = checkNumbers(count);
    // From here count equals getStampBytes(), so it is at least 1 and at most 2^28 before memory
    // is taken for it.
    if (error == 0) {
        // Stamps are borrowed only where the stream vouches for all of them.
        const unsigned char* inPlace =
            datasetstreams::remainingBytes(*stream) >= count ? stream->getDataPtr() : nullptr;
        if (inPlace != nullptr) {
            // The pointer was fetched before the skip, so it marks the first stamp byte; it is
            // kept only if the skip succeeds.
            if ((error = stream->skip(count)) == 0)
                borrowedStamps = inPlace;
        } else
            error = datasetstreams::readBytes(*stream, count, ownStamps);
    }
    if (error != 0) {
        reset();
        return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

long CBrush::writeToStream(COutputStream* stream) const
{
    // Borrowed stamps keep no count of their own: valid numbers give it.
    const int count = isBorrowed() ? getStampBytes() : ownStamps.getCapacity();
    long error = stream->writeDouble(halfWidth);
    if (error == 0)
        error = stream->writeDouble(width);
    if (error == 0)
        error = stream->writeInt32(stampSize);
    if (error == 0)
        error = stream->writeInt32(subPixelBits);
    if (error == 0)
        error = stream->writeInt32(count);
    if (error == 0)
        error = stream->write(getStamps(), count);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CBrush::setStamps(CBuffer<unsigned char, 48>& stamps)
{
    // A refusal leaves the caller's buffer and the brush's present stamps as they were.
    if (const long error = checkNumbers(stamps.getCapacity()))
        return LUMO_ERROR_PASS(error, getFullName());
    ownStamps.moveFrom(stamps);
    // getStamps prefers the borrowed pointer, which would otherwise hide the stamps just taken
    // over.
    borrowedStamps = nullptr;
    return 0;
}

} // namespace lumo
