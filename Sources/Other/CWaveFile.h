#pragma once
// Sound files: reads RIFF, RF64 and Wave64 wave files of integer PCM (8, 16, 24, 32 bits) and
// IEEE float (32, 64 bits), plain or extensible, with their metadata; writes RIFF wave files
// that become RF64 when they outgrow 32-bit sizes.
//
// Reading: loadFile() walks the container and leaves the reader at frame 0; the format record
// (isFloat .. channelMask) and frameCount then describe the file. readData() delivers frames
// de-interleaved as doubles, integers scaled by their container width to -1 .. 1; skipData()
// and setSamplePos() move. A stream handed to loadFile() stays the caller's and must outlive
// the reading. Every length in the file is charged against the bytes its container announces,
// and for streams that know their size (files, memory) the sample data must be present before
// anything is allocated for it: damaged files fail with an error chain, never with a crash or
// a huge allocation.
//
// Writing: set the format record and the metadata (or inherit them from a loaded file), then
// saveFile(), writeData() any number of times and finalize(). Integer samples get one LSB of
// triangular dither per channel and are clipped and counted (clipCount, clipPeak); float
// samples are stored as they are.
//
// One thread uses an object at a time; the only shared state is the dither seed counter.
//
// The class spans files by concern: CWaveFile.cpp walks the container and reads samples,
// CWaveFileMetadata.cpp reads the metadata chunks, CWaveFileWriter.cpp writes.
#include "CArray.h"
#include "CBuffer.h"
#include "CCueIdIndex.h"
#include "CFileReader.h"
#include "CFileWriter.h"
#include "CMap.h"
#include "CPtrKeeper.h"
#include "CRanmarGen.h"
#include "CString.h"
#include "CStructArray.h"

#include <atomic>
#include <cstdint>

namespace lumo {

class COutputStream;

class CWaveFile : public CCheckedObject {
public:
    // A Wave64 identifier: data1 to data3 are stored little-endian, data4 as it is.
    struct CGUID {
        uint32_t data1;
        uint16_t data2;
        uint16_t data3;
        unsigned char data4[8];

        bool operator==(const CGUID& other) const;
    };

    // Broadcast-wave extension ("bext"); the fixed part of the chunk is 602 bytes.
    struct CBWFExtension : public CCheckedObject {
        CString description;
        CString originator;
        CString originatorReference;
        CString originationDate;
        CString originationTime;
        long long timeReference = 0;
        int version = 0;
        unsigned char umid[64] = {};
        CString codingHistory;
    };

    // A cue point, a region when length is above 0; id links it to labels and loops.
    struct CCuePoint : public CCheckedObject {
        long long id = 0;
        long long position = 0;
        long long chunkId = 0;
        long long length = 0;
        CString label;
    };

    struct CSampleLoop : public CCheckedObject {
        long long cuePointId = 0;
        long long type = 0;
        long long start = 0;
        long long end = 0;
        long long fraction = 0;
        long long playCount = 0;
    };

    // Sampler chunk ("smpl"); every number is the unsigned 32-bit value of the file.
    struct CSamplerData : public CCheckedObject {
        long long manufacturer = 0;
        long long product = 0;
        long long samplePeriod = 0;
        long long midiUnityNote = 0;
        long long midiPitchFraction = 0;
        long long smpteFormat = 0;
        long long smpteOffset = 0;
        CStructArray<CSampleLoop, 32> loops;
        // The sampler-specific bytes; the capacity is their count.
        CBuffer<unsigned char, 48> data;

        void copyFrom(const CSamplerData& other);
    };

    // One dither generator per channel.
    using CDitherGen = CRanmarGen;

    static const CGUID W64CHUNKID_RIFF;
    static const CGUID W64CHUNKID_WAVE;
    static const CGUID W64CHUNKID_FMT;
    static const CGUID W64CHUNKID_DATA;
    static const CGUID W64CHUNKID_BEXT;
    static const CGUID W64CHUNKID_LIST2;
    static const CGUID W64CHUNKID_MARKER;
    static const CGUID KSDATAFORMAT_SUBTYPE_PCM;
    static const CGUID KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;

    static constexpr int WAVEFormatTagPCM = 1;
    static constexpr int WAVEFormatTagIEEE = 3;
    static constexpr int WAVEFormatTagEXTENSIBLE = 65534;

