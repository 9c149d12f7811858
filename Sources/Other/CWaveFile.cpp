#include "CWaveFile.h"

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

namespace {

constexpr uint32_t fourcc(const char (&t)[5])
{
    return static_cast<uint32_t>(static_cast<unsigned char>(t[0])) |
        static_cast<uint32_t>(static_cast<unsigned char>(t[1])) << 8 |
        static_cast<uint32_t>(static_cast<unsigned char>(t[2])) << 16 |
        static_cast<uint32_t>(static_cast<unsigned char>(t[3])) << 24;
}

constexpr uint32_t TagRIFF = fourcc("RIFF");
constexpr uint32_t TagRF64 = fourcc("RF64");
constexpr uint32_t TagRiff64 = fourcc("riff");
constexpr uint32_t TagWAVE = fourcc("WAVE");
constexpr uint32_t TagFmt = fourcc("fmt ");
constexpr uint32_t TagData = fourcc("data");
constexpr uint32_t TagDS64 = fourcc("ds64");
constexpr uint32_t TagCue = fourcc("cue ");
constexpr uint32_t TagLIST = fourcc("LIST");
constexpr uint32_t TagSmpl = fourcc("smpl");
constexpr uint32_t TagBext = fourcc("bext");
constexpr uint32_t TagINFO = fourcc("INFO");
constexpr uint32_t TagAdtl = fourcc("adtl");
constexpr uint32_t TagLabl = fourcc("labl");
constexpr uint32_t TagLtxt = fourcc("ltxt");
constexpr uint32_t TagRgn = fourcc("rgn ");
constexpr uint32_t TagJunk = fourcc("junk");
// Identifying numbers of the two Wave64 chunks that have no RIFF tag.
constexpr uint32_t IdWave64List = 1;
constexpr uint32_t IdWave64Marker = 2;

CString dec(long long value)
{
    return CString::itos<long long>(value);
}

// Halves away from zero, saturating, NaN giving 0: rates and positions come from callers and
// files, and a conversion out of range would be undefined.
long long roundSaturated(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 9.2e18)
        return LLONG_MAX;
    if (v <= -9.2e18)
        return LLONG_MIN;
    return static_cast<long long>(std::round(v));
}

// a + b clamped to the signed 64-bit range.
long long addSaturated(long long a, long long b)
{
    long long r;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? LLONG_MAX : LLONG_MIN;
    return r;
}

CWaveFile::CGUID guidFromBytes(const unsigned char* p)
{
    CWaveFile::CGUID g;
    g.data1 = loadLE32(p);
    g.data2 = loadLE16(p + 4);
    g.data3 = loadLE16(p + 6);
    std::memcpy(g.data4, p + 8, 8);
    return g;
}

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

long writeTagAndSize(COutputStream& stream, uint32_t tag, long long size)
{
    unsigned char header[8];
    storeTag(header, tag);
    storeLE32(header + 4, static_cast<uint32_t>(size));
    return stream.write(header, 8);
}

