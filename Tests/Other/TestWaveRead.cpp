// Loading wave files built byte by byte: the three containers, the chunk walk, the format
// checks with every refusal and its placeholders, the sample conversions, and reading,
// skipping and repositioning.
#include "WaveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumo {
namespace {

using namespace lumo::wavetest;

// Eight bytes of samples, which is four frames of 16-bit mono, for the cases where the fault lies
// elsewhere in the file.
const Bytes FourSampleData = chunk("data", le16(0) + le16(1) + le16(2) + le16(3));

// The message is compared whole, with the numbers filled into its placeholders, so a case fixes
// the reported values as well as the refusal.
struct RefusalCase {
    const char* name;
    Bytes file;
    std::string message;
};

// Builds an RF64 file whose 32-bit sizes are both 0xFFFFFFFF, so the real ones can come from the
// ds64 chunk alone. For 8 bytes of data the RIFF size is 4 + 36 + 24 + 16 = 80. ds64First chooses
// whether that chunk comes before or after the data.
Bytes rf64(const Bytes& chunksAfterDs64, bool ds64First, uint64_t dataSize)
{
    const Bytes data = "data" + le32(0xFFFFFFFFu) + zeros(dataSize);
    const Bytes fmt = pcm16();
    // RIFF size, data size, sample count, table length.
    const uint64_t riffSize = 4 + 36 + fmt.size() + chunksAfterDs64.size() + data.size();
    // The sample count is half the data size, which fits the 16-bit mono format. The body of 28
    // bytes and its 8-byte header make the 36 in the RIFF size.
    const Bytes ds64 = chunk("ds64", le64(riffSize) + le64(dataSize) + le64(dataSize / 2) + le32(0));
    const Bytes body = ds64First ? ds64 + fmt + chunksAfterDs64 + data : fmt + chunksAfterDs64 + data + ds64;
    return riffSized(0xFFFFFFFFu, "WAVE" + body, "RF64");
}

// A RIFF file whose sizes announce 1000 bytes of samples where 8 are present.
Bytes lyingData()
{
    // The file is 12 + 24 + 8 + 8 = 52 bytes long, and its samples start at 44; both numbers come
    // back in the read error of the stream test.
    return riffSized(4 + 24 + 8 + 1000, "WAVE" + pcm16() + "data" + le32(1000) + zeros(8));
}

// One file per refusal, each damaged in one respect as far as possible, so that the expected
// message points at a single check.
TEST(WaveFileLoad, DamagedOrUnsupportedFilesAreRefusedWithTheirMessage)
{
    const auto& PCM = CWaveFile::KSDATAFORMAT_SUBTYPE_PCM;
    const auto& IEEE = CWaveFile::KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
    // The PCM sub-format with just its first field changed, so the rest of the identifier still
    // matches.
    CWaveFile::CGUID otherSub = PCM;
    otherSub.data1 = 2;
    // Differs from the Wave64 identifier in its last byte alone, so a comparison that stopped at
    // the leading characters would accept it.
    CWaveFile::CGUID badRiff = CWaveFile::W64CHUNKID_RIFF;
    badRiff.data4[7] = 1;
    const Bytes w64Fmt = w64chunk(CWaveFile::W64CHUNKID_FMT, fmtBody(1, 1, 44100, 2, 16));
    const Bytes w64Data = w64chunk(CWaveFile::W64CHUNKID_DATA, zeros(8));
    const Bytes dataFirst = "data" + le32(0xFFFFFFFFu) + zeros(8);
    // Here the size of the data chunk is still unknown when the walk reaches it, because ds64
    // comes later.
    const Bytes dataBeforeDs64 =
        riffSized(0xFFFFFFFFu, "WAVE" + pcm16() + dataFirst + chunk("ds64", le64(80) + le64(8) + le64(4) + le32(0)),
                  "RF64");

    // A negative size would move the walk backwards.
    const Bytes negativeDs64 = riffSized(
        0xFFFFFFFFu,
        "WAVE" + chunk("ds64", le64(80) + le64(0x8000000000000000ull) + le64(4) + le32(0)) + pcm16() + dataFirst,
        "RF64");

    // The numbers for unknown containers are the four characters as a little-endian value: "RIFX"
    // is 0x58464952 = 1481001298. The physical depth follows from the frame size: 5 bytes for 2
    // channels give 5 * 8 / 2 = 20 bits. A Wave64 chunk size includes its own 24-byte header, so a
    // size of 10 is too small, and one with the top bit set is shown as negative.
    const RefusalCase cases[] = {
        { "another container", riff(pcm16() + FourSampleData, "WAVE", "RIFX"), "Unrecognized file type '1481001298'." },
        { "another form type", riff(pcm16() + FourSampleData, "AVI "), "Invalid WAVE header ('541677121')." },
        { "Wave64 of another form type",
          guidBytes(CWaveFile::W64CHUNKID_RIFF) + le64(40) + guidBytes(CWaveFile::W64CHUNKID_DATA),
          "Invalid WAVE64 header." },
        { "riff without the Wave64 identifier", guidBytes(badRiff) + le64(40) + guidBytes(CWaveFile::W64CHUNKID_WAVE),
          "File lacks recognized PCM sound data." },
        { "no data chunk", riff(pcm16()), "File lacks recognized PCM sound data." },
        { "no format chunk", riff(FourSampleData), "File lacks recognized PCM sound data." },
        { "no channels", riff(fmtChunk(1, 0, 44100, 2, 16) + FourSampleData), "Unsupported channel count '0'." },
        { "257 channels", riff(fmtChunk(1, 257, 44100, 514, 16) + FourSampleData), "Unsupported channel count '257'." },
        { "format tag 2", riff(fmtChunk(2, 1, 44100, 2, 16) + FourSampleData), "Unsupported format tag '2'." },
        { "20-bit containers", riff(fmtChunk(1, 2, 44100, 5, 16) + FourSampleData), "Unsupported physical bit depth '20'." },
        { "more bits than the container", riff(fmtChunk(1, 1, 44100, 3, 32) + FourSampleData),
          "Real bit depth '32' cannot be higher than physical bit depth '24'." },
        { "no valid bits, integer", riff(chunk("fmt ", extBody(1, 44100, 2, 16, 0, 0, PCM)) + FourSampleData),
          "Unsupported real bit depth '0'." },
        { "no valid bits, float", riff(chunk("fmt ", extBody(1, 44100, 4, 32, 0, 0, IEEE)) + FourSampleData),
          "Unsupported IEEE floating point bit depth '0'." },
        { "16-bit float", riff(fmtChunk(3, 1, 44100, 2, 16) + FourSampleData), "Unsupported IEEE floating point bit depth '16'." },
        { "32-bit float in 64-bit frames", riff(fmtChunk(3, 1, 44100, 8, 32) + FourSampleData),
          "Real bit depth '32' is not equal to physical bit depth '64'." },
        { "extensible without bits", riff(chunk("fmt ", extBody(1, 44100, 2, 0, 16, 0, PCM)) + FourSampleData),
          "Unsupported extensible WAVE format." },
        { "extensible extension too small", riff(chunk("fmt ", extBody(1, 44100, 2, 16, 16, 0, PCM, 10)) + FourSampleData),
          "Unsupported extensible WAVE format (block size '10')." },
        { "extensible of another sub-format", riff(chunk("fmt ", extBody(1, 44100, 2, 16, 16, 0, otherSub)) + FourSampleData),
          "Unsupported extensible WAVE format." },
        { "RF64 data before ds64", dataBeforeDs64, "The required 'ds64' chunk not found when loading sample data." },
        { "RF64 data size beyond the signed range", negativeDs64,
          "Data composition error (left 8, required -9223372036854775808)." },
        { "chunk beyond the RIFF payload", riff(pcm16() + chunkSized("data", 100, zeros(4))),
          "Data composition error (left 4, required 100)." },
        { "format chunk shorter than its fields", riff(chunk("fmt ", zeros(10)) + FourSampleData),
          "Data composition error (left 10, required 14)." },
        { "Wave64 chunk smaller than its header",
          w64file(w64Fmt + guidBytes(CWaveFile::W64CHUNKID_DATA) + le64(10) + zeros(16)),
          "Data composition error (left 10, required 24)." },
        { "Wave64 chunk size beyond the signed range",
          w64file(w64Fmt + guidBytes(CWaveFile::W64CHUNKID_DATA) + le64(0x8000000000000000ull) + zeros(16)),
          "Data composition error (left -9223372036854775808, required 24)." },
        { "more frames announced than present", lyingData(),
          "Data composition error (left 8, required 1000)." },
        { "RIFF size left open and a chunk past the end",
          riffSized(0xFFFFFFFFu, "WAVE" + pcm16() + "data" + le32(1000) + zeros(8)),
          "Data composition error (left 8, required 1000)." },
        { "RIFF size past the end and the last chunk cut",
          riffSized(4096, "WAVE" + pcm16() + FourSampleData + "LIST" + le32(4) + "ab"),
          "Data composition error (left 2, required 4)." },
    };
    // A new object for each case, so no result can come from the file before.
    for (const RefusalCase& c : cases) {
        MemoryWave m;
        EXPECT_EQ(m.load(c.file), c.message) << c.name;
        // Nothing loads partially: a refused file delivers no frame.
        EXPECT_EQ(m.wave.frameCount, 0) << c.name;
        // One sample is enough: the call must not deliver anything.
        double sample = 0;
        double* channel = &sample;
        int delivered = 0;
        // Reading after a failed load is no error: the call returns 0 and reports the end of the
        // data through a delivered count of -1.
        EXPECT_EQ(m.wave.readData(&channel, 1, delivered), 0) << c.name;
        EXPECT_EQ(delivered, -1) << c.name;
    }
    // A Wave64 file with 9 to 23 bytes after its last chunk cannot hold another chunk header.
    for (int extra = 9; extra <= 23; ++extra) {
        // The header that does not fit is 24 bytes: a 16-byte identifier and a 64-bit size.
        MemoryWave m;
        EXPECT_EQ(m.load(w64file(w64Fmt + w64Data + zeros(extra))),
                  "Data composition error (left " + std::to_string(extra) + ", required 24).")
            << extra;
    }
}

TEST(WaveFileLoad, ErrorChainsNameTheSourceFile)
{
    // Loads by hand instead of through m.load, because the whole error chain is needed here and
    // not just its message.
    MemoryWave m;
    m.bytes = riff(fmtChunk(2, 1, 44100, 2, 16) + FourSampleData);
    m.reader = CMemoryReader(m.bytes.data(), static_cast<int>(m.bytes.size()));
    const std::vector<std::string> lines = testsupport::errorLines(m.wave.loadFile(&m.reader));
    // The message and at least two source positions, one for each level the error passed through.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Unsupported format tag '2'.");
    // Searching backwards from position 0 finds the prefix only at the very start, so this is a
    // starts-with check.
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind("Sources/Other/CWaveFile( ", 0), 0u) << lines[i];
}

