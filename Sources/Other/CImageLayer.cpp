/*
 * Turns raw pixels into stored layers and moves layers to and from streams. compile either passes
 * the pixels to the texture side or packs them into run-length data, with a table of row offsets
 * in front of the rows' runs. Results for scales above 0 collect in variants, which is what
 * writeToStream stores. Loading goes the other way: it keeps the first stored record as primary
 * and checks it against its texture page. The texture provider must be set before either step that
 * involves pages.
 */
#include "CImageLayer.h"

#include "CImageTexture.h"
#include "CImageTextureProvider.h"
#include "CInputStream.h"
#include "COutputStream.h"
#include "DataSetStreams.h"
#include "ErrorCodes.h"
#include "LittleEndian.h"

#include <climits>
#include <cmath>

LUMO_SOURCE_FILE("Sources/Other/CImageLayer")

namespace lumo {

namespace {

constexpr int MaxSide = 32767;        // sizes are stored in 16 bits
// Coverage 0 to 5 counts as clear, 6 to 249 as partial and 250 to 255 as opaque. Only partial
// pixels store their coverage, so the exact value is lost at both ends.
constexpr int ClearCoverage = 5;      // and below
constexpr int OpaqueCoverage = 250;   // and above
constexpr int ShadeWindowEnd = 6;     // last row and column of the mean-shade window

// Run-length data being written; grows as it is appended to.
class RunWriter {
public:
    explicit RunWriter(int firstCapacity) { bytes.allocinit(firstCapacity); }