// Sample conversions by container width; src steps by the frame size.
template <class Decode>
void convertLoop(const unsigned char* src, int stride, double* out, int count, Decode decode)
{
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

void CWaveFile::CDitherGen::seed(int32_t s)
{
    int ij = s % 31329;
    int kl = (s / 31329) % 30082;
    if (ij < 0 || ij > 31328 || kl < 0 || kl > 30081) {
        ij = 1802;
        kl = 9373;
    }
    int i = (ij / 177) % 177 + 2;
    int j = ij % 177 + 2;
    int k = (kl / 169) % 178 + 1;
    int l = kl % 169;
    for (int n = 1; n <= 97; ++n) {
        double sum = 0.0;
        double t = 0.5;
        for (int bit = 0; bit < 24; ++bit) {
            const int m = (((i * j) % 179) * k) % 179;
            i = j;
            j = k;
            k = m;
            l = (53 * l + 1) % 169;
            if ((l * m) % 64 >= 32)
                sum += t;
            t *= 0.5;
        }
        u[n] = sum;
    }
    u[0] = 0.0;
    c = 362436.0 / 16777216.0;
    cd = 7654321.0 / 16777216.0;
    cm = 16777213.0 / 16777216.0;
    i97 = 97;
    j97 = 33;
}

CWaveFile::~CWaveFile()
{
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
    if (const long error = fileReader.open(path, false))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = loadFile(&fileReader))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWaveFile::loadFile(CPosInputStream* stream)
{
    if (const long error = loadInner(stream)) {
        // A failed load reads as an empty file: no frame can be reached through it.
        frameCount = 0;
        streamFrame = 0;
        bufferFrames = 0;
        bufferPos = 0;
        return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

long CWaveFile::loadInner(CPosInputStream* stream)
{
    inStream = stream;
    hasFormat = false;
    hasData = false;
    hasDS64 = false;
    ds64DataSize = 0;
    frameCount = 0;
    streamFrame = 0;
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
        if (const long error = stream->setPosition(0))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = readGUID(guid))
            return LUMO_ERROR_PASS(error, getFullName());
        if (guid == W64CHUNKID_RIFF) {
            unsigned char bytes[8];
            if (const long error = stream->read(bytes, 8))
                return LUMO_ERROR_PASS(error, getFullName());
            const auto total = static_cast<long long>(loadLE64(bytes));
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
    const long long frames = dataLength / blockAlign;
    if (frames < 0)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWaveFile_setSamplePos_BeyondEndError Changing read position (%1) beyond "
                          "available sample data (%2) is not allowed.",
                          "0", dec(frames));
    // The walk trusts the sizes the file announces; the frames must also be in the stream
    // before a reader is sized or a caller allocates for them.
    if (streamSize >= 0) {
        const long long present = std::max(0LL, streamSize - dataStart);
        if (frames > present / blockAlign || frames > INT_MAX)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CWaveFile_checkDataLeft_DataError Data composition error (left %1, required %2).",
                              dec(present), dec(dataLength));
    }
    frameCount = frames;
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
    samplerData = nullptr;
    bwfExtension = nullptr;
}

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

long CWaveFile::readGUID(CGUID& guid)
{
    unsigned char bytes[16];
    if (const long error = inStream->read(bytes, 16))
        return LUMO_ERROR_PASS(error, getFullName());
    guid = guidFromBytes(bytes);
    return 0;
}

long CWaveFile::readWAVE(long long& left)
{
    const bool riffSizeUndefined = isRF64 && left == MaxRiffSize;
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
                if (riffSizeUndefined)
                    left = std::min(addSaturated(left, addSaturated(riffSize, -MaxRiffSize)), LLONG_MAX / 2);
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
        if (const long pad = (8 - size % 8) % 8) {
            if (const long error = checkDataLeft(left, pad))
                return LUMO_ERROR_PASS(error, getFullName());
            end += pad;
        }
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

// ---- Metadata ----

long CWaveFile::readText8(CString& text, long long count)
{
    if (const long error = checkStreamHolds(count))
        return LUMO_ERROR_PASS(error, getFullName());
    const int n = static_cast<int>(count);
    CBuffer<unsigned char, 48> scratch;
    scratch.allocinit(n);
    if (const long error = inStream->read(scratch.getPtr(), n))
        return LUMO_ERROR_PASS(error, getFullName());
    const auto* bytes = reinterpret_cast<const char*>(scratch.getPtr());
    text.assign(bytes, static_cast<int>(strnlen(bytes, static_cast<size_t>(n))));
    return 0;
}

long CWaveFile::readBWFString(CString& text, long long count, long long& left)
{
    if (count == 0) {
        text.assign("", 0);
        return 0;
    }
    if (count > MaxTextBytes)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWaveFile_readBWFString_StringTooLong Invalid or unsupported textual string "
                          "detected (l=%1).",
                          dec(count));
    if (const long error = checkDataLeft(left, count))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = readText8(text, count))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWaveFile::readUnicodeString(CString& text, long long count, long long& left)
{
    if (count > MaxTextBytes)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWaveFile_readUnicodeString_StringTooLong Invalid or unsupported textual string "
                          "detected (l=%1).",
                          dec(count));
    if (const long error = checkDataLeft(left, count))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = checkStreamHolds(count))
        return LUMO_ERROR_PASS(error, getFullName());
    const int n = static_cast<int>(count);
    CBuffer<unsigned char, 48> scratch;
    scratch.allocinit(n);
    if (const long error = inStream->read(scratch.getPtr(), n))
        return LUMO_ERROR_PASS(error, getFullName());
    const unsigned char* p = scratch.getPtr();
    int units = 0;
    bool wide = false;
    for (; units < n / 2; ++units) {
        const int code = loadLE16(p + 2 * units);
        if (code == 0)
            break;
        wide = wide || code > 255;
    }
    if (wide) {
        wchar_t* out = text.setLengthInitWideChar(units);
        for (int i = 0; i < units; ++i)
            out[i] = static_cast<wchar_t>(loadLE16(p + 2 * i));
    } else {
        char* out = text.setLengthInitASCII(units);
        for (int i = 0; i < units; ++i)
            out[i] = static_cast<char>(loadLE16(p + 2 * i));
    }
    return 0;
}