TEST(WaveFileLoad, AnnouncedFramesAreCheckedAgainstTheStreamBeforeAnythingIsSized)
{
    // 2^31 frames of 16-bit mono: more than INT_MAX, in a stream that claims to hold them.
    const uint64_t bytes = 2ull << 31;
    // The 32-bit sizes are left open and ds64 carries the large ones: 2^32 bytes of samples make
    // 2^31 frames. The file itself holds just 16 sample bytes.
    Bytes file = riffSized(0xFFFFFFFFu,
                           "WAVE" + chunk("ds64", le64(4 + 36 + 24 + 8 + bytes) + le64(bytes) + le64(bytes / 2) + le32(0)) +
                               pcm16() + "data" + le32(0xFFFFFFFFu) + zeros(16),
                           "RF64");
    // The second argument is the size the stream claims. The samples start after 12 + 36 + 24 + 8
    // = 80 bytes, so 2^40 - 80 = 1099511627696 is what the message gives as left.
    ProbeStream huge(file, 1LL << 40);
    CWaveFile wave;
    EXPECT_EQ(testsupport::messageOf(wave.loadFile(&huge)),
              "Data composition error (left 1099511627696, required 4294967296).");
    EXPECT_EQ(wave.frameCount, 0);

    // A stream that cannot tell its size is walked as the file says, and fails where the
    // bytes end.
    const Bytes lying = lyingData();
    // The size -2 stands for a stream that does not know its length, so the 1000 announced bytes
    // cannot be checked while loading.
    ProbeStream sizeless(lying, -2);
    ASSERT_EQ(testsupport::messageOf(wave.loadFile(&sizeless)), "");
    // 1000 announced bytes at 2 bytes a frame, though just four frames are there.
    EXPECT_EQ(wave.frameCount, 500);
    std::vector<double> out(500);
    double* channel = out.data();
    int delivered = 0;
    // The read starts at 44, behind the headers, and asks for the bytes of all 500 frames at once;
    // the stream ends at 52.
    EXPECT_EQ(testsupport::messageOf(wave.readData(&channel, 500, delivered)),
              "Premature end of memory resource while reading (pos 44, count 1000, size 52).");
}