    void put(unsigned char byte)
    {
        if (length == bytes.getCapacity())
            bytes.updateCapacity(length + 1);
        bytes[length++] = byte;
    }
    void putRunHeader(int kind, int count)
    {
        // The count sits above the three low bits. A run of 5 gives the single byte kind | 40. A
        // run of 100 sets bit 2 and splits: 100 & 31 = 4 gives kind | 4 | 32, and 100 >> 5 = 3
        // follows, to be read back as 3 * 32 + 4.
        if (count < 32)
            put(static_cast<unsigned char>(kind | count << 3));
        else {
            put(static_cast<unsigned char>(kind | 4 | (count & 31) << 3));
            put(static_cast<unsigned char>(count >> 5));
        }
    }
    // The table starts after the two height bytes, so the entry of row 3 lies at byte 14. Offsets
    // count from the start of the data. The table must already have been written, as compile does
    // with zeros.
    void setRowOffset(int row, int offset) { storeLE32(bytes.getPtr() + 2 + 4 * row, static_cast<uint32_t>(offset)); }
    int getLength() const { return length; }
    // The data, cut to its length, into out.
    void moveTo(CBuffer<unsigned char, 48>& out)
    {
        bytes.increaseCapacity(length);
        out.moveFrom(bytes);
    }

private:
    CBuffer<unsigned char, 48> bytes;
    int length = 0;
};

int kindOf(const unsigned char* pixel, bool withCoverage)
{
    if (!withCoverage)
        return CImageLayerData::RunOpaque;
    const int coverage = pixel[3];
    return coverage <= ClearCoverage    ? CImageLayerData::RunClear
           : coverage >= OpaqueCoverage ? CImageLayerData::RunOpaque
                                        : CImageLayerData::RunPartial;
}

int meanShadeOf(const unsigned char* pixels, int width, int height, int source, bool withCoverage)
{
    // Without coverage the first byte of the first pixel stands for the whole image. The test for
    // an empty image also keeps a null pixel pointer from being read.
    if (!withCoverage)
        return width * height == 0 ? 255 : pixels[0];
    if (width < 2 || height < 2)
        return 255;
    // The window leaves out row 0 and column 0 and covers at most 6 x 6 pixels, fewer in a small
    // image. Both sides are at least 2 here, so count cannot be 0.
    const int lastRow = std::min(height - 1, ShadeWindowEnd);
    const int lastColumn = std::min(width - 1, ShadeWindowEnd);
    long long sum = 0;
    long long count = 0;
    // Only byte 0 of each pixel is summed, whatever its coverage. A sum of 10 over 4 pixels, 2.5,
    // becomes (20 + 4) / 8 = 3.
    for (int y = 1; y <= lastRow; ++y)
        for (int x = 1; x <= lastColumn; ++x, ++count)
            sum += pixels[(1LL * y * width + x) * source];
    // Half away from zero; every term is positive.
    return static_cast<int>((2 * sum + count) / (2 * count));
}

void encodeRow(RunWriter& out, const unsigned char* row, int width, int source, bool withCoverage, int bytesPerPixel)
{
    for (int start = 0; start < width;) {
        const int kind = kindOf(row + 1LL * start * source, withCoverage);
        // A run ends at a change of kind or at MaxRunLength, so a longer stretch becomes several
        // runs of one kind. With 2 bytes per pixel, coverages 0, 0, 128, 255, 255 give a clear, a
        // partial and an opaque run: three headers, 2 bytes for the partial pixel and 1 for each
        // opaque one, 7 bytes in all.
        int end = start + 1;
        while (end < width && end - start < CImageLayerData::MaxRunLength &&
               kindOf(row + 1LL * end * source, withCoverage) == kind)
            ++end;
        out.putRunHeader(kind, end - start);
        if (kind != CImageLayerData::RunClear) {
            // Partial pixels end with their coverage; opaque ones leave it out.
            for (int x = start; x < end; ++x) {
                const unsigned char* pixel = row + 1LL * x * source;
                // With 1 byte per pixel no colour is stored: an opaque run is just its header, and
                // a partial pixel just its coverage.
                if (bytesPerPixel == 2)
                    out.put(pixel[0]);
                else if (bytesPerPixel == 4) {
                    out.put(pixel[0]);
                    out.put(pixel[1]);
                    out.put(pixel[2]);
                }
                if (kind == CImageLayerData::RunPartial)
                    out.put(pixel[3]);
            }
        }
        start = end;
    }
}

bool isClearRow(const unsigned char* row, int width, int source, bool withCoverage)
{
    // A row of width 0 counts as clear.
    for (int x = 0; x < width; ++x)
        if (kindOf(row + 1LL * x * source, withCoverage) != CImageLayerData::RunClear)
            return false;
    return true;
}

} // namespace

long CImageLayer::readFromStream(CInputStream* stream)
{
    variants.clear();
    primary.reset();
    int count = 0;
    long error = stream->readInt16(colorSlot);
    if (error == 0)
        error = datasetstreams::readCount16(*stream, "Variant", 8 + CImageLayerData::MinStreamBytes, count);
    // All scales come first, 8 bytes each, and then the records in the same order. The first
    // record becomes primary.
    if (error == 0 && count > 0) {
        // The scales are not kept: a loaded layer holds no variants.
        error = stream->skip(8 * count);
        if (error == 0)
            error = primary.readFromStream(stream);
        // A record that does not fit its page is dropped, so no later drawing can sample outside
        // the texture through it.
        if (error == 0 && (error = checkPlacement()) != 0)
            primary.reset();
        // The other records are passed over one by one, so that the stream stands at the next
        // layer.
        for (int i = 1; i < count && error == 0; ++i)
            error = CImageLayerData::skipStreamData(stream);
    }
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CImageLayer::checkPlacement() const
{
    // A negative page means the layer lies on no texture; compile sets -1 for each record it
    // makes.
    if (primary.page < 0)
        return 0;
    const CImageTexture* texture = textureProvider != nullptr ? textureProvider->getTexture(primary.page) : nullptr;
    if (texture == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CImageLayer_readFromStream_NoPage Layer names page %1, which the set does not have.",
            CString::itos(primary.page));
    if (texture->channels != primary.bytesPerPixel)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CImageLayer_readFromStream_PageChannels Layer of %1 bytes per pixel lies on page %2 of %3 channels.",
            CString::itos(primary.bytesPerPixel), CString::itos(primary.page), CString::itos(texture->channels));
    // Drawing samples the margins around the visible pixels.
    if (primary.pageX < CImageTexture::MarginBefore || primary.pageY < CImageTexture::MarginBefore ||
        1LL * primary.pageX + primary.width + CImageTexture::MarginAfter > texture->width ||
        1LL * primary.pageY + primary.height + CImageTexture::MarginAfter > texture->height)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CImageLayer_readFromStream_OutsidePage Layer of %1 x %2 at (%3, %4) does not fit page %5 with its "
            "margins.",
            CString::itos(primary.width), CString::itos(primary.height), CString::itos(primary.pageX),
            CString::itos(primary.pageY), CString::itos(primary.page));
    return 0;
}

