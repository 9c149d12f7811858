/*
 * Writes a wave file in three stages. saveFile checks the format, writes the headers with empty
 * sizes and reserves room for 64-bit sizes; writeData converts channels of doubles into
 * frameBuffer and flushes it when full; finalize flushes the rest, appends cue points, texts and
 * sampler data, and patches the sizes. The flag isSaving ties them together: a successful saveFile
 * sets it, and without it writeData takes no frames and finalize returns an error. The broadcast
 * extension must be in place before saveFile, the other metadata before finalize.
 */
#include "CWaveFile.h"
#include "CWaveFileChunks.h"

#include "CErrorCodeInfo.h"
#include "ClockSeed.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"
#include "LittleEndian.h"
#include "StaticInitOrder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

LUMO_SOURCE_FILE("Sources/Other/CWaveFileWriter")

namespace lumo {

using namespace wavefile;

namespace {

// The first three fields are stored little-endian and the last eight bytes as they stand, which is
// the GUID layout of wave files.
void storeGUID(unsigned char* p, const CWaveFile::CGUID& g)
{
    storeLE32(p, g.data1);
    storeLE16(p + 4, g.data2);
    storeLE16(p + 6, g.data3);
    std::memcpy(p + 8, g.data4, 8);
}

void storeTag(unsigned char* p, uint32_t tag)
{
    storeLE32(p, tag);
}

// The character as the byte a file stores; texts with codes above 255 have no 8-bit form,
// and a visible '?' tells the reader of the file that something was lost.
unsigned char byteOfChar(int code)
{
    return code >= 0 && code <= 255 ? static_cast<unsigned char>(code) : static_cast<unsigned char>('?');
}

// Converts the text in pieces through a fixed buffer: 600 characters go out as 256, 256 and 88
// bytes. The caller must not ask for more characters than the text has.
long writeTextBytes(COutputStream& stream, const CString& text, int count)
{
    unsigned char chunk[256];
    for (int done = 0; done < count;) {
        const int n = std::min(count - done, static_cast<int>(sizeof chunk));
        for (int i = 0; i < n; ++i)
            chunk[i] = byteOfChar(text[done + i]);
        if (const long error = stream.write(chunk, n))
            return LUMO_ERROR_PASS(error, getFullName());
        done += n;
    }
    return 0;
}

// The size counts the content, without these 8 bytes and without a pad byte. The field has 32
// bits, so the upper part of a larger value is lost.
long writeTagAndSize(COutputStream& stream, uint32_t tag, long long size)
{
    unsigned char header[8];
    storeTag(header, tag);
    storeLE32(header + 4, static_cast<uint32_t>(size));
    return stream.write(header, 8);
}

} // namespace

// ---- Writing ----

void CWaveFile::inheritFormat(const CWaveFile& other)
{
    // Nothing is tested here; saveFile checks the result. This has to run before inheritCuePoints,
    // which takes this object's sampleRate as its target.
    isFloat = other.isFloat;
    sampleRate = other.sampleRate;
    blockAlign = other.blockAlign;
    channelCount = other.channelCount;
    physicalBitDepth = other.physicalBitDepth;
    realBitDepth = other.realBitDepth;
    channelMask = other.channelMask;
}

// Rescales everything counted in samples from the other file's rate to this one's. From 48000 to
// 44100, position 1000 becomes 918.75 and is rounded to 919. If the other rate is 0, the division
// gives infinity or NaN, which roundSaturated turns into a limit or 0.
void CWaveFile::inheritCuePoints(const CWaveFile& other)
{
    const double rate = sampleRate;
    const double otherRate = other.sampleRate;
    auto convert = [rate, otherRate](long long& value) {
        value = roundSaturated(static_cast<double>(value) * rate / otherRate);
    };
    // Cue points are replaced even by an empty list, while sampler data and an extension already
    // present stay when the other file has none.
    cuePoints = other.cuePoints;
    for (int i = 0; i < cuePoints.getCount(); ++i) {
        convert(cuePoints[i].position);
        convert(cuePoints[i].length);
    }
    if (!other.samplerData.isEmpty()) {
        // The conversion changes the values, so it works on a copy and the other file keeps its
        // own.
        auto* copy = new CSamplerData();
        copy->copyFrom(*other.samplerData);
        for (int i = 0; i < copy->loops.getCount(); ++i) {
            convert(copy->loops[i].start);
            convert(copy->loops[i].end);
        }
        samplerData = copy;
    }
    if (!other.bwfExtension.isEmpty()) {
        auto* copy = new CBWFExtension(*other.bwfExtension);
        // The time reference counts samples, so it scales like a position.
        convert(copy->timeReference);
        bwfExtension = copy;
    }
}

void CWaveFile::inheritInfo(const CWaveFile& other)
{
    infoName = other.infoName;
    infoCopyright = other.infoCopyright;
    infoComment = other.infoComment;
    infoTexts = other.infoTexts;
}

// The channel count is bounded first because the last test multiplies with it. Block align is the
// step from frame to frame in the buffer: 2 channels of 24 bits need 48 / 8 = 6, and another value
// would make samples overlap or leave gaps.
long CWaveFile::checkSaveFormat()
{
    if (channelCount < 1 || channelCount > MaxChannels)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWaveFile_saveFile_ChannelCountError Cannot write %1 channels: a wave file holds "
                          "1 to %2.",
                          dec(channelCount), dec(MaxChannels));
    if (const long error = checkFormatRules())
        return LUMO_ERROR_PASS(error, getFullName());
    if (blockAlign != channelCount * physicalBitDepth / 8)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWaveFile_saveFile_BlockAlignError Block align %1 does not match %2 channels of %3 "
                          "bits.",
                          dec(blockAlign), dec(channelCount), dec(physicalBitDepth));
    return 0;
}