// Files with unusual but accepted layouts, each with the frame count, channels and bit depths
// expected from it.
TEST(WaveFileLoad, ContainersAndChunkLayoutsThatLoad)
{
    struct LoadCase {
        const char* name;
        Bytes file;
        long long frames;
        int channels;
        int physical;
        int real;
    };
    const Bytes data8 = "data" + le32(8) + zeros(8);
    // Three bytes of 8-bit samples and then the pad byte that brings the chunk to an even length.
    Bytes noPad = "WAVE" + fmtChunk(1, 1, 8000, 1, 8) + "data" + le32(3) + "abc" + Bytes(1, '\0');
    // The size is one less than the payload, so the pad byte lies outside the announced RIFF data
    // and the walk must not insist on it.
    const Bytes lastPadUncounted = riffSized(static_cast<uint32_t>(noPad.size() - 1), noPad);
    // Keep the order: the checks after the loops pick cases 5, 7 and 8 by index, so new cases
    // belong at the end. Frames are whole ones only: 7 bytes of 16-bit mono give 3, and 8 bytes of
    // two 32-bit channels give 1. Where two format chunks appear, the second makes 8 bytes into 2
    // stereo frames.
    const LoadCase cases[] = {
        { "data before format", riff(data8 + pcm16(1)), 4, 1, 16, 16 },
        { "the last format chunk counts", riff(data8 + pcm16(1) + pcm16(2)), 2, 2, 16, 16 },
        { "odd chunk and its pad byte", riff(chunk("abcd", "xyz") + pcm16() + data8), 4, 1, 16, 16 },
        { "RIFF size without the last pad byte", lastPadUncounted, 3, 1, 8, 8 },
        { "partial last frame", riff(pcm16() + chunk("data", zeros(7))), 3, 1, 16, 16 },
        { "24 valid bits in 32", riff(chunk("fmt ", extBody(2, 48000, 8, 32, 24, 3, CWaveFile::KSDATAFORMAT_SUBTYPE_PCM)) + data8),
          1, 2, 32, 24 },
        { "16 bits in 24-bit frames", riff(fmtChunk(1, 1, 44100, 3, 16) + chunk("data", zeros(9))), 3, 1, 24, 16 },
        { "RF64 with ds64 sizes", rf64("", true, 8), 4, 1, 16, 16 },
        { "Wave64, data padded before the format",
          w64file(w64chunk(CWaveFile::W64CHUNKID_DATA, zeros(10)) +
                  w64chunk(CWaveFile::W64CHUNKID_FMT, fmtBody(1, 1, 44100, 2, 16))),
          5, 1, 16, 16 },
        // Sizes a writer streaming the file left larger than what it wrote: the chunks are whole.
        { "RIFF size past the end", riffSized(4096, "WAVE" + pcm16() + data8), 4, 1, 16, 16 },
        { "RIFF size left open", riffSized(0xFFFFFFFFu, "WAVE" + chunk("abcd", "xyz") + pcm16() + data8), 4, 1, 16, 16 },
        { "RIFF size left open, odd data without its pad", riffSized(0xFFFFFFFFu, noPad), 3, 1, 8, 8 },
        { "RIFF size left open, empty data last", riffSized(0xFFFFFFFFu, "WAVE" + pcm16() + "data" + le32(0)), 0, 1, 16, 16 },
        { "RF64 whose ds64 size passes the end",
          riffSized(0xFFFFFFFFu, "WAVE" + chunk("ds64", le64(1 << 20) + le64(8) + le64(4) + le32(0)) + pcm16() + data8, "RF64"),
          4, 1, 16, 16 },
    };
    for (const LoadCase& c : cases) {
        MemoryWave m;
        ASSERT_EQ(m.load(c.file), "") << c.name;
        EXPECT_EQ(m.wave.frameCount, c.frames) << c.name;
        EXPECT_EQ(m.wave.channelCount, c.channels) << c.name;
        EXPECT_EQ(m.wave.physicalBitDepth, c.physical) << c.name;
        EXPECT_EQ(m.wave.realBitDepth, c.real) << c.name;
    }
    // Fewer than 8 bytes cannot hold a RIFF chunk header and are tolerated at the end; 8 zeros
    // form the header of an empty chunk.
    for (int extra = 1; extra <= 8; ++extra) {
        MemoryWave m;
        EXPECT_EQ(m.load(riff(pcm16() + data8 + zeros(extra))), "") << extra;
        EXPECT_EQ(m.wave.frameCount, 4);
    }
    // The extensible case: the speaker mask is kept, and the sub-format decides that the samples
    // are integers.
    MemoryWave ext;
    ASSERT_EQ(ext.load(cases[5].file), "");
    EXPECT_EQ(ext.wave.channelMask, 3);
    EXPECT_FALSE(ext.wave.isFloat);
    EXPECT_EQ(ext.wave.sampleRate, 48000.0);
    MemoryWave w64;
    ASSERT_EQ(w64.load(cases[8].file), "");
    EXPECT_TRUE(w64.wave.isWave64);
    // The Wave64 file header takes 16 + 8 + 16 = 40 bytes and the header of the first chunk 24,
    // which is where the samples begin.
    EXPECT_EQ(w64.wave.dataStart, 40 + 24);
    MemoryWave rf;
    ASSERT_EQ(rf.load(cases[7].file), "");
    EXPECT_TRUE(rf.wave.isRF64);
    // The data chunk itself says 0xFFFFFFFF, so the 8 has to come from ds64.
    EXPECT_EQ(rf.wave.dataLength, 8);
}

