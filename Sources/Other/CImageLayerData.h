#pragma once
// One layer's pixels at one scale, with the geometry that places them in the image box.
//
// The pixels lie either on an atlas page of the owning set (page >= 0, first visible pixel at
// pageX, pageY) or in run-length form of the record's own (page < 0), owned or borrowed from
// the memory of the stream the record was read from. A record compiled for packing holds plain
// pixels (width x height x bytesPerPixel) until its set is stored.
//
// Run-length form: int16 row count (= height), one int32 per row with the offset of its first
// run from the start of the data (0: the row is clear and has no runs), then the runs, which
// cover each row exactly, left to right. A run header is one byte kind | length << 3 for
// lengths 1 to 31, or two bytes kind | 4 | (length & 31) << 3 and length >> 5 for lengths up to
// 8191. Kinds: 0 clear (no bytes), 1 partial (bytesPerPixel bytes per pixel, coverage last),
// 2 opaque (bytesPerPixel - 1 bytes per pixel: nothing, shade, or blue green red).
//
// Everything read from a stream is checked before it is kept (sizes, bytes per pixel, every
// run), so a drawer may walk the pixels without checks of its own. A record that fails to read
// is left in its default state.
#include "CBuffer.h"
#include "CString.h"

namespace lumo {

class CInputStream;
class COutputStream;

class CImageLayerData {
public:
    // Packing padding lines present in the pixels (flags).
    static constexpr int PadLeft = 1;
    static constexpr int PadRight = 2;
    static constexpr int PadTop = 4;
    static constexpr int PadBottom = 8;

    static constexpr int RunClear = 0;
    static constexpr int RunPartial = 1;
    static constexpr int RunOpaque = 2;
    static constexpr int MaxRunLength = 8191;

    // Bytes of a stored record before its page: scale, seven int16, advance, bytes per pixel.
    static constexpr int FixedStreamBytes = 32;
    // The smallest stored record: the fixed part, the page and a byte count or position.
    static constexpr int MinStreamBytes = FixedStreamBytes + 2 + 4;

    CImageLayerData() = default;
    CImageLayerData(const CImageLayerData&) = delete;
    CImageLayerData& operator=(const CImageLayerData&) = delete;

    double scale = 1.0;  // layer pixels per view unit at UI scale 1
    int flags = 0;       // padding lines (Pad...); never stored
    int width = 0;
    int height = 0;
    int offsetX = 0;     // of the first pixel inside the image box; may be negative
    int offsetY = 0;
    int extraWidth = 0;  // image box size minus layer size; may be negative
    int extraHeight = 0;
    int meanShade = 128; // 0 to 255
    double advance = 0;  // pen advance of a glyph, in layer pixels
    int bytesPerPixel = 1; // 1 coverage; 2 shade, coverage; 4 blue, green, red, coverage
    int page = -1;
    int pageX = 0;
    int pageY = 0;

    long readFromStream(CInputStream* stream);
    // Padding lines of a record on a page are left out: the stored record is the visible part.
    // Values that do not fit their stored 16 bits, and plain pixels still awaiting packing, are
    // refused.
    long writeToStream(COutputStream* stream) const;
    static long skipStreamData(CInputStream* stream);
    void reset();

    // The image box in view pixels at that UI scale (rounded down, saturated).
    int getDrawWidth(double uiScale) const;
    int getDrawHeight(double uiScale) const;

    // Replaces the pixels by plain pixels made from a source of bitsPerPixel / 8 bytes per
    // pixel (rows top-down, packed): a source of 4 or more bytes carries its coverage in the
    // fourth byte, a smaller one is opaque. The source must hold width x height pixels and, for
    // 4 bytes per pixel, at least 3 bytes per pixel; otherwise nothing changes and an error is
    // returned.
    long setTextureData(const unsigned char* pixels, int bitsPerPixel);
    // Takes over run-length pixels (the buffer is left empty); the borrowed pointer is cleared.
    void setRunLengthData(CBuffer<unsigned char, 48>& data);

    // The run-length or plain pixels: borrowed, else own.
    const unsigned char* getPixels() const { return borrowedPixels != nullptr ? borrowedPixels : ownPixels.getPtr(); }
    int getPixelBytes() const { return borrowedPixels != nullptr ? borrowedBytes : ownPixels.getCapacity(); }
    bool isBorrowed() const { return borrowedPixels != nullptr; }
    // Whether the own pixels are plain pixels for packing rather than run-length data.
    bool holdsPlainPixels() const { return plainPixels; }

    // Whether data is a complete run-length form of a layer of that size; problem names the
    // first fault. A layer of height 0 may have no data at all.
    static bool checkRunLength(const unsigned char* data, int size, int width, int height, int bytesPerPixel,
                               CString& problem);

private:
    long readFields(CInputStream* stream);

    CBuffer<unsigned char, 48> ownPixels;
    const unsigned char* borrowedPixels = nullptr; // valid as long as the stream's memory
    int borrowedBytes = 0;
    bool plainPixels = false;
};

} // namespace lumo