long CWaveFile::readWAVEBWF(long long size)
{
    bwfExtension = new CBWFExtension();
    CBWFExtension& ext = *bwfExtension;
    long long left = size;
    struct Field {
        CString* text;
        int width;
    };
    const Field fields[] = { { &ext.description, 256 }, { &ext.originator, 32 }, { &ext.originatorReference, 32 },
                             { &ext.originationDate, 10 }, { &ext.originationTime, 8 } };
    for (const Field& f : fields)
        if (const long error = readBWFString(*f.text, f.width, left))
            return LUMO_ERROR_PASS(error, getFullName());
    unsigned char bytes[8];
    if (const long error = readCharged(left, bytes, 8))
        return LUMO_ERROR_PASS(error, getFullName());
    ext.timeReference = static_cast<long long>(loadLE64(bytes));
    if (const long error = readWord(left, ext.version))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = checkDataLeft(left, 64))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = inStream->read(ext.umid, 64))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = checkDataLeft(left, 190))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = inStream->skip(190))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = readBWFString(ext.codingHistory, left, left))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWaveFile::readWAVECuePoints(long long size)
{
    long long left = size;
    long long count = 0;
    if (const long error = readCount(left, count))
        return LUMO_ERROR_PASS(error, getFullName());
    for (long long i = 0; i < count; ++i) {
        unsigned char entry[24];
        if (const long error = readCharged(left, entry, 24))
            return LUMO_ERROR_PASS(error, getFullName());
        if (loadLE32(entry + 8) != TagData)
            continue;
        CCuePoint& cue = cuePoints.add();
        cue.id = loadLE32(entry);
        cue.position = loadLE32(entry + 4);
        cue.chunkId = TagData;
    }
    return 0;
}

void CWaveFile::setInfoText(const CString& key, const CString& text)
{
    if (key == "INAM")
        infoName = text;
    else if (key == "ICOP")
        infoCopyright = text;
    else if (key == "ICMT")
        infoComment = text;
    else
        infoTexts[key] = text;
}