    static constexpr int MaxChannels = 256;
    // Frames moved per stream read or file write.
    static constexpr int BufferFrames = 8192;
    // Longest text, sampler table and sampler data a file may carry.
    static constexpr int MaxTextBytes = 131072;
    static constexpr long long MaxSampleLoops = 8192;
    static constexpr long long MaxSamplerDataBytes = 1048576;
    // The largest RIFF size; the 32-bit size fields of RF64 files hold it as a placeholder.
    static constexpr long long MaxRiffSize = 4294967295LL;

    // Seed of the next dither generator: set from the clock at program load, advanced by
    // channelCount at every dither initialisation.
    static std::atomic<int32_t> rndinit;

    CWaveFile() = default;
    // Closes both files; a failure to close goes to the log.
    ~CWaveFile();
    CWaveFile(const CWaveFile&) = delete;
    CWaveFile& operator=(const CWaveFile&) = delete;

    // ---- Reading ----

    // Opens the file read-only and loads it.
    long loadFile(const CString& path);
    // The stream stands at its position 0, the first byte of the file. Metadata of an earlier
    // load is cleared first.
    long loadFile(CPosInputStream* stream);
    // Closes the file that loadFile(path) opened; a caller's stream is left alone.
    long closeInFile();

    // Up to frames frames into channelCount arrays; delivered is the count written, or -1 once
    // the data is exhausted. A null array passes its channel over. On a failure delivered is
    // not written and the reader must be repositioned with setSamplePos() before reading on.
    long readData(double* const* channels, int frames, int& delivered);
    // As many frames as the first buffer holds, into the first channelCount buffers (each at
    // least as long as the first).
    long readData(CStructArray<CBuffer<double, 48, CLumoMemAllocator>, 32>& buffers, int& delivered);
    // Up to frames frames passed over; skipped is -1 once the data is exhausted.
    long skipData(int frames, int& skipped);
    // Makes frame position (0 to frameCount) the next one read.
    long setSamplePos(long long position);

    // ---- Writing ----

    void inheritFormat(const CWaveFile& other);
    // Copies the cue points, sampler data and broadcast-wave record, positions converted from
    // other's rate to this object's sampleRate (set the rate first).
    void inheritCuePoints(const CWaveFile& other);
    void inheritInfo(const CWaveFile& other);

    // Checks the format record, creates the file and writes everything up to the first sample.
    long saveFile(const CString& path);
    // Appends frames from channelCount arrays.
    long writeData(const double* const* channels, int frames);
    // Writes the buffered frames and the metadata, patches the sizes (RF64 when the RIFF size
    // reaches riffSizeLimit) and closes the file.
    long finalize();
    // Seeds one dither generator per channel from rndinit and sets writeScale and writeShift.
    void initDither();

    // Test seam: the RIFF size from which finalize() writes RF64, so that the upgrade can be
    // tried on small files. MaxRiffSize outside tests.
    void setRiffSizeLimit(long long limit) { riffSizeLimit = limit; }
    int getDitherGenCount() const { return ditherGens.getCount(); }
    const CDitherGen& getDitherGen(int channel) const { return *ditherGens[channel]; }

    // ---- Format record ----
    bool isFloat = false;
    double sampleRate = 0.0;
    int32_t blockAlign = 0;
    int32_t channelCount = 0;
    int32_t physicalBitDepth = 0;
    int32_t realBitDepth = 0;
    long long channelMask = 0;

    long long frameCount = 0;
    // Samples clipped by the writer since saveFile(), and the largest magnitude among them.
    long long clipCount = 0;
    double clipPeak = 0.0;

    // ---- Metadata ----
    CString infoName;
    CString infoCopyright;
    CString infoComment;
    CMap<CString, CString> infoTexts;
    CStructArray<CCuePoint, 32> cuePoints;
    CPtrKeeper<CSamplerData*> samplerData;
    CPtrKeeper<CBWFExtension*> bwfExtension;

