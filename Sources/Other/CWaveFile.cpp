/*
 * Turns the bytes of a wave file into a format record, a range of sample data and then frames of
 * doubles. loadFile() runs loadInner(), which reads the outer tag, lets readWAVE() walk the
 * chunks, derives frameCount from dataLength and blockAlign, and ends with setSamplePos(0). During
 * the walk, left counts the bytes the container still grants, while streamPos follows the offset
 * from header to header. Afterwards readData() and skipData() share fileFrame, bufferFrames and
 * bufferPos: the stream stands at fileFrame, and the next frame handed out is fileFrame -
 * bufferFrames + bufferPos.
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

LUMO_SOURCE_FILE("Sources/Other/CWaveFile")

namespace lumo {

using namespace wavefile;

namespace {

// Needs 16 readable bytes at p. The integer fields go through the little-endian loaders, so the
// result compares equal to the constants below whatever the byte order of the host.
CWaveFile::CGUID guidFromBytes(const unsigned char* p)
{
    CWaveFile::CGUID g;
    g.data1 = loadLE32(p);
    g.data2 = loadLE16(p + 4);
    g.data3 = loadLE16(p + 6);
    std::memcpy(g.data4, p + 8, 8);
    return g;
}

// Sample conversions by container width; src steps by the frame size.
template <class Decode>
void convertLoop(const unsigned char* src, int stride, double* out, int count, Decode decode)
{
    // Stepping by a whole frame picks one channel out of interleaved data: for 16-bit stereo the
    // stride is 4, so the samples come from offsets 0, 4, 8 and so on.
    for (int i = 0; i < count; ++i, src += stride)
        out[i] = decode(src);
}

} // namespace

LUMO_STATIC_ORDER(LUMO_ORDER_DITHER_SEED) std::atomic<int32_t> CWaveFile::rndinit{ seedFromClock() };

const CWaveFile::CGUID CWaveFile::W64CHUNKID_RIFF = { 0x66666972, 0x912E, 0x11CF, { 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00 } };
const CWaveFile::CGUID CWaveFile::W64CHUNKID_WAVE = { 0x65766177, 0xACF3, 0x11D3, { 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A } };
const CWaveFile::CGUID CWaveFile::W64CHUNKID_FMT = { 0x20746D66, 0xACF3, 0x11D3, { 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A } };
const CWaveFile::CGUID CWaveFile::W64CHUNKID_DATA = { 0x61746164, 0xACF3, 0x11D3, { 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A } };
const CWaveFile::CGUID CWaveFile::W64CHUNKID_BEXT = { 0x74786562, 0xACF3, 0x11D3, { 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A } };
const CWaveFile::CGUID CWaveFile::W64CHUNKID_LIST2 = { 0x925F94BC, 0x525A, 0x11D2, { 0x86, 0xDC, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A } };
const CWaveFile::CGUID CWaveFile::W64CHUNKID_MARKER = { 0xABF76256, 0x392D, 0x11D2, { 0x86, 0xC7, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A } };
const CWaveFile::CGUID CWaveFile::KSDATAFORMAT_SUBTYPE_PCM = { 0x00000001, 0x0000, 0x0010, { 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 } };
const CWaveFile::CGUID CWaveFile::KSDATAFORMAT_SUBTYPE_IEEE_FLOAT = { 0x00000003, 0x0000, 0x0010, { 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 } };

bool CWaveFile::CGUID::operator==(const CGUID& other) const
{
    return data1 == other.data1 && data2 == other.data2 && data3 == other.data3 &&
        std::memcmp(data4, other.data4, sizeof data4) == 0;
}

// Copies field by field, so a member added to CSamplerData needs a line here as well; without one
// the target silently keeps its old value.
void CWaveFile::CSamplerData::copyFrom(const CSamplerData& other)
{
    manufacturer = other.manufacturer;
    product = other.product;
    samplePeriod = other.samplePeriod;
    midiUnityNote = other.midiUnityNote;
    midiPitchFraction = other.midiPitchFraction;
    smpteFormat = other.smpteFormat;
    smpteOffset = other.smpteOffset;
    loops = other.loops;
    data.copy(other.data);
}

CWaveFile::~CWaveFile()
{
    // The array holds plain pointers, so the generators have to be deleted one by one before the
    // array is cleared.
    for (int i = ditherGens.getCount() - 1; i >= 0; --i)
        delete ditherGens[i];
    ditherGens.clear();
    // Nobody is left to hand a failure to: it goes to the log.
    for (CFileBase* file : { static_cast<CFileBase*>(&fileWriter), static_cast<CFileBase*>(&fileReader) })
        if (const long error = file->close()) {
            CErrorCodeInfo::fromHandle(error)->echoLines();
            isError(error);
        }
}

// ---- Loading ----

long CWaveFile::loadFile(const CString& path)
{
    // The file stays open when this returns, because readData() goes on reading from it.
    // loadInner() sets inStream before anything can fail, so closeInFile() recognises the file
    // even after a load that failed.
    if (const long error = fileReader.open(path, false))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = loadFile(&fileReader))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWaveFile::loadFile(CPosInputStream* stream)
{
    // The result is held back instead of returned at once, so that the index is cleared after a
    // success and after a failure alike.
    const long failure = loadInner(stream);
    // The index serves the walk only: the cue points are the caller's from here on.
    cueIndex.clear();
    if (const long error = failure) {
        // A failed load reads as an empty file: no frame can be reached through it.
        frameCount = 0;
        // With the counters at zero, readData() finds an empty buffer and no frames left, and
        // reports -1 without touching the stream.
        fileFrame = 0;
        bufferFrames = 0;
        bufferPos = 0;
        return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

// Resets the flags, counters and metadata of an earlier load. The format record, dataStart and
// dataLength keep their old values until a chunk replaces them, so hasFormat and hasData are what
// tells whether they belong to this file.
long CWaveFile::loadInner(CPosInputStream* stream)
{
    inStream = stream;
    hasFormat = false;
    hasData = false;
    hasDS64 = false;
    ds64DataSize = 0;
    frameCount = 0;
    fileFrame = 0;
    bufferFrames = 0;
    bufferPos = 0;
    clearMetadata();

    streamSize = -1;
    long long size = 0;
    if (const long error = stream->getSize(size))
        isError(error); // a stream that cannot tell its size is read without the size checks
    else
        streamSize = size;

    long long tag = 0;
    if (const long error = stream->readDWord32LE(tag))
        return LUMO_ERROR_PASS(error, getFullName());
    long long left = 0;
    if (tag == TagRIFF || tag == TagRF64) {
        if (const long error = stream->readDWord32LE(left))
            return LUMO_ERROR_PASS(error, getFullName());
        streamPos = 8;
        isRF64 = tag == TagRF64;
        isWave64 = false;
        if (const long error = readWAVE(left))
            return LUMO_ERROR_PASS(error, getFullName());
    } else if (tag == TagRiff64) {
        CGUID guid;
        // The four bytes read so far are only the beginning of a 16-byte identifier, so the stream
        // goes back and reads it whole. If it does not match, no chunk is walked and the hasFormat
        // test below fails the load.
        if (const long error = stream->setPosition(0))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = readGUID(guid))
            return LUMO_ERROR_PASS(error, getFullName());
        if (guid == W64CHUNKID_RIFF) {
            unsigned char bytes[8];
            if (const long error = stream->read(bytes, 8))
                return LUMO_ERROR_PASS(error, getFullName());
            const auto total = static_cast<long long>(loadLE64(bytes));
            // The stored Wave64 size includes the 24 bytes of this header: 1000 leaves 976. A
            // stored value beyond the signed range reads as negative, and the guard keeps the
            // subtraction from overflowing; checkDataLeft() then refuses the negative budget.
            left = total < LLONG_MIN + 24 ? LLONG_MIN : total - 24;
            streamPos = 24;
            isRF64 = false;
            isWave64 = true;
            if (const long error = readWAVE(left))
                return LUMO_ERROR_PASS(error, getFullName());
        }
    } else
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWaveFile_openFile_UnrecognizedFileType Unrecognized file type '%1'.", dec(tag));

    if (!hasFormat || !hasData)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CWaveFile_openFile_InvalidFile File lacks recognized PCM sound data.");
    // blockAlign cannot be 0 here, since hasFormat is set only after checkFormatRules() accepted a
    // bit depth derived from it. The division drops an incomplete last frame: 1003 bytes at 4
    // bytes a frame give 250 frames.
    const long long frames = dataLength / blockAlign;
    if (frames < 0)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWaveFile_setSamplePos_BeyondEndError Changing read position (%1) beyond "
                          "available sample data (%2) is not allowed.",
                          "0", dec(frames));
    // The walk trusts the sizes the file announces; the frames must also be in the stream
    // before a reader is sized or a caller allocates for them.
    if (streamSize >= 0) {
        // A data chunk may start at or beyond the end of the stream, hence the floor of 0.
        // Dividing present avoids a product that could overflow: with 1000 bytes present and
        // blockAlign 4, 250 frames pass and 251 fail.
        const long long present = std::max(0LL, streamSize - dataStart);
        if (frames > present / blockAlign || frames > INT_MAX)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CWaveFile_checkDataLeft_DataError Data composition error (left %1, required %2).",
                              dec(present), dec(dataLength));
    }
    frameCount = frames;
    // Has to follow the assignment of frameCount, against which the position is checked. The call
    // also sizes frameBuffer for the blockAlign of this file.
    if (const long error = setSamplePos(0))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWaveFile::closeInFile()
{
    if (inStream != &fileReader)
        return 0;
    if (const long error = fileReader.close())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CWaveFile::clearMetadata()
{
    infoName.clear();
    infoCopyright.clear();
    infoComment.clear();
    infoTexts.clear();
    cuePoints.clear();
    // Goes together with cuePoints, since an index that outlived them would still name the cue
    // points of an earlier file.
    cueIndex.clear();
    samplerData = nullptr;
    bwfExtension = nullptr;
}

// Takes count from left, or fails and leaves left as it was: with 10 left, a count of 4 leaves 6,
// while a count of 12 is an error and 10 remain.
long CWaveFile::checkDataLeft(long long& left, long long count) const
{
    // A negative count would give bytes back and move the walk backwards.
    if (count < 0 || left < count)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWaveFile_checkDataLeft_DataError Data composition error (left %1, required %2).",
                          dec(left), dec(count));
    left -= count;
    return 0;
}

long CWaveFile::readCharged(long long& left, void* data, int count)
{
    if (const long error = checkDataLeft(left, count))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = inStream->read(data, count))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWaveFile::readCount(long long& left, long long& value)
{
    unsigned char bytes[4];
    if (const long error = readCharged(left, bytes, 4))
        return LUMO_ERROR_PASS(error, getFullName());
    value = loadLE32(bytes);
    return 0;
}

long CWaveFile::readWord(long long& left, int& value)
{
    unsigned char bytes[2];
    if (const long error = readCharged(left, bytes, 2))
        return LUMO_ERROR_PASS(error, getFullName());
    value = loadLE16(bytes);
    return 0;
}

// Asks the stream for its position because readCharged() does not advance streamPos, which
// therefore lags behind inside a chunk. A stream of unknown size passes the check.
long CWaveFile::checkStreamHolds(long long count)
{
    if (streamSize < 0)
        return 0;
    long long position = 0;
    if (const long error = inStream->getPosition(position))
        return LUMO_ERROR_PASS(error, getFullName());
    const long long present = std::max(0LL, streamSize - position);
    if (count > present)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWaveFile_checkDataLeft_DataError Data composition error (left %1, required %2).",
                          dec(present), dec(count));
    return 0;
}

// Does not charge the 16 bytes to any budget. readWAVE() charges them before the call, and
// loadInner() calls it before a budget exists.
long CWaveFile::readGUID(CGUID& guid)
{
    unsigned char bytes[16];
    if (const long error = inStream->read(bytes, 16))
        return LUMO_ERROR_PASS(error, getFullName());
    guid = guidFromBytes(bytes);
    return 0;
}

// For example, an announced size of 4294967295 in a stream of 1000 bytes, taken from position 8,
// becomes 992. A start beyond the end gives 0, and an unknown stream size leaves the value alone.
void CWaveFile::boundByStream(long long& left, long long from) const
{
    if (streamSize >= 0)
        left = std::min(left, std::max(0LL, streamSize - from));
}

// Checks the form identifier, then goes from chunk to chunk. The next header is found from end and
// not from where a chunk reader stopped, so a reader may leave part of its chunk unread, and a
// chunk without a reader is simply passed over.
long CWaveFile::readWAVE(long long& left)
{
    // Has to be decided before left is bounded or charged, since either would change the
    // placeholder value and it could no longer be recognised.
    const bool riffSizeUndefined = isRF64 && left == MaxRiffSize;
    // An RF64 size left open stands for the one its ds64 chunk gives, bounded there.
    if (!riffSizeUndefined)
        boundByStream(left, streamPos);
    if (isWave64) {
        if (const long error = checkDataLeft(left, 16))
            return LUMO_ERROR_PASS(error, getFullName());
        CGUID form;
        if (const long error = readGUID(form))
            return LUMO_ERROR_PASS(error, getFullName());
        if (!(form == W64CHUNKID_WAVE))
            return LUMO_ERROR(0, getFullName(), "@lumostr_CWaveFile_readWAVE_InvalidHeader Invalid WAVE64 header.");
        streamPos += 16;
    } else {
        long long form = 0;
        if (const long error = readCount(left, form))
            return LUMO_ERROR_PASS(error, getFullName());
        if (form != TagWAVE)
            return LUMO_ERROR(0, getFullName(), "@lumostr_CWaveFile_readWAVE_InvalidHeader Invalid WAVE header ('%1').",
                              dec(form));
        streamPos += 4;
    }

    while (left > 8) {
        uint32_t id = 0;
        long long size = 0;
        long long end = 0;
        if (const long error = readDataHeader(left, id, size, end, false))
            return LUMO_ERROR_PASS(error, getFullName());
        long error = 0;
        if (id == TagFmt)
            error = readWAVEFormat(size);
        else if (id == TagData) {
            // The samples are only located here, at streamPos just behind the header. The walk
            // goes on past them, so metadata stored after the sample data is found too.
            dataStart = streamPos;
            dataLength = size;
            hasData = true;
        } else if (id == TagBext)
            error = readWAVEBWF(size);
        else if (isWave64) {
            if (id == IdWave64List)
                error = readWAVELIST64(size);
            else if (id == IdWave64Marker)
                error = readWAVEMARKER64(size);
        } else if (id == TagDS64) {
            long long riffSize = 0;
            error = readWAVEDS64(size, riffSize, ds64DataSize);
            if (error == 0) {
                hasDS64 = true;
                // Clamped well inside the 64-bit range, so that positions derived from it
                // cannot overflow.
                if (riffSizeUndefined) {
                    // Swaps the placeholder for the real size while keeping what was already
                    // charged. With a riffSize of 5000000000 and a ds64 chunk of 28 bytes, left is
                    // 4294967295 - 4 - 8 - 28 = 4294967255; adding 705032705 gives 4999999960, the
                    // real size less the same 40 bytes.
                    left = std::min(addSaturated(left, addSaturated(riffSize, -MaxRiffSize)), LLONG_MAX / 2);
                    // Measured from end, because left has already been charged for the whole ds64
                    // chunk while streamPos still marks its first content byte.
                    boundByStream(left, end);
                }
            }
        } else if (id == TagCue)
            error = readWAVECuePoints(size);
        else if (id == TagLIST)
            error = readWAVELIST(size);
        else if (id == TagSmpl)
            error = readWAVEsmpl(size);
        if (error)
            return LUMO_ERROR_PASS(error, getFullName());
        // After the last chunk nothing more is read, and a memory stream would refuse the
        // position of a pad byte its file left out.
        if (left > 8) {
            if (const long error2 = inStream->setPosition(end))
                return LUMO_ERROR_PASS(error2, getFullName());
        }
        streamPos = end;
    }
    if (!isWave64 && left == 8)
        takeTrailingEmptyData();
    // Without a ds64 chunk the placeholder was never replaced by a real size. Dropping hasFormat
    // makes loadInner() refuse the file.
    if (riffSizeUndefined && !hasDS64)
        hasFormat = false;
    return 0;
}

void CWaveFile::takeTrailingEmptyData()
{
    // The walk leaves the last 8 bytes alone, but they can be the header of an empty data
    // chunk: the file of no frames that the writer makes. Anything else there stays ignored,
    // and so does a stream that ends before them.
    unsigned char header[8];
    // The walk does not seek after its last chunk, so the stream may still stand inside it and has
    // to be moved to streamPos first.
    long error = inStream->setPosition(streamPos);
    if (error == 0)
        error = inStream->read(header, 8);
    if (error != 0) {
        isError(error);
        return;
    }
    if (loadLE32(header) == TagData && loadLE32(header + 4) == 0) {
        dataStart = streamPos + 8;
        dataLength = 0;
        hasData = true;
    }
}

// On success the stream and streamPos stand at the chunk's first content byte, size is the content
// length, end is where the next header starts, and left is already charged for header and content.
// With padCharged set, the 8-byte header form is read even in a Wave64 file, and the pad byte of
// an odd chunk is charged as well.
long CWaveFile::readDataHeader(long long& left, uint32_t& id, long long& size, long long& end, bool padCharged)
{
    if (isWave64 && !padCharged) {
        unsigned char header[24];
        if (const long error = readCharged(left, header, 24))
            return LUMO_ERROR_PASS(error, getFullName());
        const CGUID guid = guidFromBytes(header);
        const auto stored = static_cast<long long>(loadLE64(header + 16));
        // A size below the header's own (or beyond the signed range, which reads as negative)
        // would move the walk backwards.
        if (stored < 24)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CWaveFile_checkDataLeft_DataError Data composition error (left %1, required %2).",
                              dec(stored), "24");
        streamPos += 24;
        size = stored - 24;
        if (const long error = checkDataLeft(left, size))
            return LUMO_ERROR_PASS(error, getFullName());
        end = streamPos + size;
        // Wave64 chunks start on multiples of 8. A size of 10 gives (8 - 2) % 8 = 6 pad bytes; for
        // a size of 16 the outer remainder turns 8 into 0. The 24-byte header is itself a multiple
        // of 8, so the content size alone decides.
        if (const long pad = (8 - size % 8) % 8) {
            if (const long error = checkDataLeft(left, pad))
                return LUMO_ERROR_PASS(error, getFullName());
            end += pad;
        }
        // Identifiers that share a reader with RIFF are mapped to the RIFF tags, so readWAVE()
        // handles both containers in the same branches. The list and marker chunks get ids of
        // their own because they have separate readers; 0 stands for an identifier not known here.
        if (guid == W64CHUNKID_FMT)
            id = TagFmt;
        else if (guid == W64CHUNKID_DATA)
            id = TagData;
        else if (guid == W64CHUNKID_BEXT)
            id = TagBext;
        else if (guid == W64CHUNKID_LIST2)
            id = IdWave64List;
        else if (guid == W64CHUNKID_MARKER)
            id = IdWave64Marker;
        else
            id = 0;
        return 0;
    }

    unsigned char header[8];
    if (const long error = readCharged(left, header, 8))
        return LUMO_ERROR_PASS(error, getFullName());
    id = loadLE32(header);
    size = loadLE32(header + 4);
    // Only the placeholder is replaced; a data chunk that gives a real 32-bit size keeps it. The
    // ds64 chunk must come before such a data chunk, because its size is needed to find the next
    // header.
    if (!padCharged && isRF64 && id == TagData && size == MaxRiffSize) {
        if (!hasDS64)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CWaveFile_readWAVE_DS64ChunkNotFound The required 'ds64' chunk not found when "
                              "loading sample data.");
        size = ds64DataSize;
    }
    streamPos += 8;
    if (const long error = checkDataLeft(left, size))
        return LUMO_ERROR_PASS(error, getFullName());
    // Chunks start on even offsets: 5 bytes of content at offset 100 end at 105, so the next
    // header is at 106.
    end = streamPos + size;
    if (size & 1) {
        if (padCharged) {
            if (const long error = checkDataLeft(left, 1))
                return LUMO_ERROR_PASS(error, getFullName());
        }
        ++end;
    }
    return 0;
}

// Takes the first 16 bytes and ignores whatever follows them, since readWAVE() seeks to the end of
// the chunk. A shorter chunk is an error.
long CWaveFile::readWAVEDS64(long long size, long long& riffSize, long long& dataSize)
{
    long long left = size;
    unsigned char bytes[16];
    if (const long error = readCharged(left, bytes, 16))
        return LUMO_ERROR_PASS(error, getFullName());
    riffSize = static_cast<long long>(loadLE64(bytes));
    dataSize = static_cast<long long>(loadLE64(bytes + 8));
    return 0;
}

long CWaveFile::readWAVEFormat(long long size)
{
    long long left = size;
    // Charges the fixed fields in one go; they are then read as 4 and 10 bytes, so that the
    // channel count is checked before it serves as a divisor.
    if (const long error = checkDataLeft(left, 14))
        return LUMO_ERROR_PASS(error, getFullName());
    unsigned char bytes[22];
    if (const long error = inStream->read(bytes, 4))
        return LUMO_ERROR_PASS(error, getFullName());
    const int tag = loadLE16(bytes);
    channelCount = loadLE16(bytes + 2);
    if (channelCount < 1 || channelCount > MaxChannels)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWaveFile_readWAVEFormat_ChannelCountError Unsupported channel count '%1'.",
                          dec(channelCount));
    if (const long error = inStream->read(bytes, 10))
        return LUMO_ERROR_PASS(error, getFullName());
    sampleRate = static_cast<double>(loadLE32(bytes));
    blockAlign = loadLE16(bytes + 8);
    // The container width comes from the frame size, not from the stored bit depth. Stereo frames
    // of 6 bytes give 6 * 8 / 2 = 24 bits; 24-bit samples kept in stereo frames of 8 bytes give
    // 32, and realBitDepth remains 24.
    physicalBitDepth = blockAlign * 8 / channelCount;

    if (tag == WAVEFormatTagPCM || tag == WAVEFormatTagIEEE) {
        if (const long error = readWord(left, realBitDepth))
            return LUMO_ERROR_PASS(error, getFullName());
        isFloat = tag == WAVEFormatTagIEEE;
        channelMask = 0;
    } else if (tag == WAVEFormatTagEXTENSIBLE) {
        if (const long error = readWord(left, realBitDepth))
            return LUMO_ERROR_PASS(error, getFullName());
        if (realBitDepth == 0)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CWaveFile_readWAVEFormat_WaveExtError Unsupported extensible WAVE format.");
        int extensionSize = 0;
        if (const long error = readWord(left, extensionSize))
            return LUMO_ERROR_PASS(error, getFullName());
        if (extensionSize < 22)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CWaveFile_readWAVEFormat_WaveExtErrorSize Unsupported extensible WAVE format "
                              "(block size '%1').",
                              dec(extensionSize));
        if (const long error = checkDataLeft(left, 22))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = inStream->read(bytes, 22))
            return LUMO_ERROR_PASS(error, getFullName());
        // Replaces the depth read from the fixed part, which only served the zero test above, by
        // the number of valid bits. The 22 bytes are this 2-byte count, a 4-byte channel mask and
        // the 16-byte subformat.
        realBitDepth = loadLE16(bytes);
        channelMask = loadLE32(bytes + 2);
        const CGUID subFormat = guidFromBytes(bytes + 6);
        if (subFormat == KSDATAFORMAT_SUBTYPE_PCM)
            isFloat = false;
        else if (subFormat == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT)
            isFloat = true;
        else
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CWaveFile_readWAVEFormat_WaveExtFmtError Unsupported extensible WAVE format.");
    } else
        return LUMO_ERROR(0, getFullName(), "@lumostr_CWaveFile_readWAVEFormat_TagError Unsupported format tag '%1'.",
                          dec(tag));
    if (const long error = checkFormat())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// convertFrames() depends on these rules, as it treats whatever widths it does not test for as
// 64-bit float or 32-bit integer. Integer samples may use fewer bits than their container, such as
// 20 in 24, but float samples must fill it exactly.
long CWaveFile::checkFormatRules() const
{
    if (!isFloat) {
        if (physicalBitDepth != 8 && physicalBitDepth != 16 && physicalBitDepth != 24 && physicalBitDepth != 32)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CWaveFile_checkFormat_BitDepthError Unsupported physical bit depth '%1'.",
                              dec(physicalBitDepth));
        if (realBitDepth < 1 || realBitDepth > 32)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CWaveFile_checkFormat_RealBitDepthError Unsupported real bit depth '%1'.",
                              dec(realBitDepth));
        if (realBitDepth > physicalBitDepth)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CWaveFile_checkFormat_RealBitDepthError Real bit depth '%1' cannot be higher "
                              "than physical bit depth '%2'.",
                              dec(realBitDepth), dec(physicalBitDepth));
        return 0;
    }
    if (realBitDepth != 32 && realBitDepth != 64)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWaveFile_checkFormat_BitDepthIEEEError Unsupported IEEE floating point bit depth "
                          "'%1'.",
                          dec(realBitDepth));
    if (realBitDepth != physicalBitDepth)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWaveFile_checkFormat_BitDepthMismatch Real bit depth '%1' is not equal to physical "
                          "bit depth '%2'.",
                          dec(realBitDepth), dec(physicalBitDepth));
    return 0;
}

long CWaveFile::checkFormat()
{
    if (const long error = checkFormatRules())
        return LUMO_ERROR_PASS(error, getFullName());
    hasFormat = true;
    return 0;
}

// ---- Sample reading ----

void CWaveFile::sizeBuffer()
{
    // The 16-bit blockAlign of a loaded file cannot overflow this product: 65535 * 8192 is
    // 536862720. The buffer only grows, so a later file with smaller frames reuses it.
    const int bytes = blockAlign * BufferFrames;
    if (frameBuffer.getCapacity() < bytes)
        frameBuffer.allocinit(bytes);
}

// src points at the wanted channel's sample in the first frame, and out receives count consecutive
// values.
void CWaveFile::convertFrames(const unsigned char* src, double* out, int count) const
{
    const int stride = blockAlign;
    if (isFloat) {
        if (physicalBitDepth == 32)
            convertLoop(src, stride, out, count, [](const unsigned char* p) {
                float f;
                // Going through an integer and memcpy gives the right value on a host of either
                // byte order and asks for no alignment of p.
                const uint32_t bits = loadLE32(p);
                std::memcpy(&f, &bits, 4);
                return static_cast<double>(f);
            });
        else
            convertLoop(src, stride, out, count, [](const unsigned char* p) { return doubleFromBits(loadLE64(p)); });
        return;
    }
    switch (physicalBitDepth) {
    case 8:
        // 8-bit samples are unsigned with silence at 128: 0 becomes -1, 128 becomes 0 and 255
        // becomes 0.9921875.
        convertLoop(src, stride, out, count, [](const unsigned char* p) { return (p[0] - 128) * (1.0 / 128.0); });
        break;
    case 16:
        convertLoop(src, stride, out, count,
                    [](const unsigned char* p) { return static_cast<int16_t>(loadLE16(p)) * (1.0 / 32768.0); });
        break;
    case 24:
        convertLoop(src, stride, out, count, [](const unsigned char* p) {
            // The three bytes go into the upper 24 bits, so that the sample's sign bit becomes
            // that of the 32-bit integer. Bytes 00 00 40 give 0x40000000, which is 0.5, and 00 00
            // 80 give -1.
            const auto u = static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                static_cast<uint32_t>(p[2]) << 24;
            return static_cast<int32_t>(u) * (1.0 / 2147483648.0);
        });
        break;
    default:
        convertLoop(src, stride, out, count,
                    [](const unsigned char* p) { return static_cast<int32_t>(loadLE32(p)) * (1.0 / 2147483648.0); });
        break;
    }
}

// Alternates between refilling the buffer and converting from it. For 10000 frames wanted of a
// file of 9000, it converts 8192, then 808, finds nothing more and delivers 9000; the next call
// delivers -1. The refill comes before the test of wanted, so even a request for 0 frames reports
// -1 at the end.
long CWaveFile::readData(double* const* channels, int frames, int& delivered)
{
    int done = 0;
    int wanted = std::max(frames, 0);
    for (;;) {
        if (bufferPos == bufferFrames) {
            // The minimum is taken in 64 bits, and only the result, at most BufferFrames, is
            // narrowed to int.
            const int n = static_cast<int>(std::min<long long>(frameCount - fileFrame, BufferFrames));
            bufferPos = 0;
            bufferFrames = n;
            if (n <= 0) {
                bufferFrames = 0;
                delivered = done > 0 ? done : -1;
                return 0;
            }
            // The buffer counters already include these frames, so after a failed read they
            // describe data that never arrived. That is why setSamplePos() is needed before
            // reading on.
            if (const long error = inStream->read(frameBuffer.getPtr(), n * blockAlign))
                return LUMO_ERROR_PASS(error, getFullName());
            fileFrame += n;
        }
        if (wanted == 0) {
            delivered = done;
            return 0;
        }
        const int m = std::min(bufferFrames - bufferPos, wanted);
        const unsigned char* frame = frameBuffer.getPtr() + static_cast<ptrdiff_t>(bufferPos) * blockAlign;
        // Within a frame the channels lie side by side: in 24-bit stereo, channel 1 starts 3 bytes
        // in.
        const int sampleBytes = physicalBitDepth / 8;
        for (int c = 0; c < channelCount; ++c)
            if (channels[c] != nullptr)
                convertFrames(frame + sampleBytes * c, channels[c] + done, m);
        bufferPos += m;
        done += m;
        wanted -= m;
    }
}

long CWaveFile::readData(CStructArray<CBuffer<double, 48, CLumoMemAllocator>, 32>& buffers, int& delivered)
{
    // Has room for MaxChannels entries, the largest channelCount that readWAVEFormat() accepts.
    double* pointers[MaxChannels];
    for (int c = 0; c < channelCount; ++c)
        pointers[c] = buffers[c].getPtr();
    const int frames = buffers.getCount() > 0 ? buffers[0].getCapacity() : 0;
    if (const long error = readData(pointers, frames, delivered))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Uses up the buffered frames first and moves the stream only for the rest. With 100 frames
// buffered and 250 to skip, the stream moves by 150; the buffer is then empty, so the next
// readData() refills it from the new place.
long CWaveFile::skipData(int frames, int& skipped)
{
    int done = 0;
    int wanted = std::max(frames, 0);
    while (bufferPos != bufferFrames) {
        if (wanted == 0) {
            skipped = done;
            return 0;
        }
        const int m = std::min(bufferFrames - bufferPos, wanted);
        bufferPos += m;
        done += m;
        wanted -= m;
    }
    if (fileFrame >= frameCount) {
        skipped = done > 0 ? done : -1;
        return 0;
    }
    const int m = static_cast<int>(std::min<long long>(frameCount - fileFrame, wanted));
    // Stream skips count in int: a long skip goes in pieces of whole frames.
    const int piece = std::max(1, INT_MAX / blockAlign);
    for (int left = m; left > 0;) {
        // With blockAlign 4 a piece is at most 536870911 frames, or 2147483644 bytes, which still
        // fits an int.
        const int n = std::min(left, piece);
        if (const long error = inStream->skip(n * blockAlign))
            return LUMO_ERROR_PASS(error, getFullName());
        left -= n;
    }
    // Advanced only once the pieces are all skipped. After a failed skip it no longer matches the
    // stream until setSamplePos() sets both.
    fileFrame += m;
    skipped = done + m;
    return 0;
}

long CWaveFile::setSamplePos(long long position)
{
    // A position equal to frameCount is allowed and means the end of the data, where the next
    // readData() delivers -1.
    if (position < 0 || position > frameCount)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWaveFile_setSamplePos_BeyondEndError Changing read position (%1) beyond available "
                          "sample data (%2) is not allowed.",
                          dec(position), dec(frameCount));
    if (inStream == nullptr)
        return 0;
    sizeBuffer();
    // The buffer is dropped even if it holds the wanted frame, because the stream is about to move
    // and the buffered frames would no longer lie just before fileFrame.
    bufferFrames = 0;
    bufferPos = 0;
    fileFrame = position;
    // The product is 64-bit because position is. With dataStart 44 and blockAlign 4, frame 100 is
    // at byte 444.
    if (const long error = inStream->setPosition(dataStart + position * blockAlign))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