long CWaveFile::readWAVELIST(long long size)
{
    long long left = size;
    long long type = 0;
    if (const long error = readCount(left, type))
        return LUMO_ERROR_PASS(error, getFullName());
    if (type != TagINFO && type != TagAdtl)
        return 0;
    streamPos += 4;
    while (left > 8) {
        uint32_t id = 0;
        long long subSize = 0;
        long long end = 0;
        if (const long error = readDataHeader(left, id, subSize, end, true))
            return LUMO_ERROR_PASS(error, getFullName());
        long error = 0;
        if (type == TagINFO) {
            if (subSize > MaxTextBytes)
                return LUMO_ERROR(0, getFullName(),
                                  "@lumostr_CWaveFile_readWAVELIST_StringTooLong Invalid or unsupported textual string "
                                  "detected (l=%1).",
                                  dec(subSize));
            unsigned char keyBytes[4];
            storeLE32(keyBytes, id);
            CString key;
            key.assign(reinterpret_cast<const char*>(keyBytes), 4);
            CString text;
            error = readText8(text, subSize);
            if (error == 0)
                setInfoText(key, text);
        } else if (id == TagLabl)
            error = readWAVEListADTLlabl(subSize);
        else if (id == TagLtxt)
            error = readWAVEListADTLltxt(subSize);
        if (error)
            return LUMO_ERROR_PASS(error, getFullName());
        if (left > 8) {
            if (const long error2 = inStream->setPosition(end))
                return LUMO_ERROR_PASS(error2, getFullName());
        }
        streamPos = end;
    }
    return 0;
}

namespace {

CWaveFile::CCuePoint* findCuePoint(CStructArray<CWaveFile::CCuePoint, 32>& cues, long long id)
{
    for (int i = 0; i < cues.getCount(); ++i)
        if (cues[i].id == id)
            return &cues[i];
    return nullptr;
}

} // namespace

long CWaveFile::readWAVEListADTLlabl(long long size)
{
    long long left = size;
    if (const long error = checkDataLeft(left, 4))
        return LUMO_ERROR_PASS(error, getFullName());
    if (left <= 1)
        return 0;
    long long name = 0;
    if (const long error = inStream->readDWord32LE(name))
        return LUMO_ERROR_PASS(error, getFullName());
    CCuePoint* cue = findCuePoint(cuePoints, name);
    if (cue == nullptr)
        return 0;
    if (left > MaxTextBytes)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWaveFile_readWAVEListADTLlabl_StringTooLong Invalid or unsupported textual "
                          "string detected (l=%1).",
                          dec(left));
    if (const long error = readText8(cue->label, left))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWaveFile::readWAVEListADTLltxt(long long size)
{
    long long left = size;
    if (const long error = checkDataLeft(left, 12))
        return LUMO_ERROR_PASS(error, getFullName());
    if (left <= 1)
        return 0;
    unsigned char bytes[12];
    if (const long error = inStream->read(bytes, 12))
        return LUMO_ERROR_PASS(error, getFullName());
    if (loadLE32(bytes + 8) != TagRgn)
        return 0;
    if (CCuePoint* cue = findCuePoint(cuePoints, loadLE32(bytes)))
        cue->length = loadLE32(bytes + 4);
    return 0;
}