// Compares exactly, without a tolerance: the integer scales are powers of two, so the quotients
// have exact double values, and floating-point samples pass through unchanged.
TEST(WaveFileRead, SamplesAreScaledByTheirContainerWidth)
{
    struct ConvertCase {
        const char* name;
        Bytes format;
        Bytes samples;
        std::vector<double> expected;
    };
    // Copies the bits of the value instead of converting it, so the file holds the float's own
    // representation.
    auto f32 = [](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return le32(bits);
    };
    auto f64 = [](double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        return le64(bits);
    };
    // 8-bit samples are unsigned around 128, so 0xFF gives 127 / 128 = 0.9921875. Wider integers
    // are signed and divided by half their range. The 20-bit case holds 16 and -16 in 24-bit
    // containers and is divided by 8388608, the container's scale, not that of the valid bits.
    // Byte strings with zeros inside carry an explicit length, because a plain literal would end
    // at the first zero. The float 1.5 shows that values beyond 1 are not clipped.
    const ConvertCase cases[] = {
        { "8-bit", fmtChunk(1, 1, 8000, 1, 8), Bytes{ '\x00', '\x80', '\xFF' }, { -1.0, 0.0, 0.9921875 } },
        { "16-bit", pcm16(), le16(0x8000) + le16(0x7FFF) + le16(1), { -1.0, 0.999969482421875, 1.0 / 32768 } },
        { "24-bit", fmtChunk(1, 1, 44100, 3, 24), Bytes("\x00\x00\x80\xFF\xFF\x7F\x01\x00\x00", 9),
          { -1.0, 8388607.0 / 8388608.0, 1.0 / 8388608.0 } },
        { "20 valid bits scaled as 24",
          chunk("fmt ", extBody(1, 44100, 3, 24, 20, 0, CWaveFile::KSDATAFORMAT_SUBTYPE_PCM)),
          Bytes("\x10\x00\x00\xF0\xFF\xFF", 6), { 16.0 / 8388608.0, -16.0 / 8388608.0 } },
        { "32-bit", fmtChunk(1, 1, 44100, 4, 32), le32(0x80000000u) + le32(0x40000000u), { -1.0, 0.5 } },
        { "float32", fmtChunk(3, 1, 44100, 4, 32), f32(1.5f) + f32(-0.25f), { 1.5, -0.25 } },
        { "float64", fmtChunk(3, 1, 44100, 8, 64), f64(0.1) + f64(-3.0), { 0.1, -3.0 } },
        // The form with the empty extension that the writer makes; the older form above still reads.
        { "float32, empty extension", chunk("fmt ", fmtBody(3, 1, 44100, 4, 32) + le16(0)), f32(1.5f) + f32(-0.25f),
          { 1.5, -0.25 } },
    };
    for (const ConvertCase& c : cases) {
        MemoryWave m;
        ASSERT_EQ(m.load(riff(c.format + chunk("data", c.samples))), "") << c.name;
        // One vector per channel; these files are mono, so the first holds everything.
        const auto all = readAll(m.wave);
        EXPECT_EQ(all[0], c.expected) << c.name;
    }
    // Channels are de-interleaved in order.
    MemoryWave stereo;
    // Two frames, (1, 2) and (3, 4): the left channel must get 1 and 3, the right one 2 and 4.
    ASSERT_EQ(stereo.load(riff(pcm16(2) + chunk("data", le16(1) + le16(2) + le16(3) + le16(4)))), "");
    const auto all = readAll(stereo.wave);
    EXPECT_EQ(all[0], (std::vector<double>{ 1.0 / 32768, 3.0 / 32768 }));
    EXPECT_EQ(all[1], (std::vector<double>{ 2.0 / 32768, 4.0 / 32768 }));
}

