/*
 * Loads, checks, stores and fills the pixel record of one layer. Loading runs through readFields,
 * which takes the fixed fields in stream order, then either a page position or run-length bytes,
 * and hands the latter to checkRunLength before the record counts as read. Pixels live in borrowed
 * memory or in the own buffer; getPixels prefers the borrowed pointer, so it is cleared whenever
 * own pixels are set. setTextureData and setRunLengthData replace the pixels and mark them as
 * plain or run-length, and writeToStream refuses plain ones while the record has no page.
 */
#include "CImageLayerData.h"

#include "CInputStream.h"
#include "COutputStream.h"
#include "DataSetStreams.h"
#include "ErrorCodes.h"
#include "LittleEndian.h"

#include <climits>
#include <cmath>
#include <string>

LUMO_SOURCE_FILE("Sources/Other/CImageLayerData")

namespace lumo {

namespace {

// Rounded down and saturated; NaN gives 0.
int floorToInt(double value)
{
    // NaN is the one value that differs from itself. It has to leave here, since both range tests
    // below are false for it and the cast would then be undefined.
    if (!(value == value))
        return 0;
    // Floor goes towards minus infinity, so -0.5 gives -1 where a bare cast gives 0. The range
    // tests precede the cast because converting a double outside the range of int is undefined.
    value = std::floor(value);
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(value);
}

bool isPixelSize(int bytesPerPixel)
{
    return bytesPerPixel == 1 || bytesPerPixel == 2 || bytesPerPixel == 4;
}

std::string rowProblem(int row, const char* what)
{
    return "row " + std::to_string(row) + " " + what;
}

} // namespace

void CImageLayerData::reset()
{
    scale = 1.0;
    flags = 0;
    width = 0;
    height = 0;
    offsetX = 0;
    offsetY = 0;
    extraWidth = 0;
    extraHeight = 0;
    meanShade = 128;
    advance = 0;
    bytesPerPixel = 1;
    page = -1;
    pageX = 0;
    pageY = 0;
    ownPixels.freeData();
    borrowedPixels = nullptr;
    borrowedBytes = 0;
    plainPixels = false;
}

long CImageLayerData::readFromStream(CInputStream* stream)
{
    if (const long error = readFields(stream)) {
        // Nothing of a damaged record is kept, so no drawer can meet it.
        reset();
        return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

// Returns at the first failure and may leave fields half set by then; readFromStream is the caller
// that clears them.
long CImageLayerData::readFields(CInputStream* stream)
{
    reset();
    // Listed in stream order, which writeToStream must match. The fixed part adds up to 8 + 7 * 2
    // + 8 + 2 = 32 bytes, the FixedStreamBytes that skipStreamData relies on, so a new field has
    // to change all three.
    int* const shorts[] = {&width, &height, &offsetX, &offsetY, &extraWidth, &extraHeight, &meanShade};
    long error = stream->readDouble(scale);
    for (int* field : shorts)
        if (error == 0)
            error = stream->readInt16(*field);
    if (error == 0)
        error = stream->readDouble(advance);
    if (error == 0)
        error = stream->readInt16(bytesPerPixel);
    if (error == 0)
        error = stream->readInt16(page);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());

    // The draw sizes divide by scale, so zero, negative values, infinity and NaN must not get
    // through.
    if (!(std::isfinite(scale) && scale > 0))
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CImageLayerData_readFromStream_BadScale Layer scale is not a positive number.");
    if (width < 0 || height < 0)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CImageLayerData_readFromStream_BadSize Layer size %1 x %2 is negative.",
            CString::itos(width), CString::itos(height));
    if (!isPixelSize(bytesPerPixel))
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CImageLayerData_readFromStream_BadBytesPerPixel Layer has %1 bytes per pixel (1, 2 or 4 expected).",
            CString::itos(bytesPerPixel));
    if (meanShade < 0 || meanShade > 255)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CImageLayerData_readFromStream_BadShade Layer mean shade %1 lies outside 0 to 255.",
            CString::itos(meanShade));

    // A record on a page ends with its position: no pixel bytes follow, and the run check further
    // down is not reached.
    if (page >= 0) {
        error = stream->readInt16(pageX);
        if (error == 0)
            error = stream->readInt16(pageY);
        if (error != 0)
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }

    int count = 0;
    if ((error = stream->readInt32(count)) != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    // Bytes are borrowed only where the stream vouches for all of them.
    const unsigned char* inPlace =
        count >= 0 && datasetstreams::remainingBytes(*stream) >= count ? stream->getDataPtr() : nullptr;
    // The pointer was taken before the skip, so it marks the first pixel byte, and the skip moves
    // the stream on to whatever follows the record. A negative count, too few remaining bytes or a
    // null pointer lead to readBytes and ownPixels instead.
    if (inPlace != nullptr) {
        if ((error = stream->skip(count)) != 0)
            return LUMO_ERROR_PASS(error, getFullName());
        borrowedPixels = inPlace;
        borrowedBytes = count;
    } else if ((error = datasetstreams::readBytes(*stream, count, ownPixels)) != 0)
        return LUMO_ERROR_PASS(error, getFullName());

    CString problem;
    if (!checkRunLength(getPixels(), getPixelBytes(), width, height, bytesPerPixel, problem))
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CImageLayerData_readFromStream_BadPixels Damaged run-length pixels: %1.", problem);
    return 0;
}