long CWaveFile::readWAVEsmpl(long long size)
{
    long long left = size;
    if (const long error = checkDataLeft(left, 36))
        return LUMO_ERROR_PASS(error, getFullName());
    samplerData = new CSamplerData();
    CSamplerData& sampler = *samplerData;
    unsigned char bytes[36];
    if (const long error = inStream->read(bytes, 36))
        return LUMO_ERROR_PASS(error, getFullName());
    long long* const header[] = { &sampler.manufacturer, &sampler.product, &sampler.samplePeriod,
                                  &sampler.midiUnityNote, &sampler.midiPitchFraction, &sampler.smpteFormat,
                                  &sampler.smpteOffset };
    for (int i = 0; i < 7; ++i)
        *header[i] = loadLE32(bytes + 4 * i);
    const long long loops = loadLE32(bytes + 28);
    const long long dataBytes = loadLE32(bytes + 32);
    if (loops > MaxSampleLoops)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWaveFile_readWAVEsmpl_TooManyLoops Invalid or unsupported number of sample loops "
                          "detected (c=%1).",
                          dec(loops));
    if (dataBytes > MaxSamplerDataBytes)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWaveFile_readWAVEsmpl_SamplerDataTooLong Invalid or unsupported sampler data "
                          "detected (l=%1).",
                          dec(dataBytes));
    if (const long error = checkDataLeft(left, 24 * loops))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = checkStreamHolds(24 * loops))
        return LUMO_ERROR_PASS(error, getFullName());
    sampler.loops.setItemCount(static_cast<int>(loops));
    for (int i = 0; i < loops; ++i) {
        unsigned char entry[24];
        if (const long error = inStream->read(entry, 24))
            return LUMO_ERROR_PASS(error, getFullName());
        CSampleLoop& loop = sampler.loops[i];
        loop.cuePointId = loadLE32(entry);
        loop.type = loadLE32(entry + 4);
        loop.start = loadLE32(entry + 8);
        loop.end = loadLE32(entry + 12);
        loop.fraction = loadLE32(entry + 16);
        loop.playCount = loadLE32(entry + 20);
    }
    if (dataBytes > 0) {
        if (const long error = checkDataLeft(left, dataBytes))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = checkStreamHolds(dataBytes))
            return LUMO_ERROR_PASS(error, getFullName());
        sampler.data.allocinit(static_cast<int>(dataBytes));
        if (const long error = inStream->read(sampler.data.getPtr(), static_cast<int>(dataBytes)))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

