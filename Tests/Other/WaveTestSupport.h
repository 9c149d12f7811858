#pragma once
// Builders of wave files in memory (RIFF, RF64 and Wave64 chunks, format chunks), a wave file
// loaded from such bytes, and streams that count reads or misreport their size, for the wave
// file tests.
#include "CMemoryReader.h"
#include "CWaveFile.h"
#include "TestFileHelpers.h"
#include "TestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumo::wavetest {

using Bytes = std::string;

inline Bytes le16(uint32_t v)
{
    return Bytes{ static_cast<char>(v), static_cast<char>(v >> 8) };
}

inline Bytes le32(uint64_t v)
{
    return le16(static_cast<uint32_t>(v & 0xFFFF)) + le16(static_cast<uint32_t>((v >> 16) & 0xFFFF));
}

inline Bytes le64(uint64_t v)
{
    return le32(v & 0xFFFFFFFFu) + le32(v >> 32);
}

inline Bytes zeros(size_t n)
{
    return Bytes(n, '\0');
}

// A RIFF chunk: tag, size and payload, with the pad byte after an odd payload.
inline Bytes chunk(const Bytes& tag, const Bytes& payload)
{
    Bytes out = tag + le32(payload.size()) + payload;
    if (payload.size() % 2 == 1)
        out += '\0';
    return out;
}

// A chunk whose size field says size, whatever the payload holds.
inline Bytes chunkSized(const Bytes& tag, uint32_t size, const Bytes& payload)
{
    return tag + le32(size) + payload;
}

// "RIFF" (or another container tag) with the size of the form type and chunks.
inline Bytes riff(const Bytes& chunks, const Bytes& form = "WAVE", const Bytes& container = "RIFF")
{
    return container + le32(form.size() + chunks.size()) + form + chunks;
}

inline Bytes riffSized(uint32_t size, const Bytes& body, const Bytes& container = "RIFF")
{
    return container + le32(size) + body;
}

inline Bytes fmtBody(int tag, int channels, uint32_t rate, int blockAlign, int bits)
{
    return le16(tag) + le16(channels) + le32(rate) + le32(uint64_t(rate) * blockAlign) + le16(blockAlign) + le16(bits);
}

inline Bytes fmtChunk(int tag, int channels, uint32_t rate, int blockAlign, int bits)
{
    return chunk("fmt ", fmtBody(tag, channels, rate, blockAlign, bits));
}

inline Bytes pcm16(int channels = 1, uint32_t rate = 44100)
{
    return fmtChunk(1, channels, rate, 2 * channels, 16);
}

inline Bytes guidBytes(const CWaveFile::CGUID& g)
{
    return le32(g.data1) + le16(g.data2) + le16(g.data3) + Bytes(reinterpret_cast<const char*>(g.data4), 8);
}

inline Bytes extBody(int channels, uint32_t rate, int blockAlign, int bits, int validBits, uint32_t mask,
                     const CWaveFile::CGUID& sub, int extSize = 22)
{
    return fmtBody(0xFFFE, channels, rate, blockAlign, bits) + le16(extSize) + le16(validBits) + le32(mask) +
        guidBytes(sub);
}

// A Wave64 chunk: GUID, 64-bit size including the 24-byte header, payload, pad to 8.
inline Bytes w64chunk(const CWaveFile::CGUID& g, const Bytes& payload)
{
    Bytes out = guidBytes(g) + le64(24 + payload.size()) + payload;
    out += zeros((8 - payload.size() % 8) % 8);
    return out;
}

inline Bytes w64file(const Bytes& chunks)
{
    return guidBytes(CWaveFile::W64CHUNKID_RIFF) + le64(40 + chunks.size()) + guidBytes(CWaveFile::W64CHUNKID_WAVE) +
        chunks;
}

// A wave file loaded from bytes it keeps, through a memory stream.
struct MemoryWave {
    Bytes bytes;
    CMemoryReader reader;
    CWaveFile wave;

    // The message line of the load's failure, "" on success.
    std::string load(const Bytes& b)
    {
        bytes = b;
        reader = CMemoryReader(bytes.data(), static_cast<int>(bytes.size()));
        return testsupport::messageOf(wave.loadFile(&reader));
    }
};

// Every frame of a loaded file, channel by channel.
inline std::vector<std::vector<double>> readAll(CWaveFile& wave, int chunkFrames = 1000)
{
    std::vector<std::vector<double>> out(static_cast<size_t>(wave.channelCount));
    std::vector<std::vector<double>> block(out.size(), std::vector<double>(static_cast<size_t>(chunkFrames)));
    std::vector<double*> pointers;
    for (auto& b : block)
        pointers.push_back(b.data());
    for (;;) {
        int delivered = 0;
        if (long error = wave.readData(pointers.data(), chunkFrames, delivered)) {
            isError(error);
            break;
        }
        if (delivered < 0)
            break;
        for (size_t c = 0; c < out.size(); ++c)
            out[c].insert(out[c].end(), block[c].begin(), block[c].begin() + delivered);
    }
    return out;
}

// A memory stream that counts the reads made through it, and can claim another size.
class ProbeStream : public CMemoryReader {
public:
    ProbeStream(const Bytes& bytes, long long claimedSize = -1)
        : CMemoryReader(bytes.data(), static_cast<int>(bytes.size())), claimed(claimedSize)
    {
    }
    long read(void* out, int count) override
    {
        ++reads;
        return CMemoryReader::read(out, count);
    }
    long getSize(long long& value) override
    {
        if (claimed == -2)
            return createErrorCode(0, "Tests/Other/WaveTestSupport", __LINE__, CString::EmptyString, "No size.");
        if (claimed >= 0) {
            value = claimed;
            return 0;
        }
        return CMemoryReader::getSize(value);
    }

    int reads = 0;
    // -1: the true size; -2: no size known; otherwise the size reported.
    long long claimed;
};

} // namespace lumo::wavetest