// Checks the row count, the offset table and then the runs of each row that has any, stopping at
// the first fault; an empty fault string means success. Offsets need not ascend, and bytes behind
// a row's last run are not looked at.
bool CImageLayerData::checkRunLength(const unsigned char* data, int size, int width, int height, int bytesPerPixel,
                                     CString& problem)
{
    std::string fault;
    if (size == 0 && height == 0)
        return true;
    // Two bytes of row count and four per row, which is also the lowest offset a run may have: 14
    // for a height of 3. Comparing it with size before the loop keeps every offset load inside the
    // data.
    const long long header = 2 + 4LL * height;
    int rows = 0;
    if (size < 2)
        fault = "no row count";
    else if ((rows = static_cast<int16_t>(loadLE16(data))) != height)
        fault = "row count " + std::to_string(rows) + " for a height of " + std::to_string(height);
    else if (header > size)
        fault = "row offsets run past the data";
    for (int row = 0; fault.empty() && row < height; ++row) {
        const long long offset = static_cast<int32_t>(loadLE32(data + 2 + 4 * row));
        if (offset == 0)
            continue;
        if (offset < header || offset >= size) {
            fault = rowProblem(row, "starts outside the runs");
            break;
        }
        // Example with width 5, height 1 and 2 bytes per pixel: runs start at 6, byte 16 is 2
        // clear pixels, byte 26 is 3 opaque ones followed by 3 shade bytes. The position goes 6,
        // 7, 8, 11 while covered goes 0, 2, 5.
        long long at = offset;
        for (int covered = 0; covered < width;) {
            if (at >= size) {
                fault = rowProblem(row, "runs past the data");
                break;
            }
            const int head = data[at++];
            int length = head >> 3;
            // Bit 2 announces a second byte with the upper length bits. Bytes 38 and 3 give kind 2
            // and length 4 | 3 << 5 = 100.
            if ((head & 4) != 0) {
                if (at >= size) {
                    fault = rowProblem(row, "runs past the data");
                    break;
                }
                length |= data[at++] << 5;
            }
            const int kind = head & 3;
            if (kind == 3) {
                fault = rowProblem(row, "has a run of kind 3");
                break;
            }
            // Tested only after the second byte is merged, because the low five bits alone may be
            // zero: a length of 32 is stored as 0 and 1.
            if (length == 0) {
                fault = rowProblem(row, "has an empty run");
                break;
            }
            // No run may cross the row's end, so a sound row finishes with covered exactly equal
            // to width.
            if (length > width - covered) {
                fault = rowProblem(row, ("covers more than " + std::to_string(width) + " pixels").c_str());
                break;
            }
            // Opaque runs leave the coverage byte out: 3 pixels take 9 bytes at 4 bytes per pixel,
            // and none at 1 byte per pixel.
            const long long bytes = kind == RunPartial ? 1LL * length * bytesPerPixel
                                    : kind == RunOpaque ? 1LL * length * (bytesPerPixel - 1)
                                                        : 0;
            if (bytes > size - at) {
                fault = rowProblem(row, "runs past the data");
                break;
            }
            at += bytes;
            covered += length;
        }
    }
    if (fault.empty())
        return true;
    problem = fault.c_str();
    return false;
}