long CWaveFile::readWAVEMARKER64(long long size)
{
    long long left = size;
    long long count = 0;
    if (const long error = readCount(left, count))
        return LUMO_ERROR_PASS(error, getFullName());
    for (long long i = 0; i < count; ++i) {
        unsigned char marker[32];
        if (const long error = readCharged(left, marker, 32))
            return LUMO_ERROR_PASS(error, getFullName());
        CCuePoint& cue = cuePoints.add();
        cue.id = loadLE32(marker);
        cue.position = static_cast<long long>(loadLE64(marker + 8));
        cue.length = std::max(0LL, static_cast<long long>(loadLE64(marker + 16)));
        cue.chunkId = TagData;
        if (const long error = readUnicodeString(cue.label, loadLE32(marker + 24), left))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

long CWaveFile::readWAVELIST64(long long size)
{
    long long left = size;
    long long count = 0;
    if (const long error = readCount(left, count))
        return LUMO_ERROR_PASS(error, getFullName());
    for (long long i = 0; i < count; ++i) {
        unsigned char entry[8];
        if (const long error = readCharged(left, entry, 8))
            return LUMO_ERROR_PASS(error, getFullName());
        CString key;
        key.assign(reinterpret_cast<const char*>(entry), 4);
        CString text;
        if (const long error = readUnicodeString(text, loadLE32(entry + 4), left))
            return LUMO_ERROR_PASS(error, getFullName());
        setInfoText(key, text);
    }
    return 0;
}

// ---- Sample reading ----

void CWaveFile::sizeBuffer()
{
    const int bytes = blockAlign * BufferFrames;
    if (readBuffer.getCapacity() < bytes)
        readBuffer.allocinit(bytes);
}

void CWaveFile::convertFrames(const unsigned char* src, double* out, int count) const
{
    const int stride = blockAlign;
    if (isFloat) {
        if (physicalBitDepth == 32)
            convertLoop(src, stride, out, count, [](const unsigned char* p) {
                float f;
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
        convertLoop(src, stride, out, count, [](const unsigned char* p) { return (p[0] - 128) * (1.0 / 128.0); });
        break;
    case 16:
        convertLoop(src, stride, out, count,
                    [](const unsigned char* p) { return static_cast<int16_t>(loadLE16(p)) * (1.0 / 32768.0); });
        break;
    case 24:
        convertLoop(src, stride, out, count, [](const unsigned char* p) {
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

long CWaveFile::readData(double* const* channels, int frames, int& delivered)
{
    int done = 0;
    int wanted = std::max(frames, 0);
    for (;;) {
        if (bufferPos == bufferFrames) {
            const int n = static_cast<int>(std::min<long long>(frameCount - streamFrame, BufferFrames));
            bufferPos = 0;
            bufferFrames = n;
            if (n <= 0) {
                bufferFrames = 0;
                delivered = done > 0 ? done : -1;
                return 0;
            }
            if (const long error = inStream->read(readBuffer.getPtr(), n * blockAlign))
                return LUMO_ERROR_PASS(error, getFullName());
            streamFrame += n;
        }
        if (wanted == 0) {
            delivered = done;
            return 0;
        }
        const int m = std::min(bufferFrames - bufferPos, wanted);
        const unsigned char* frame = readBuffer.getPtr() + static_cast<ptrdiff_t>(bufferPos) * blockAlign;
        const int sampleBytes = physicalBitDepth / 8;
        for (int c = 0; c < channelCount; ++c)
            convertFrames(frame + sampleBytes * c, channels[c] + done, m);
        bufferPos += m;
        done += m;
        wanted -= m;
    }
}

long CWaveFile::readData(CStructArray<CBuffer<double, 48, CLumoMemAllocator>, 32>& buffers, int& delivered)
{
    double* pointers[MaxChannels];
    for (int c = 0; c < channelCount; ++c)
        pointers[c] = buffers[c].getPtr();
    const int frames = buffers.getCount() > 0 ? buffers[0].getCapacity() : 0;
    if (const long error = readData(pointers, frames, delivered))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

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
    if (streamFrame >= frameCount) {
        skipped = done > 0 ? done : -1;
        return 0;
    }
    const int m = static_cast<int>(std::min<long long>(frameCount - streamFrame, wanted));
    // Stream skips count in int: a long skip goes in pieces of whole frames.
    const int piece = std::max(1, INT_MAX / blockAlign);
    for (int left = m; left > 0;) {
        const int n = std::min(left, piece);
        if (const long error = inStream->skip(n * blockAlign))
            return LUMO_ERROR_PASS(error, getFullName());
        left -= n;
    }
    streamFrame += m;
    skipped = done + m;
    return 0;
}

long CWaveFile::setSamplePos(long long position)
{
    if (position < 0 || position > frameCount)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWaveFile_setSamplePos_BeyondEndError Changing read position (%1) beyond available "
                          "sample data (%2) is not allowed.",
                          dec(position), dec(frameCount));
    if (inStream == nullptr)
        return 0;
    sizeBuffer();
    bufferFrames = 0;
    bufferPos = 0;
    streamFrame = position;
    if (const long error = inStream->setPosition(dataStart + position * blockAlign))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// ---- Writing ----

void CWaveFile::inheritFormat(const CWaveFile& other)
{
    isFloat = other.isFloat;
    sampleRate = other.sampleRate;
    blockAlign = other.blockAlign;
    channelCount = other.channelCount;
    physicalBitDepth = other.physicalBitDepth;
    realBitDepth = other.realBitDepth;
    channelMask = other.channelMask;
}

void CWaveFile::inheritCuePoints(const CWaveFile& other)
{
    const double rate = sampleRate;
    const double otherRate = other.sampleRate;
    auto convert = [rate, otherRate](long long& value) {
        value = roundSaturated(static_cast<double>(value) * rate / otherRate);
    };
    cuePoints = other.cuePoints;
    for (int i = 0; i < cuePoints.getCount(); ++i) {
        convert(cuePoints[i].position);
        convert(cuePoints[i].length);
    }
    if (!other.samplerData.isEmpty()) {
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

long CWaveFile::checkSaveFormat()
{
    if (channelCount < 1 || channelCount > MaxChannels)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWaveFile_readWAVEFormat_ChannelCountError Unsupported channel count '%1'.",
                          dec(channelCount));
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
    isSaving = false;
    // An inconsistent record would make the conversions write past the frame buffer.
    if (const long error = checkSaveFormat())
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = fileWriter.open(path, false))
        return LUMO_ERROR_PASS(error, getFullName());
    isWave64 = false;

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

    if (const long error = fileWriter.getPosition(dataChunkPos))
        return LUMO_ERROR_PASS(error, getFullName());
    streamFrame = 0;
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

long CWaveFile::writeWAVEFormat(bool forceExtensible)
{
    const bool extensible = forceExtensible || channelMask != 0;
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
    storeLE32(p + 8, static_cast<uint32_t>(static_cast<unsigned long long>(rate) * static_cast<unsigned>(blockAlign)));
    storeLE16(p + 12, static_cast<uint16_t>(blockAlign));
    storeLE16(p + 14, static_cast<uint16_t>(realBitDepth));
    if (extensible) {
        storeLE16(p + 16, 22);
        storeLE16(p + 18, static_cast<uint16_t>(realBitDepth));
        storeLE32(p + 20, static_cast<uint32_t>(channelMask));
        storeGUID(p + 24, isFloat ? KSDATAFORMAT_SUBTYPE_IEEE_FLOAT : KSDATAFORMAT_SUBTYPE_PCM);
    }
    if (const long error = fileWriter.write(chunk, 8 + size))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWaveFile::writeBWFString(COutputStream& stream, const CString& text, int width)
{
    const int n = std::min(text.getLength(), width);
    if (const long error = writeTextBytes(stream, text, n))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = writeZeros(stream, width - n))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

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
    if (text.isEmpty() || text.isWideChar())
        return 0;
    uint32_t tag = 0;
    for (int i = 0; i < 4 && i < id.getLength(); ++i)
        tag += static_cast<uint32_t>(id[i]) << (8 * i);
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
    writeShift = physicalBitDepth - realBitDepth;
    writeScale = std::ldexp(1.0, realBitDepth - 1);
    while (ditherGens.getCount() > channelCount) {
        delete ditherGens[ditherGens.getCount() - 1];
        ditherGens.setItemCount(ditherGens.getCount() - 1);
    }
    while (ditherGens.getCount() < channelCount)
        ditherGens.add(new CDitherGen());
    // One atomic step per file: files started on different threads never share a seed.
    const auto base = static_cast<uint32_t>(rndinit.fetch_add(channelCount));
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
    const long long loPre = Min >> shift;
    const long long mul = 1LL << shift;
    // Beyond this every value clips whatever its rounding, and the integer arithmetic below
    // stays exact.
    constexpr double Far = 2251799813685248.0; // 2^51
    for (int i = 0; i < count; ++i, out += stride) {
        const double r1 = gen.draw();
        const double r2 = gen.draw();
        const double d = (r1 + r2) * 16777216.0 / 16777215.0 - 1.0;
        const double x = samples[i];
        const double v = d + x * scale;
        long long q;
        if (v > -Far && v < Far) {
            // Halves away from zero, without branches on the dithered value's sign or fraction.
            if constexpr (Bytes <= 2)
                q = static_cast<long long>(v + (0.5 - static_cast<double>(v < 0.0)));
            else {
                q = static_cast<long long>(v);
                const double frac = v - static_cast<double>(q);
                q += static_cast<long long>(frac >= 0.5) - static_cast<long long>(frac <= -0.5);
            }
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

void CWaveFile::writeDataToBufInterleaved(int channel, const double* samples, unsigned char* frames, int count)
{
    const int stride = blockAlign;
    unsigned char* out = frames + channel * (physicalBitDepth / 8);
    if (isFloat) {
        if (physicalBitDepth == 32)
            for (int i = 0; i < count; ++i, out += stride) {
                const auto f = static_cast<float>(samples[i]);
                uint32_t bits;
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
    default:
        writeIntSamples<4>(gen, samples, out, stride, count, writeScale, writeShift, clipCount, clipPeak);
        break;
    }
}

long CWaveFile::flushBuffer(int frames)
{
    if (const long error = fileWriter.write(readBuffer.getPtr(), frames * blockAlign))
        return LUMO_ERROR_PASS(error, getFullName());
    streamFrame += frames;
    return 0;
}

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
        const int n = std::min(BufferFrames - bufferPos, frames - done);
        unsigned char* frame = readBuffer.getPtr() + static_cast<ptrdiff_t>(bufferPos) * blockAlign;
        for (int c = 0; c < channelCount; ++c)
            writeDataToBufInterleaved(c, channels[c] + done, frame, n);
        bufferPos += n;
        done += n;
    }
}

long CWaveFile::finalize()
{
    if (!isSaving)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CWaveFile_finalize_NotSaving No file was started with saveFile to finish.");
    if (bufferPos > 0) {
        if (const long error = flushBuffer(bufferPos))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    const long long dataBytes = streamFrame * blockAlign;
    if (const long error = alignOutStream(fileWriter, dataBytes))
        return LUMO_ERROR_PASS(error, getFullName());

    if (!cuePoints.isEmpty()) {
        CWriteSeqBuffer body(256);
        bool anyLength = false;
        for (int i = 0; i < cuePoints.getCount(); ++i) {
            const CCuePoint& cue = cuePoints[i];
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
        body.clear();

        if (anyLength)
            for (int i = 0; i < cuePoints.getCount(); ++i) {
                const CCuePoint& cue = cuePoints[i];
                if (cue.length == 0)
                    continue;
                unsigned char ltxt[28] = {};
                storeTag(ltxt, TagLtxt);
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
            storeLE32(labl + 4, static_cast<uint32_t>(length + 5));
            storeLE32(labl + 8, static_cast<uint32_t>(cue.id));
            body.write(labl, 12);
            writeTextBytes(body, cue.label, length);
            writeZeros(body, (length + 1) % 2 == 1 ? 2 : 1);
        }
        storeTag(header, TagLIST);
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
        const int bytes = sampler.data.getCapacity();
        CWriteSeqBuffer body(256);
        unsigned char header[44];
        storeTag(header, TagSmpl);
        storeLE32(header + 4, static_cast<uint32_t>(36 + 24LL * loops + bytes));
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
    const long long riffSize = fileSize - 8;
    unsigned char word[4];
    auto patch32 = [this, &word](long long offset, uint32_t value) -> long {
        storeLE32(word, value);
        if (const long error = fileWriter.setPosition(offset))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = fileWriter.write(word, 4))
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    };
    if (riffSize < riffSizeLimit) {
        if (const long error = patch32(4, static_cast<uint32_t>(riffSize)))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = patch32(dataChunkPos + 4, static_cast<uint32_t>(dataBytes)))
            return LUMO_ERROR_PASS(error, getFullName());
    } else {
        if (const long error = patch32(4, 0xFFFFFFFFu))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = patch32(dataChunkPos + 4, 0xFFFFFFFFu))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = patch32(0, TagRF64))
            return LUMO_ERROR_PASS(error, getFullName());
        // The "ds64" chunk takes exactly the place of the reserved "junk" chunk.
        unsigned char ds64[36];
        storeTag(ds64, TagDS64);
        storeLE32(ds64 + 4, 28);
        storeLE64(ds64 + 8, static_cast<uint64_t>(riffSize));
        storeLE64(ds64 + 16, static_cast<uint64_t>(dataBytes));
        storeLE64(ds64 + 24, static_cast<uint64_t>(streamFrame));
        storeLE32(ds64 + 32, 0);
        if (const long error = fileWriter.setPosition(12))
            return LUMO_ERROR_PASS(error, getFullName());
        if (const long error = fileWriter.write(ds64, 36))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    isSaving = false;
    if (const long error = fileWriter.close())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