    // ---- Container ----
    long long dataStart = 0;
    long long dataLength = 0;
    bool isRF64 = false;
    bool isWave64 = false;

protected:
    // The chunk walk and its readers. Sizes are the bytes left in the enclosing container or
    // chunk; every read is charged to them first.
    long readWAVE(long long& left);
    long readDataHeader(long long& left, uint32_t& id, long long& size, long long& end, bool padCharged);
    long readWAVEDS64(long long size, long long& riffSize, long long& dataSize);
    long readWAVEFormat(long long size);
    long checkFormat();
    long checkDataLeft(long long& left, long long count) const;
    long readGUID(CGUID& guid);

    long readWAVEBWF(long long size);
    long readWAVECuePoints(long long size);
    long readWAVELIST(long long size);
    long readWAVEListADTLlabl(long long size);
    long readWAVEListADTLltxt(long long size);
    long readWAVEsmpl(long long size);
    long readWAVEMARKER64(long long size);
    long readWAVELIST64(long long size);
    // Counts are 64-bit so that a forged count is reported as it stands.
    long readBWFString(CString& text, long long count, long long& left);
    long readUnicodeString(CString& text, long long count, long long& left);

    void writeDataToBufInterleaved(int channel, const double* samples, unsigned char* frames, int count);
    long writeWAVEFormat(bool forceExtensible);
    long writeBWFExtension(COutputStream& stream, const CBWFExtension& ext);
    long writeBWFString(COutputStream& stream, const CString& text, int width);
    long writeWAVEINFOString(COutputStream& stream, const CString& id, const CString& text);
    long writeZeros(COutputStream& stream, int count);
    long alignOutStream(COutputStream& stream, long long length);

private:
    void clearMetadata();
    // A cue point added while reading, indexed by its id when it is the first of that id.
    CCuePoint& addCuePoint(long long id);
    // The first cue point read with that id, or null.
    CCuePoint* findCuePoint(long long id) const;
    void takeTrailingEmptyData();
    // Refuses count more bytes from the current stream position when the stream knows its size
    // and holds fewer: nothing is allocated for bytes that are not there.
    long checkStreamHolds(long long count);
    // Lowers left, the bytes the container announces from position from on, to what the stream
    // holds there when it knows its size: a writer that streamed the file leaves the size of the
    // whole (0xFFFFFFFF, or what it meant to write) larger than what came, and the walk ends
    // with the last whole chunk instead of asking for one that is not there.
    void boundByStream(long long& left, long long from) const;
    // Charges count bytes to left, then reads them.
    long readCharged(long long& left, void* data, int count);
    // Charges and reads an unsigned 32-bit value.
    long readCount(long long& left, long long& value);
    long readWord(long long& left, int& value);
    // count bytes (already charged) as 8-bit text cut at the first zero.
    long readText8(CString& text, long long count);
    long loadInner(CPosInputStream* stream);
    void sizeBuffer();
    long flushBuffer(int frames);
    void setInfoText(const CString& key, const CString& text);
    // The checks of the format record that saveFile() makes before it writes.
    long checkSaveFormat();
    // The format rules shared by loading and saving; sets nothing.
    long checkFormatRules() const;
    void convertFrames(const unsigned char* frames, double* out, int count) const;

    CFileReader fileReader;
    CPosInputStream* inStream = nullptr;
    // The first cue point of each id, for the labels and regions that name it.
    CCueIdIndex<CCuePoint> cueIndex;
    // Size of inStream, -1 when the stream cannot tell.
    long long streamSize = -1;
    bool hasFormat = false;
    bool hasData = false;
    bool hasDS64 = false;
    long long ds64DataSize = 0;
    long long streamPos = 0;
    // Both directions: the index in the file of the next frame read or written, and the
    // interleaved frames on their way between the file and the caller (bufferFrames read and
    // bufferPos taken of them while reading; bufferPos placed and not yet written while writing).
    long long fileFrame = 0;
    CBuffer<unsigned char, 48, CLumoMemAllocator> frameBuffer;
    int32_t bufferFrames = 0;
    int32_t bufferPos = 0;

    CFileWriter fileWriter;
    long long dataChunkPos = 0;
    // saveFile() succeeded and finalize() has not run: writeData() and finalize() may be called.
    bool isSaving = false;
    long long riffSizeLimit = MaxRiffSize;
    CArray<CDitherGen*, 8> ditherGens;
    double writeScale = 0.0;
    int32_t writeShift = 0;
};

} // namespace lumo