long CImageLayerData::writeToStream(COutputStream* stream) const
{
    int w = width;
    int h = height;
    int x = offsetX;
    int y = offsetY;
    int ew = extraWidth;
    int eh = extraHeight;
    if (page >= 0) {
        // The padding lines belong to the margin on the page: the stored record is the visible
        // part, in the same image box.
        const int left = (flags & PadLeft) != 0 ? 1 : 0;
        const int right = (flags & PadRight) != 0 ? 1 : 0;
        const int top = (flags & PadTop) != 0 ? 1 : 0;
        const int bottom = (flags & PadBottom) != 0 ? 1 : 0;
        // With padding left and right, width 22, offset 3 and extra width 0 are stored as 20, 4
        // and 2. Width plus extra width is unchanged, and so is the draw size. pageX and pageY
        // need no shift, as they already name the first visible pixel.
        w -= left + right;
        h -= top + bottom;
        x += left;
        y += top;
        ew += left + right;
        eh += top + bottom;
    } else if (plainPixels)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CImageLayerData_writeToStream_Unpacked The plain pixels of a layer of %1 x %2 await packing and "
            "cannot be stored.",
            CString::itos(width), CString::itos(height));

    using datasetstreams::writeInt16;
    // From here on the first error suppresses all later writes, but bytes written before it stay
    // in the stream.
    long error = stream->writeDouble(scale);
    const struct {
        int value;
        const char* what;
    } shorts[] = {{w, "Layer width"}, {h, "Layer height"}, {x, "Layer offset x"}, {y, "Layer offset y"},
                  {ew, "Layer extra width"}, {eh, "Layer extra height"}, {meanShade, "Layer mean shade"}};
    for (const auto& field : shorts)
        if (error == 0)
            error = writeInt16(*stream, field.value, field.what);
    if (error == 0)
        error = stream->writeDouble(advance);
    if (error == 0)
        error = writeInt16(*stream, bytesPerPixel, "Layer bytes per pixel");
    if (error == 0)
        error = writeInt16(*stream, page, "Layer page");
    if (error == 0 && page >= 0) {
        error = writeInt16(*stream, pageX, "Layer page x");
        if (error == 0)
            error = writeInt16(*stream, pageY, "Layer page y");
    } else if (error == 0) {
        error = stream->writeInt32(getPixelBytes());
        if (error == 0)
            error = stream->write(getPixels(), getPixelBytes());
    }
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Steps over a record without building one. Only the page is read, because its sign tells what
// follows: counted pixel bytes, or 4 bytes of position. No value is checked.
long CImageLayerData::skipStreamData(CInputStream* stream)
{
    int page = 0;
    long error = stream->skip(FixedStreamBytes);
    if (error == 0)
        error = stream->readInt16(page);
    if (error == 0)
        error = page < 0 ? stream->skipData() : stream->skip(4);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

int CImageLayerData::getDrawWidth(double uiScale) const
{
    // Width 31, extra width 2, scale 2 and a UI scale of 1.5 give 33 * 1.5 / 2 = 24.75, hence 24.
    return floorToInt((width + extraWidth) * uiScale / scale);
}

int CImageLayerData::getDrawHeight(double uiScale) const
{
    return floorToInt((height + extraHeight) * uiScale / scale);
}

long CImageLayerData::setTextureData(const unsigned char* pixels, int bitsPerPixel)
{
    // Whole bytes only: 24 bits give 3, and fewer than 8 bits give 0, which is refused below.
    const int source = bitsPerPixel / 8;
    const long long count = 1LL * (width < 0 ? 0 : width) * (height < 0 ? 0 : height);
    if (source < 1 || !isPixelSize(bytesPerPixel) || (bytesPerPixel == 4 && source < 3) || width < 0 || height < 0 ||
        count * bytesPerPixel > INT_MAX || (pixels == nullptr && count > 0))
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CImageLayerData_setTextureData_BadSource Pixels of %1 bits cannot fill a layer of %2 x %3 with %4 "
            "bytes per pixel.",
            CString::itos(bitsPerPixel), CString::itos(width), CString::itos(height), CString::itos(bytesPerPixel));
    const bool withCoverage = source >= 4;
    // Filled apart from the record, so the old pixels stay intact until the new ones are complete.
    CBuffer<unsigned char, 48> plain;
    plain.allocinit(static_cast<int>(count * bytesPerPixel));
    unsigned char* out = plain.getPtr();
    for (long long i = 0; i < count; ++i, out += bytesPerPixel) {
        const unsigned char* in = pixels + i * source;
        const unsigned char coverage = withCoverage ? in[3] : 255;
        // A source pixel 10, 20, 30, 40 becomes 40, or 10, 40, or all four bytes, for targets of
        // 1, 2 and 4 bytes. From 10, 20, 30 the results are 10, or 10, 255, or 10, 20, 30, 255: a
        // 1-byte target takes the first byte itself as coverage.
        switch (bytesPerPixel) {
        case 1:
            out[0] = withCoverage ? in[3] : in[0];
            break;
        case 2:
            out[0] = in[0];
            out[1] = coverage;
            break;
        default:
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = coverage;
            break;
        }
    }
    ownPixels.moveFrom(plain);
    borrowedPixels = nullptr;
    borrowedBytes = 0;
    plainPixels = true;
    return 0;
}

// The caller must have set width, height and bytesPerPixel to match the data, since the runs are
// not checked here.
void CImageLayerData::setRunLengthData(CBuffer<unsigned char, 48>& data)
{
    ownPixels.moveFrom(data);
    borrowedPixels = nullptr;
    borrowedBytes = 0;
    plainPixels = false;
}

} // namespace lumo