long CWaveFile::saveFile(const CString& path)
{
    // Cleared first and set again at the very end, so after a failed start writeData and finalize
    // refuse to work on the file.
    isSaving = false;
    // An inconsistent record would make the conversions write past the frame buffer.
    if (const long error = checkSaveFormat())
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = fileWriter.open(path, false))
        return LUMO_ERROR_PASS(error, getFullName());
    // Whatever form was read before, the file is written as RIFF, or as RF64 if finalize finds it
    // too large.
    isWave64 = false;

    // The RIFF header takes 12 bytes and the junk chunk 8 + 28 = 36, so the format chunk starts at
    // byte 48. finalize relies on these offsets. The size at byte 4 stays 0 until then.
    unsigned char header[20];
    storeTag(header, TagRIFF);
    storeLE32(header + 4, 0);
    storeTag(header + 8, TagWAVE);
    storeTag(header + 12, TagJunk);
    storeLE32(header + 16, 28);
    if (const long error = fileWriter.write(header, 20))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = writeZeros(fileWriter, 28))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = writeWAVEFormat(false))
        return LUMO_ERROR_PASS(error, getFullName());

    if (!bwfExtension.isEmpty()) {
        // The body is built in memory because its size stands in front of it. An odd size is
        // followed by a pad byte that n does not count.
        CWriteSeqBuffer body(256);
        if (const long error = writeBWFExtension(body, *bwfExtension))
            return LUMO_ERROR_PASS(error, getFullName());
        const int n = body.getWriteSize();
        if (const long error = writeTagAndSize(fileWriter, TagBext, n))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = body.exportToStream(fileWriter))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = alignOutStream(fileWriter, n))
            return LUMO_ERROR_PASS(error, getFullName());
    }

    // finalize patches the data size 4 bytes after this position.
    if (const long error = fileWriter.getPosition(dataChunkPos))
        return LUMO_ERROR_PASS(error, getFullName());
    // Counts frames that have reached the file, not those waiting in the buffer.
    fileFrame = 0;
    if (const long error = writeTagAndSize(fileWriter, TagData, 0))
        return LUMO_ERROR_PASS(error, getFullName());

    clipCount = 0;
    clipPeak = 0.0;
    sizeBuffer();
    bufferPos = 0;
    if (!isFloat)
        initDither();
    isSaving = true;
    return 0;
}

