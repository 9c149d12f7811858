#pragma once
// An anti-aliasing brush: precomputed coverage stamps of a disc, one per sub-pixel position of
// its centre. With N = stampSize and B = subPixelBits there are 2^B x 2^B stamps of N x N bytes
// (0 to 255), stamp after stamp, rows first; stamp fy * 2^B + fx is the disc whose centre lies
// at (halfWidth + fx / 2^B, halfWidth + fy / 2^B) from the stamp's top-left corner.
//
// Stream form: double halfWidth; double width; int32 N; int32 B; int32 byte count
// (N x N x 4^B); the stamp bytes. Reading refuses a brush unless N is 1 to MaxStampSize, B is
// 0 to MaxSubPixelBits, the byte count is exactly N x N x 4^B and both widths are positive
// numbers, so every stamp a drawer addresses is there.
#include "CBuffer.h"

namespace lumo {

class CInputStream;
class COutputStream;

class CBrush : public CCheckedObject {
public:
    static constexpr int MaxStampSize = 64;
    static constexpr int MaxSubPixelBits = 8;
    // The smallest stored brush: two doubles and three int32.
    static constexpr int MinStreamBytes = 28;

    CBrush() = default;
    CBrush(const CBrush&) = delete;
    CBrush& operator=(const CBrush&) = delete;

    long readFromStream(CInputStream* stream);
    long writeToStream(COutputStream* stream) const;
    void reset();

    // Takes over stamps built in memory (the buffer is left empty); refused unless the brush's
    // numbers are valid and the buffer holds exactly getStampBytes() bytes.
    long setStamps(CBuffer<unsigned char, 48>& stamps);

    // N x N x 4^B for valid numbers, else 0.
    int getStampBytes() const;
    // Borrowed, else own; null when the brush has none.
    const unsigned char* getStamps() const { return borrowedStamps != nullptr ? borrowedStamps : ownStamps.getPtr(); }
    // The stamp of that sub-pixel position (0 to 2^B - 1 each).
    const unsigned char* getStamp(int fx, int fy) const
    {
        return getStamps() + ((static_cast<long long>(fy) << subPixelBits) + fx) * stampSize * stampSize;
    }
    bool isBorrowed() const { return borrowedStamps != nullptr; }

    double halfWidth = 0; // radius of the disc in pixels
    double width = 0;     // the line width drawn (2 x halfWidth)
    int stampSize = 0;    // N
    int subPixelBits = 0; // B

private:
    long checkNumbers(long long byteCount) const;

    CBuffer<unsigned char, 48> ownStamps;
    const unsigned char* borrowedStamps = nullptr; // valid as long as the stream's memory
};

} // namespace lumo
