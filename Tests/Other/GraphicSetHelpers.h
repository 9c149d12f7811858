#pragma once
// Helpers of the graphic data-set tests: stream forms written by hand (so that a test states
// the bytes it means), the sources a set is read from, a decoder of layer pixels written here
// from the format, and the pixels a source image should give.
#include "CConsole.h"
#include "CDataSet.h"
#include "CImageSet.h"
#include "CImageTexture.h"
#include "CMemoryReaderStatic.h"
#include "CWriteSeqBuffer.h"
#include "TestStreamHelpers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace lumo::gfxtest {

using lumo::streamtest::Bytes;
using lumo::streamtest::firstLine;
using lumo::streamtest::allLines;
using lumo::streamtest::operator+;
using lumo::testsupport::str;

// Keeps the log lines while it lives.
class LogCapture : public CConsole {
public:
    LogCapture() { CConsole::Console = this; }
    ~LogCapture() override { CConsole::Console = nullptr; }
    void echo(const char* line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// ---- Stream forms by hand ----

class Writer {
public:
    Writer& i16(int v)
    {
        put(static_cast<uint32_t>(v), 2);
        return *this;
    }
    Writer& i32(long long v)
    {
        put(static_cast<uint32_t>(v), 4);
        return *this;
    }
    Writer& f64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        put(static_cast<uint32_t>(bits), 4);
        put(static_cast<uint32_t>(bits >> 32), 4);
        return *this;
    }
    Writer& str(const std::string& s)
    {
        i32(static_cast<int>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    Writer& raw(const Bytes& b)
    {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    // One LZF block as the stream layer writes it.
    Writer& lzf(const Bytes& payload, int tag = 0)
    {
        CBuffer<unsigned char, 48> blob;
        lumo::streamtest::fillBuffer(blob, payload);
        lumo::streamtest::RecordingStream out;
        EXPECT_EQ(out.writeCompressedDataLZF(blob, tag), 0);
        return raw(out.bytes);
    }
    Bytes bytes;

private:
    void put(uint32_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
};

// A layer record as stored.
struct Record {
    double scale = 1.5;
    int width = 0;
    int height = 0;
    int offsetX = 0;
    int offsetY = 0;
    int extraWidth = 0;
    int extraHeight = 0;
    int meanShade = 128;
    double advance = 0;
    int bytesPerPixel = 1;
    int page = -1;
    int pageX = 2;
    int pageY = 2;
    Bytes pixels; // run-length data when page < 0
    static constexpr int CountOfPixels = INT32_MIN;
    int pixelCount = CountOfPixels; // the stored byte count, when not the size of pixels

    Bytes encode() const
    {
        Writer w;
        w.f64(scale).i16(width).i16(height).i16(offsetX).i16(offsetY).i16(extraWidth).i16(extraHeight);
        w.i16(meanShade).f64(advance).i16(bytesPerPixel).i16(page);
        if (page >= 0)
            w.i16(pageX).i16(pageY);
        else
            w.i32(pixelCount != CountOfPixels ? pixelCount : static_cast<int>(pixels.size())).raw(pixels);
        return w.bytes;
    }
};

// Layer: colour slot, the variant count, the scales, the records.
inline Bytes layerBytes(int colorSlot, const std::vector<Record>& variants)
{
    Writer w;
    w.i16(colorSlot).i16(static_cast<int>(variants.size()));
    for (const Record& r : variants)
        w.f64(r.scale);
    for (const Record& r : variants)
        w.raw(r.encode());
    return w.bytes;
}

inline Bytes imageBytes(const std::vector<Bytes>& layers)
{
    Writer w;
    w.i16(static_cast<int>(layers.size()));
    for (const Bytes& l : layers)
        w.raw(l);
    return w.bytes;
}

struct Page {
    double scale = 1.5;
    int width = 0;
    int height = 0;
    int channels = 1;
    Bytes pixels; // width x height x channels unless a test says otherwise

    Bytes encode() const { return Writer().f64(scale).i16(width).i16(height).i16(channels).lzf(pixels).bytes; }
};

inline Page blankPage(int width, int height, int channels)
{
    return Page{1.5, width, height, channels, Bytes(static_cast<size_t>(width * height * channels), 0)};
}

struct Range {
    std::string name;
    int first;
    int last;
};

// A set stream; pages are written (with "has pages" 1) when withPages is set.
inline Bytes setBytes(const std::vector<Range>& ranges, bool withPages, const std::vector<Page>& pages,
                      const std::vector<std::pair<int, Bytes>>& images, int version = 1)
{
    Writer w;
    w.i32(version).i32(static_cast<int>(ranges.size()));
    for (const Range& r : ranges)
        w.str(r.name).i32(r.first).i32(r.last);
    w.i16(withPages ? 1 : 0);
    if (withPages) {
        w.i16(static_cast<int>(pages.size()));
        for (const Page& p : pages)
            w.raw(p.encode());
    }
    w.i32(static_cast<int>(images.size()));
    for (const auto& [index, image] : images)
        w.i32(index).raw(image);
    return w.bytes;
}

// Run-length data from the rows' runs; an empty row is stored as clear (offset 0).
inline Bytes runLengthRows(const std::vector<Bytes>& rows)
{
    const int height = static_cast<int>(rows.size());
    Writer w;
    w.i16(height);
    int offset = 2 + 4 * height;
    for (const Bytes& row : rows) {
        w.i32(row.empty() ? 0 : offset);
        offset += static_cast<int>(row.size());
    }
    for (const Bytes& row : rows)
        w.raw(row);
    return w.bytes;
}

// ---- Sources ----

enum class Via { Borrowing, Copying, Streaming };
constexpr Via AllVias[] = {Via::Borrowing, Via::Copying, Via::Streaming};

inline const char* nameOf(Via via)
{
    return via == Via::Borrowing ? "borrowing" : via == Via::Copying ? "copying" : "streaming";
}

// Loads the set from the bytes: in place (like an embedded resource), through a memory reader
// that copies, or through a stream without positions. The bytes must outlive a set that
// borrows from them. Returns the first line of the error, "" for success.
inline std::string loadVia(CDataSet& set, const Bytes& bytes, Via via)
{
    const int size = static_cast<int>(bytes.size());
    if (via == Via::Borrowing) {
        CMemoryReaderStatic reader(bytes.data(), size);
        return firstLine(set.loadSetFromStream(&reader));
    }
    if (via == Via::Copying) {
        CMemoryReader reader(bytes.data(), size);
        return firstLine(set.loadSetFromStream(&reader));
    }
    lumo::streamtest::PlainStream stream(bytes);
    return firstLine(set.loadSetFromStream(&stream));
}

// The stored form, or nothing with the error's first line in error.
inline Bytes storeOf(CDataSet& set, std::string* error = nullptr)
{
    CWriteSeqBuffer out(32768);
    const std::string message = firstLine(set.storeSetToStream(&out));
    if (error != nullptr)
        *error = message;
    else
        EXPECT_EQ(message, "");
    CBuffer<unsigned char, 48> blob;
    out.moveToBuffer(blob);
    return message.empty() ? lumo::streamtest::bytesOf(blob) : Bytes();
}

// ---- Pixels ----

// Source pixels of four bytes (blue, green, red, coverage), random, with coverage drawn so that
// clear, partial and opaque stretches all occur.
inline Bytes randomSource(int width, int height, std::mt19937& random)
{
    Bytes pixels(static_cast<size_t>(width * height * 4));
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> stretch(1, 12);
    const int coverages[] = {0, 3, 5, 6, 128, 249, 250, 255};
    int left = 0;
    int coverage = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        if (left-- <= 0) {
            left = stretch(random);
            coverage = coverages[byte(random) % 8];
            if (coverage == 128)
                coverage = byte(random);
        }
        pixels[i] = static_cast<unsigned char>(byte(random));
        pixels[i + 1] = static_cast<unsigned char>(byte(random));
        pixels[i + 2] = static_cast<unsigned char>(byte(random));
        pixels[i + 3] = static_cast<unsigned char>(coverage);
    }
    return pixels;
}

// One pixel as a layer of bytesPerPixel keeps it: the first bytes of the source, coverage last.
inline void keepPixel(Bytes& out, const unsigned char* s, int bytesPerPixel, int coverage)
{
    if (bytesPerPixel == 2)
        out.push_back(s[0]);
    if (bytesPerPixel == 4)
        out.insert(out.end(), s, s + 3);
    out.push_back(static_cast<unsigned char>(coverage));
}

// What run-length pixels of a 4-byte source give: coverage up to 5 clear (all bytes 0), from 250
// opaque (coverage 255), partial as it is.
inline Bytes expectedRunLength(const Bytes& source, int bytesPerPixel)
{
    Bytes out;
    for (size_t i = 0; i < source.size(); i += 4) {
        const int coverage = source[i + 3];
        if (coverage <= 5)
            out.insert(out.end(), static_cast<size_t>(bytesPerPixel), 0);
        else
            keepPixel(out, &source[i], bytesPerPixel, coverage >= 250 ? 255 : coverage);
    }
    return out;
}

// What plain (packed) pixels of a 4-byte source give: the coverage as it is.
inline Bytes expectedPlain(const Bytes& source, int bytesPerPixel)
{
    Bytes out;
    for (size_t i = 0; i < source.size(); i += 4)
        keepPixel(out, &source[i], bytesPerPixel, source[i + 3]);
    return out;
}

// The pixels of a record as bytesPerPixel bytes each, coverage last; decoded from the format
// here, independently of the framework's code.
inline Bytes decodePixels(const CImageLayerData& record, const CImageTextureProvider* provider)
{
    const int w = record.width;
    const int h = record.height;
    const int bpp = record.bytesPerPixel;
    Bytes out;
    if (record.page >= 0) {
        const CImageTexture* page = provider->getTexture(record.page);
        if (page == nullptr)
            return out;
        for (int y = 0; y < h; ++y) {
            const unsigned char* row = page->pixels.getPtr() + ((record.pageY + y) * page->width + record.pageX) * bpp;
            out.insert(out.end(), row, row + w * bpp);
        }
        return out;
    }
    const unsigned char* data = record.getPixels();
    for (int y = 0; y < h; ++y) {
        const int offset = data[2 + 4 * y] | data[3 + 4 * y] << 8 | data[4 + 4 * y] << 16 | data[5 + 4 * y] << 24;
        if (offset == 0) {
            out.insert(out.end(), static_cast<size_t>(w * bpp), 0);
            continue;
        }
        const unsigned char* p = data + offset;
        for (int x = 0; x < w;) {
            const int head = *p++;
            int length = head >> 3;
            if (head & 4)
                length |= *p++ << 5;
            const int kind = head & 3;
            for (int i = 0; i < length; ++i) {
                if (kind == 0)
                    out.insert(out.end(), static_cast<size_t>(bpp), 0);
                else if (kind == 1) {
                    out.insert(out.end(), p, p + bpp);
                    p += bpp;
                } else {
                    out.insert(out.end(), p, p + bpp - 1);
                    p += bpp - 1;
                    out.push_back(255);
                }
            }
            x += length;
        }
    }
    return out;
}

// The pixels of a 4-byte source without `left`, `right`, `top` and `bottom` outer lines.
inline Bytes cropSource(const Bytes& source, int width, int height, int left, int right, int top, int bottom)
{
    Bytes out;
    for (int y = top; y < height - bottom; ++y)
        out.insert(out.end(), source.begin() + (y * width + left) * 4, source.begin() + (y * width + width - right) * 4);
    return out;
}

} // namespace lumo::gfxtest