// Writes 16, 18 or 40 bytes of format after the 8-byte chunk header. A channel mask needs the
// extensible form, in which the GUID tells float from integer samples.
long CWaveFile::writeWAVEFormat(bool forceExtensible)
{
    const bool extensible = forceExtensible || channelMask != 0;
    // Starting from zeros gives the 18-byte form its extension size of 0 without a separate store.
    unsigned char chunk[48] = {};
    // A format other than integer PCM carries the extension size field, even when it is 0:
    // readers that follow the wave format's rules warn about or refuse a float format of 16.
    const int size = extensible ? 40 : isFloat ? 18 : 16;
    storeTag(chunk, TagFmt);
    storeLE32(chunk + 4, static_cast<uint32_t>(size));
    unsigned char* p = chunk + 8;
    const int tag = extensible ? WAVEFormatTagEXTENSIBLE : (isFloat ? WAVEFormatTagIEEE : WAVEFormatTagPCM);
    const long long rate = roundSaturated(sampleRate);
    storeLE16(p, static_cast<uint16_t>(tag));
    storeLE16(p + 2, static_cast<uint16_t>(channelCount));
    storeLE32(p + 4, static_cast<uint32_t>(rate));
    // Bytes per second: 48000 frames of 6 bytes give 288000. The product is formed unsigned in 64
    // bits and then cut to the 32 bits of the field.
    storeLE32(p + 8, static_cast<uint32_t>(static_cast<unsigned long long>(rate) * static_cast<unsigned>(blockAlign)));
    storeLE16(p + 12, static_cast<uint16_t>(blockAlign));
    storeLE16(p + 14, static_cast<uint16_t>(realBitDepth));
    if (extensible) {
        // The 22 bytes that follow this field are 2 for the bit count, 4 for the mask and 16 for
        // the GUID, which completes the 40.
        storeLE16(p + 16, 22);
        storeLE16(p + 18, static_cast<uint16_t>(realBitDepth));
        storeLE32(p + 20, static_cast<uint32_t>(channelMask));
        storeGUID(p + 24, isFloat ? KSDATAFORMAT_SUBTYPE_IEEE_FLOAT : KSDATAFORMAT_SUBTYPE_PCM);
    }
    if (const long error = fileWriter.write(chunk, 8 + size))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Fills exactly width bytes: "Studio" in a field of 32 gives 6 characters and 26 zeros. A longer
// text is cut. One that fills the field has no terminator, which readText8 accepts.
long CWaveFile::writeBWFString(COutputStream& stream, const CString& text, int width)
{
    const int n = std::min(text.getLength(), width);
    if (const long error = writeTextBytes(stream, text, n))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = writeZeros(stream, width - n))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Writes what readWAVEBWF reads: 338 bytes of texts, 74 of fixed values and 190 zeros, 602 in all,
// then the coding history. The history gets no terminator, as its length follows from the chunk
// size.
long CWaveFile::writeBWFExtension(COutputStream& stream, const CBWFExtension& ext)
{
    struct Field {
        const CString* text;
        int width;
    };
    const Field fields[] = { { &ext.description, 256 }, { &ext.originator, 32 }, { &ext.originatorReference, 32 },
                             { &ext.originationDate, 10 }, { &ext.originationTime, 8 } };
    for (const Field& f : fields)
        if (const long error = writeBWFString(stream, *f.text, f.width))
            return LUMO_ERROR_PASS(error, getFullName());
    unsigned char fixed[10 + 64];
    storeLE64(fixed, static_cast<uint64_t>(ext.timeReference));
    storeLE16(fixed + 8, static_cast<uint16_t>(ext.version));
    std::memcpy(fixed + 10, ext.umid, 64);
    if (const long error = stream.write(fixed, sizeof fixed))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = writeZeros(stream, 190))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = writeTextBytes(stream, ext.codingHistory, ext.codingHistory.getLength()))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWaveFile::writeWAVEINFOString(COutputStream& stream, const CString& id, const CString& text)
{
    // A wide text is left out as a whole, unlike a cue label, where single characters above 255
    // become '?'.
    if (text.isEmpty() || text.isWideChar())
        return 0;
    // The first character goes into the lowest byte, so the stored tag reads in the order of the
    // id. An id shorter than four characters leaves the upper bytes 0.
    uint32_t tag = 0;
    for (int i = 0; i < 4 && i < id.getLength(); ++i)
        tag += static_cast<uint32_t>(id[i]) << (8 * i);
    // The size counts the zero but not the pad: "Take" has size 5 and is followed by two zeros,
    // "Mix" has size 4 and is followed by one.
    const int length = text.getLength();
    if (const long error = writeTagAndSize(stream, tag, length + 1LL))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = stream.write(text.getASCIIPtr(), length))
        return LUMO_ERROR_PASS(error, getFullName());
    // The terminating zero, and a pad byte when the zero leaves the size odd.
    if (const long error = writeZeros(stream, length % 2 == 0 ? 2 : 1))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Writes blocks of up to 256 zeros. A count of 0 writes nothing, which happens when a text fills