// 20000 stereo 16-bit frames whose values follow from their position.
constexpr int RampFrames = 20000;

// The step 7 is odd, so within one channel a value repeats only after 65536 frames. In 20000
// frames each position therefore has its own value, and a read that lands on the wrong frame
// shows. Frame 0 of the left channel is -1.0.
double rampValue(long long frame, int channel)
{
    return static_cast<double>((frame * 7 + channel * 13) % 65536 - 32768) / 32768.0;
}

// Must use the same formula as rampValue, since the tests compare the two. The mask keeps the low
// 16 bits of a negative value: -32768 is written as 0x8000.
Bytes rampFile()
{
    Bytes samples;
    for (long long i = 0; i < RampFrames; ++i)
        for (int c = 0; c < 2; ++c)
            samples += le16(static_cast<uint32_t>((i * 7 + c * 13) % 65536 - 32768) & 0xFFFF);
    return riff(pcm16(2) + chunk("data", samples));
}

// Reads and skips on a wave owned by the test, which must outlive it. The buffers start at 99.0, a
// value the ramp never reaches, and hold ten frames more than the file, so a request past its end
// still has room.
struct Reader {
    explicit Reader(CWaveFile& w) : wave(w), left(RampFrames + 10, 99.0), right(RampFrames + 10, 99.0) {}