long CImageLayer::writeToStream(COutputStream* stream) const
{
    // Only variants are written, not primary, so a layer that has just been loaded stores a
    // variant count of 0.
    long error = datasetstreams::writeInt16(*stream, colorSlot, "Layer colour slot");
    if (error == 0)
        error = datasetstreams::writeInt16(*stream, variants.getCount(), "Layer variant count");
    // Two passes over the map, scales and then records, because the reader skips all scales in one
    // step.
    for (auto it = variants.begin(); error == 0 && it != variants.end(); ++it)
        error = stream->writeDouble(it.key());
    for (auto it = variants.begin(); error == 0 && it != variants.end(); ++it)
        error = it.value().writeToStream(stream);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CImageLayer::compile(int slot, const unsigned char* pixels, int width, int height, int bitsPerPixel, int offsetX,
                          int offsetY, int extraWidth, int extraHeight, double advance, int bytesPerPixel, double scale,
                          bool toTexture, int flags)
{
    const int source = bitsPerPixel / 8;
    // Each pad flag claims one column or row of the given size, so the size must be at least the
    // number of pads on that axis.
    const int padX = ((flags & CImageLayerData::PadLeft) != 0 ? 1 : 0) + ((flags & CImageLayerData::PadRight) != 0 ? 1 : 0);
    const int padY = ((flags & CImageLayerData::PadTop) != 0 ? 1 : 0) + ((flags & CImageLayerData::PadBottom) != 0 ? 1 : 0);
    // Each pixel costs at most a one-byte run header and its bytes.
    const long long largest = 2 + 4LL * height + 1LL * width * height * (1 + bytesPerPixel);
    // Checked before the layer is touched, so a refusal leaves it unchanged. For 100 x 50 pixels
    // at 4 bytes, largest is 2 + 200 + 5000 * 5 = 25202. Keeping it within INT_MAX lets the int
    // arithmetic and offsets below stay in range. Storing 4 bytes per pixel takes three colour
    // bytes, so the source needs at least 3.
    if (source < 1 || (bytesPerPixel != 1 && bytesPerPixel != 2 && bytesPerPixel != 4) ||
        (bytesPerPixel == 4 && source < 3) || width < 0 || height < 0 || width > MaxSide || height > MaxSide || width < padX || height < padY ||
        (pixels == nullptr && width > 0 && height > 0) || !std::isfinite(scale) || largest > INT_MAX)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CImageLayer_compile_BadArguments Pixels of %1 bits cannot make a layer of %2 x %3 with %4 bytes "
            "per pixel.",
            CString::itos(bitsPerPixel), CString::itos(width), CString::itos(height), CString::itos(bytesPerPixel));

    colorSlot = slot;
    // Compiling the same positive scale again overwrites its variant. A scale of 0 or less goes to
    // primary, and its size is kept without the sign.
    CImageLayerData& target = scale > 0 ? variants[scale] : primary;
    const bool withCoverage = source >= 4;
    target.scale = std::fabs(scale);
    target.flags = flags;
    target.width = width;
    target.height = height;
    target.offsetX = offsetX;
    target.offsetY = offsetY;
    target.extraWidth = extraWidth;
    target.extraHeight = extraHeight;
    target.advance = advance;
    target.meanShade = meanShadeOf(pixels, width, height, source, withCoverage);
    target.bytesPerPixel = bytesPerPixel;
    target.page = -1;

    // Without a provider, or for an empty image, the request for a texture falls through to
    // run-length data.
    if (toTexture && textureProvider != nullptr && width > 0 && height > 0) {
        if (const long error = target.setTextureData(pixels, bitsPerPixel))
            return LUMO_ERROR_PASS(error, getFullName());
        // The provider gets the address of the record, so it is registered only after it has been
        // filled and must stay in place afterwards.
        textureProvider->registerLayerData(&target);
        return 0;
    }

    // The capacity is a first estimate of a quarter byte per pixel; put enlarges the buffer when
    // that is too little.
    RunWriter out(2 + 4 * height + width * height / 4);
    // Height goes low byte first: 300 is stored as 44 and 1.
    out.put(static_cast<unsigned char>(height));
    out.put(static_cast<unsigned char>(height >> 8));
    // An entry left at 0 marks a row without runs. No real offset can be 0, since the runs begin
    // after 2 + 4 * height bytes.
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < 4; ++i)
            out.put(0);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = pixels + 1LL * y * width * source;
        // A row without a visible pixel has no runs at all.
        if (isClearRow(row, width, source, withCoverage))
            continue;
        out.setRowOffset(y, out.getLength());
        encodeRow(out, row, width, source, withCoverage, bytesPerPixel);
    }
    CBuffer<unsigned char, 48> data;
    out.moveTo(data);
    target.setRunLengthData(data);
    return 0;
}

CString CImageLayer::getColor() const
{
    // Slot 0 means no colour and gives an empty string; slot 3 gives "[3]".
    if (colorSlot == 0)
        return CString();
    return "[" + CString::itos(colorSlot) + "]";
}

} // namespace lumo