// its field.
long CWaveFile::writeZeros(COutputStream& stream, int count)
{
    static const unsigned char Zeros[256] = {};
    for (int done = 0; done < count;) {
        const int n = std::min(count - done, static_cast<int>(sizeof Zeros));
        if (const long error = stream.write(Zeros, n))
            return LUMO_ERROR_PASS(error, getFullName());
        done += n;
    }
    return 0;
}

// RIFF chunks start at even offsets, so content of odd length gets one zero behind it that the
// chunk's size leaves out.
long CWaveFile::alignOutStream(COutputStream& stream, long long length)
{
    if ((length & 1) == 0)
        return 0;
    if (const long error = writeZeros(stream, 1))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CWaveFile::initDither()
{
    if (isFloat)
        return;
    // With 20 bits in a 24-bit container the shift is 4 and the scale 2^19 = 524288, one step
    // above the largest 20-bit value.
    writeShift = physicalBitDepth - realBitDepth;
    writeScale = std::ldexp(1.0, realBitDepth - 1);
    // The array owns its generators, so a surplus one is deleted before the count shrinks. Those
    // that remain are kept and seeded anew below.
    while (ditherGens.getCount() > channelCount) {
        delete ditherGens[ditherGens.getCount() - 1];
        ditherGens.setItemCount(ditherGens.getCount() - 1);
    }
    while (ditherGens.getCount() < channelCount)
        ditherGens.add(new CDitherGen());
    // One atomic step per file: files started on different threads never share a seed.
    const auto base = static_cast<uint32_t>(rndinit.fetch_add(channelCount));
    // The counter's old value is the base, and one seed per channel was reserved: from 100 with 2
    // channels the seeds are 100 and 101, and the next file begins at 102. The sum is unsigned, so
    // it wraps without overflow.
    for (int c = 0; c < channelCount; ++c)
        ditherGens[c]->seed(static_cast<int32_t>(base + static_cast<uint32_t>(c)));
}

namespace {

// One channel of integer samples: dither, the container's rounding, the shift, the clip. The
// clip is decided on the rounded value; NaN is stored as 0 and not counted.
template <int Bytes>
void writeIntSamples(CWaveFile::CDitherGen& gen, const double* samples, unsigned char* out, int stride, int count,
                     double scale, int shift, long long& clipCount, double& clipPeak)
{
    constexpr long long Max = (1LL << (8 * Bytes - 1)) - 1;
    constexpr long long Min = -(1LL << (8 * Bytes - 1));
    // Limits before the shift: q * 2^shift exceeds Max exactly when q exceeds Max >> shift.
    const long long hiPre = Max >> shift;
    // For 20 bits in 24 the limits are 524287 and -524288. A clipped sample still gets the
    // container's own limit, 8388607 and not 524287 * 16 = 8388592.
    const long long loPre = Min >> shift;
    const long long mul = 1LL << shift;
    // Beyond this every value clips whatever its rounding, and the integer arithmetic below
    // stays exact.
    constexpr double Far = 2251799813685248.0; // 2^51
    for (int i = 0; i < count; ++i, out += stride) {
        // Two draws are made for each sample, even one that clips or is NaN, so the generator
        // advances by the same amount whatever the signal is.
        const double r1 = gen.next();
        const double r2 = gen.next();
        const double d = (r1 + r2) * 16777216.0 / 16777215.0 - 1.0;
        const double x = samples[i];
        // Dither is added in units of the real bit depth, before rounding. At 16 bits a sample of
        // 0.5 is 16384 steps, and d = 0.3 makes it 16384.3, which rounds back to 16384.
        const double v = d + x * scale;
        long long q;
        // Comparisons with NaN are false, so NaN passes this test and the two sign tests and ends
        // in the last branch. The bounds also keep values that long long cannot hold away from the
        // casts.
        if (v > -Far && v < Far) {
            // Halves away from zero, without branches on the dithered value's sign or fraction.
            if constexpr (Bytes <= 2)
                q = static_cast<long long>(v + (0.5 - static_cast<double>(v < 0.0)));
            else {
                // The cast cuts toward zero and frac keeps the sign of v, so at most one
                // comparison adds a step: -2.5 gives q = -2 and frac = -0.5, and q becomes -3.
                q = static_cast<long long>(v);
                const double frac = v - static_cast<double>(q);
                q += static_cast<long long>(frac >= 0.5) - static_cast<long long>(frac <= -0.5);
            }
            // The peak takes the sample before dither and scaling, in the caller's units. At 16
            // bits with d = 0, a sample of 1.0 gives 32768 and clips, while -1.0 gives -32768 and
            // just fits.
            if (q > hiPre) {
                q = Max;
                ++clipCount;
                clipPeak = std::max(clipPeak, x);
            } else if (q < loPre) {
                q = Min;
                ++clipCount;
                clipPeak = std::max(clipPeak, -x);
            } else
                q *= mul;
        } else if (v > 0.0) {
            q = Max;
            ++clipCount;
            clipPeak = std::max(clipPeak, x);
        } else if (v < 0.0) {
            q = Min;
            ++clipCount;
            clipPeak = std::max(clipPeak, -x);
        } else
            q = 0; // NaN
        // The low bytes of the two's complement value go out lowest first: -2 in 16 bits becomes
        // FE FF. Samples of 8 bits are stored unsigned around 128, so -128 becomes 0 and 127
        // becomes 255.
        const auto u = static_cast<uint32_t>(q);
        if constexpr (Bytes == 1)
            out[0] = static_cast<unsigned char>(q + 128);
        else {
            out[0] = static_cast<unsigned char>(u);
            out[1] = static_cast<unsigned char>(u >> 8);
            if constexpr (Bytes >= 3)
                out[2] = static_cast<unsigned char>(u >> 16);
            if constexpr (Bytes == 4)
                out[3] = static_cast<unsigned char>(u >> 24);
        }
    }
}

} // namespace

// Fills one channel's places in count frames, so the frames are complete after one call per
// channel. With 2 channels of 24 bits, channel 1 starts at byte 3 and goes on at 9 and 15.
void CWaveFile::writeDataToBufInterleaved(int channel, const double* samples, unsigned char* frames, int count)
{
    const int stride = blockAlign;
    unsigned char* out = frames + channel * (physicalBitDepth / 8);
    // Float samples get no dither and are not clipped, so values above 1.0 are kept and the clip
    // counters do not change.
    if (isFloat) {
        if (physicalBitDepth == 32)
            for (int i = 0; i < count; ++i, out += stride) {
                const auto f = static_cast<float>(samples[i]);
                uint32_t bits;
                // Moving the bits into an integer lets storeLE32 fix the byte order in the file.
                std::memcpy(&bits, &f, 4);
                storeLE32(out, bits);
            }
        else
            for (int i = 0; i < count; ++i, out += stride)
                storeLE64(out, bitsFromDouble(samples[i]));
        return;
    }
    CDitherGen& gen = *ditherGens[channel];
    switch (physicalBitDepth) {
    case 8:
        writeIntSamples<1>(gen, samples, out, stride, count, writeScale, writeShift, clipCount, clipPeak);
        break;
    case 16:
        writeIntSamples<2>(gen, samples, out, stride, count, writeScale, writeShift, clipCount, clipPeak);
        break;
    case 24:
        writeIntSamples<3>(gen, samples, out, stride, count, writeScale, writeShift, clipCount, clipPeak);
        break;
    // Any other depth writes four bytes for each sample, so a 32-bit container is the one that
    // fits.
    default:
        writeIntSamples<4>(gen, samples, out, stride, count, writeScale, writeShift, clipCount, clipPeak);
        break;
    }
}

// The frame count moves on after a successful write only. Resetting bufferPos is left to the
// caller, so after a failure the frames still count as buffered.
long CWaveFile::flushBuffer(int frames)
{
    if (const long error = fileWriter.write(frameBuffer.getPtr(), frames * blockAlign))
        return LUMO_ERROR_PASS(error, getFullName());
    fileFrame += frames;
    return 0;
}

// Needs channelCount pointers, each to at least as many doubles as there are frames. Frames that
// do not fill the buffer wait there for the next call or for finalize.
long CWaveFile::writeData(const double* const* channels, int frames)
{
    if (frames <= 0)
        return 0;
    if (!isSaving)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWaveFile_writeData_NotSaving No file was started with saveFile for these frames.");
    for (int done = 0;;) {
        // A buffer whose write failed is still full and goes out before anything new.
        if (bufferPos == BufferFrames) {
            if (const long error = flushBuffer(BufferFrames))
                return LUMO_ERROR_PASS(error, getFullName());
            bufferPos = 0;
        }
        if (done == frames)
            return 0;
        // Takes as many frames as fit. With room for 10 and 30 to write, the first pass stores 10,
        // and the next flushes the full buffer and goes on with the remaining 20.
        const int n = std::min(BufferFrames - bufferPos, frames - done);
        unsigned char* frame = frameBuffer.getPtr() + static_cast<ptrdiff_t>(bufferPos) * blockAlign;
        for (int c = 0; c < channelCount; ++c)
            writeDataToBufInterleaved(c, channels[c] + done, frame, n);
        bufferPos += n;
        done += n;
    }
}

// Appends all remaining chunks before it patches any size, because patching moves the file
// position away from the end.
long CWaveFile::finalize()
{
    if (!isSaving)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWaveFile_finalize_NotSaving No file was started with saveFile to finish.");
    if (bufferPos > 0) {
        if (const long error = flushBuffer(bufferPos))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    // The pad byte behind an odd amount of sample data is not part of this number, which later
    // goes into the data chunk's size.
    const long long dataBytes = fileFrame * blockAlign;
    if (const long error = alignOutStream(fileWriter, dataBytes))
        return LUMO_ERROR_PASS(error, getFullName());

    if (!cuePoints.isEmpty()) {
        // Collected first because the header in front holds the size; the 4 added there cover the
        // cue count.
        CWriteSeqBuffer body(256);
        bool anyLength = false;
        for (int i = 0; i < cuePoints.getCount(); ++i) {
            const CCuePoint& cue = cuePoints[i];
            // The position goes to offset 4, where readWAVECuePoints takes it, and again to offset
            // 20. The two fields between stay 0, and positions are cut to 32 bits.
            unsigned char entry[24] = {};
            storeLE32(entry, static_cast<uint32_t>(cue.id));
            storeLE32(entry + 4, static_cast<uint32_t>(cue.position));
            storeLE32(entry + 8, static_cast<uint32_t>(cue.chunkId));
            storeLE32(entry + 20, static_cast<uint32_t>(cue.position));
            body.write(entry, 24);
            anyLength = anyLength || cue.length > 0;
        }
        unsigned char header[12];
        storeTag(header, TagCue);
        storeLE32(header + 4, static_cast<uint32_t>(body.getWriteSize() + 4));
        storeLE32(header + 8, static_cast<uint32_t>(cuePoints.getCount()));
        if (const long error = fileWriter.write(header, 12))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = body.exportToStream(fileWriter))
            return LUMO_ERROR_PASS(error, getFullName());
        // The same buffer now collects the adtl list, which holds the lengths and labels.
        body.clear();

        if (anyLength)
            for (int i = 0; i < cuePoints.getCount(); ++i) {
                const CCuePoint& cue = cuePoints[i];
                // A cue point without a length gets a label below but no region entry.
                if (cue.length == 0)
                    continue;
                unsigned char ltxt[28] = {};
                storeTag(ltxt, TagLtxt);
                // The content is id, length and purpose, 12 bytes, and 8 more that stay 0.
                storeLE32(ltxt + 4, 20);
                storeLE32(ltxt + 8, static_cast<uint32_t>(cue.id));
                storeLE32(ltxt + 12, static_cast<uint32_t>(cue.length));
                storeTag(ltxt + 16, TagRgn);
                body.write(ltxt, 28);
            }
        for (int i = 0; i < cuePoints.getCount(); ++i) {
            const CCuePoint& cue = cuePoints[i];
            const int length = cue.label.getLength();
            unsigned char labl[12];
            storeTag(labl, TagLabl);
            // Counts the 4-byte id, the text and its zero: "Hi" has size 7 and is followed by a
            // pad byte. An empty label is written too, with size 5, and readWAVEListADTLlabl reads
            // it back as no label.
            storeLE32(labl + 4, static_cast<uint32_t>(length + 5));
            storeLE32(labl + 8, static_cast<uint32_t>(cue.id));
            body.write(labl, 12);
            writeTextBytes(body, cue.label, length);
            writeZeros(body, (length + 1) % 2 == 1 ? 2 : 1);
        }
        storeTag(header, TagLIST);
        // The 4 added are the list type, which belongs to the content of the list.
        storeLE32(header + 4, static_cast<uint32_t>(body.getWriteSize() + 4));
        storeTag(header + 8, TagAdtl);
        if (const long error = fileWriter.write(header, 12))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = body.exportToStream(fileWriter))
            return LUMO_ERROR_PASS(error, getFullName());
    }

    {
        CWriteSeqBuffer info(256);
        writeWAVEINFOString(info, "INAM", infoName);
        writeWAVEINFOString(info, "ICOP", infoCopyright);
        writeWAVEINFOString(info, "ICMT", infoComment);
        for (auto it = infoTexts.begin(); it != infoTexts.end(); ++it)
            writeWAVEINFOString(info, it.key(), it.value());
        // The buffer is empty when the texts were all empty or wide, and then the file gets no
        // info list.
        if (info.getWriteSize() > 0) {
            unsigned char header[12];
            storeTag(header, TagLIST);
            storeLE32(header + 4, static_cast<uint32_t>(info.getWriteSize() + 4));
            storeTag(header + 8, TagINFO);
            if (const long error = fileWriter.write(header, 12))
                return LUMO_ERROR_PASS(error, getFullName());
            if (const long error = info.exportToStream(fileWriter))
                return LUMO_ERROR_PASS(error, getFullName());
        }
    }

    if (!samplerData.isEmpty()) {
        const CSamplerData& sampler = *samplerData;
        const int loops = sampler.loops.getCount();
        // The sampler data has no length of its own; readWAVEsmpl allocates it at the size read,
        // so the capacity stands for the length.
        const int bytes = sampler.data.getCapacity();
        CWriteSeqBuffer body(256);
        unsigned char header[44];
        storeTag(header, TagSmpl);
        // Two loops and 10 data bytes give 36 + 48 + 10 = 94, the sum readWAVEsmpl takes apart
        // again.
        storeLE32(header + 4, static_cast<uint32_t>(36 + 24LL * loops + bytes));
        // This is the file order of the header, which readWAVEsmpl expects; the two counts must
        // stay last.
        const long long values[] = { sampler.manufacturer, sampler.product, sampler.samplePeriod,
                                     sampler.midiUnityNote, sampler.midiPitchFraction, sampler.smpteFormat,
                                     sampler.smpteOffset, loops, bytes };
        for (int i = 0; i < 9; ++i)
            storeLE32(header + 8 + 4 * i, static_cast<uint32_t>(values[i]));
        body.write(header, 44);
        for (int i = 0; i < loops; ++i) {
            const CSampleLoop& loop = sampler.loops[i];
            unsigned char entry[24];
            const long long fields[] = { loop.cuePointId, loop.type, loop.start, loop.end, loop.fraction, loop.playCount };
            for (int f = 0; f < 6; ++f)
                storeLE32(entry + 4 * f, static_cast<uint32_t>(fields[f]));
            body.write(entry, 24);
        }
        if (bytes > 0) {
            body.write(sampler.data.getPtr(), bytes);
            alignOutStream(body, bytes);
        }
        if (const long error = body.exportToStream(fileWriter))
            return LUMO_ERROR_PASS(error, getFullName());
    }

    long long fileSize = 0;
    if (const long error = fileWriter.getSize(fileSize))
        return LUMO_ERROR_PASS(error, getFullName());
    // The RIFF size leaves out its own tag and size field, 8 bytes.
    const long long riffSize = fileSize - 8;
    unsigned char word[4];
    // Overwrites four bytes in place and leaves the position right behind them, so nothing can be
    // appended after the first use.
    auto patch32 = [this, &word](long long offset, uint32_t value) -> long {
        storeLE32(word, value);
        if (const long error = fileWriter.setPosition(offset))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = fileWriter.write(word, 4))
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    };
    // The data is a part of the whole, so dataBytes is smaller than riffSize and one test decides
    // for both size fields.
    if (riffSize < riffSizeLimit) {
        if (const long error = patch32(4, static_cast<uint32_t>(riffSize)))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = patch32(dataChunkPos + 4, static_cast<uint32_t>(dataBytes)))
            return LUMO_ERROR_PASS(error, getFullName());
    } else {
        // In an RF64 file a size with all bits set tells the reader to take the real one from the
        // ds64 chunk.
        if (const long error = patch32(4, 0xFFFFFFFFu))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = patch32(dataChunkPos + 4, 0xFFFFFFFFu))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = patch32(0, TagRF64))
            return LUMO_ERROR_PASS(error, getFullName());
        // The "ds64" chunk takes exactly the place of the reserved "junk" chunk.
        unsigned char ds64[36];
        // With 8 bytes of header and 28 of content this runs from byte 12 to byte 48, where the
        // format chunk begins.
        storeTag(ds64, TagDS64);
        storeLE32(ds64 + 4, 28);
        storeLE64(ds64 + 8, static_cast<uint64_t>(riffSize));
        storeLE64(ds64 + 16, static_cast<uint64_t>(dataBytes));
        storeLE64(ds64 + 24, static_cast<uint64_t>(fileFrame));
        // No table with 64-bit sizes of further chunks follows.
        storeLE32(ds64 + 32, 0);
        if (const long error = fileWriter.setPosition(12))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = fileWriter.write(ds64, 36))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    // Cleared before closing, so even when close fails the file takes no more frames. An error in
    // one of the steps above leaves it set.
    isSaving = false;
    if (const long error = fileWriter.close())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