    // Reads count frames and checks them against the ramp from frame first; returns the
    // delivered count.
    int read(int count, long long first)
    {
        double* channels[] = { left.data(), right.data() };
        // -7 is not a result the call is expected to give, so an output that was never set differs
        // from the -1 for the end of the data.
        int delivered = -7;
        EXPECT_EQ(testsupport::messageOf(wave.readData(channels, count, delivered)), "");
        // With -1 delivered the loop does not run, so the value of first does not matter in calls
        // that expect the end.
        for (int i = 0; i < delivered; ++i) {
            EXPECT_EQ(left[i], rampValue(first + i, 0)) << first + i;
            EXPECT_EQ(right[i], rampValue(first + i, 1)) << first + i;
        }
        return delivered;
    }
    // Like read, fails the test on any error and returns the count from the call, -1 at the end.
    int skip(int count)
    {
        int skipped = -7;
        EXPECT_EQ(testsupport::messageOf(wave.skipData(count, skipped)), "");
        return skipped;
    }

    CWaveFile& wave;
    std::vector<double> left;
    std::vector<double> right;
};

TEST(WaveFileRead, EveryFrameArrivesWhateverTheBlockSize)
{
    MemoryWave m;
    ASSERT_EQ(m.load(rampFile()), "");
    // The internal buffer holds 8192 frames, so the sizes cover single frames, an uneven size,
    // exactly one buffer, one frame more, and a request larger than the file.
    for (int block : { 1, 999, 8192, 8193, RampFrames + 5 }) {
        // The round before ended at the end of the data, so each round has to go back to the
        // start.
        ASSERT_EQ(m.wave.setSamplePos(0), 0);
        const auto all = readAll(m.wave, block);
        ASSERT_EQ(all[0].size(), static_cast<size_t>(RampFrames)) << block;
        // The size check covers every frame; the values are sampled at every 97th to keep the test
        // short.
        for (int i = 0; i < RampFrames; i += 97)
            EXPECT_EQ(all[1][static_cast<size_t>(i)], rampValue(i, 1)) << block;
    }
}

TEST(WaveFileRead, ReadingAndSkippingToTheEnd)
{
    MemoryWave m;
    ASSERT_EQ(m.load(rampFile()), "");
    Reader r(m.wave);

    // The last ten frames are delivered as a normal count; the end is reported by the next call,
    // not by this one.
    ASSERT_EQ(m.wave.setSamplePos(RampFrames - 10), 0);
    EXPECT_EQ(r.read(10, RampFrames - 10), 10);
    // The read just before overwrote this slot, so the mark is set again to show that a read at
    // the end writes nothing.
    r.left[0] = 99.0;
    EXPECT_EQ(r.read(5, 0), -1);
    EXPECT_EQ(r.left[0], 99.0);
    // At the end even a request for no frames gives -1, while the same request elsewhere gives 0.
    EXPECT_EQ(r.read(0, 0), -1);
    EXPECT_EQ(r.skip(3), -1);

    // Only 1000 frames are left, so a skip of 5000 stops there and returns what it really passed;
    // the next one gets -1.
    ASSERT_EQ(m.wave.setSamplePos(RampFrames - 1000), 0);
    EXPECT_EQ(r.skip(5000), 1000);
    EXPECT_EQ(r.skip(1), -1);
    EXPECT_EQ(r.read(1, 0), -1);

    // Skips within the buffered block and beyond it; reading goes on where the skip ended.
    ASSERT_EQ(m.wave.setSamplePos(0), 0);
    // The position runs 0, 100, 150, 153, 10153, 10157. The skip of 10000 starts inside the first
    // block of 8192 frames and ends in the second, and the last skip is cut to 20000 - 10157 =
    // 9843.
    EXPECT_EQ(r.read(100, 0), 100);
    EXPECT_EQ(r.skip(50), 50);
    EXPECT_EQ(r.read(3, 150), 3);
    EXPECT_EQ(r.skip(10000), 10000);
    EXPECT_EQ(r.read(4, 10153), 4);
    EXPECT_EQ(r.skip(RampFrames), RampFrames - 10157);
    EXPECT_EQ(r.read(1, 0), -1);

    // The position just behind the last frame is allowed and means the end; one further, or a
    // negative one, is refused.
    EXPECT_EQ(m.wave.setSamplePos(RampFrames), 0);
    EXPECT_EQ(r.read(1, 0), -1);
    for (long long bad : { -1LL, RampFrames + 1LL })
        EXPECT_EQ(testsupport::messageOf(m.wave.setSamplePos(bad)),
                  "Changing read position (" + std::to_string(bad) +
                      ") beyond available sample data (20000) is not allowed.");
    // After the refusals a valid position works as before.
    ASSERT_EQ(m.wave.setSamplePos(12345), 0);
    EXPECT_EQ(r.read(2, 12345), 2);
}

TEST(WaveFileRead, TheStreamIsReadInBlocksAndRefilledBeforeReturning)
{
    const Bytes file = rampFile();
    ProbeStream stream(file);
    CWaveFile wave;
    ASSERT_EQ(wave.loadFile(&stream), 0);
    Reader r(wave);
    // Loading reads from the stream too, so the counts below are taken relative to this point.
    const int afterLoad = stream.reads;
    // A request for no frames fills the empty buffer.
    EXPECT_EQ(r.read(0, 0), 0);
    EXPECT_EQ(stream.reads, afterLoad + 1);
    // A request that empties the buffer exactly reads the next block at once.
    EXPECT_EQ(r.read(8192, 0), 8192);
    // The first 8192 frames came from the block already buffered; the one new read is the refill
    // made before the call returned.
    EXPECT_EQ(stream.reads, afterLoad + 2);
    // Uses up the second block, which triggers the read of the third, and takes 100 frames from
    // that. Since those do not empty it, no further read follows.
    EXPECT_EQ(r.read(8192 + 100, 8192), 8292);
    EXPECT_EQ(stream.reads, afterLoad + 3);
}

// A file without frames, and the overload that takes its frame count from the buffers it is given.
TEST(WaveFileRead, EmptyDataAndEmptyBuffers)
{
    MemoryWave empty;
    ASSERT_EQ(empty.load(riff(pcm16() + chunk("data", ""))), "");
    EXPECT_EQ(empty.wave.frameCount, 0);
    Reader r(empty.wave);
    // An empty data chunk loads without error, and the first read already reports the end.
    EXPECT_EQ(r.read(10, 0), -1);

    MemoryWave m;
    ASSERT_EQ(m.load(rampFile()), "");
    CStructArray<CBuffer<double, 48, CLumoMemAllocator>, 32> buffers;
    // One buffer for each of the two channels, without any memory yet.
    buffers.setItemCount(2);
    int delivered = -7;
    ASSERT_EQ(m.wave.readData(buffers, delivered), 0);
    // Buffers without room ask for no frames, and away from the end that gives 0.
    EXPECT_EQ(delivered, 0);
    buffers[0].allocinit(5);
    buffers[1].allocinit(5);
    ASSERT_EQ(m.wave.readData(buffers, delivered), 0);
    EXPECT_EQ(delivered, 5);
    // Index 4 holds frame 4, so the call without room before it did not move the position.
    EXPECT_EQ(buffers[1][4], rampValue(4, 1));
    ASSERT_EQ(m.wave.setSamplePos(RampFrames), 0);
    // At the end a buffer without room gets -1 and not 0, in line with the zero-frame read in the
    // test above.
    buffers[0].allocinit(0);
    ASSERT_EQ(m.wave.readData(buffers, delivered), 0);
    EXPECT_EQ(delivered, -1);
}

} // namespace
} // namespace lumo
