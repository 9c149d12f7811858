// Writing wave files: the header and chunk bytes, dither, rounding and clipping, seeds, the
// format checks of saveFile, the RF64 upgrade (through the size-limit seam), buffering, and
// write-then-read round trips of format, samples and metadata.
#include "WaveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

namespace lumo {
namespace {

using namespace lumo::wavetest;
using testfiles::readWholeFile;
using testfiles::TempFolder;
using testsupport::messageOf;
using testsupport::str;

// The block align follows from the container size, not from the significant bits: two channels of
// 20 bits in 24 give 2 * 24 / 8 = 6 bytes. Tests that need a wrong value overwrite it afterwards.
void setFormat(CWaveFile& w, bool isFloat, int channels, int physical, int real, double rate = 44100.0,
               long long mask = 0)
{
    w.isFloat = isFloat;
    w.channelCount = channels;
    w.physicalBitDepth = physical;
    w.realBitDepth = real;
    w.blockAlign = channels * physical / 8;
    w.sampleRate = rate;
    w.channelMask = mask;
}

// Saves frames (one vector per channel) and finalises; returns the first failure's message.
std::string writeFile(CWaveFile& w, const std::string& path, const std::vector<std::vector<double>>& channels)
{
    if (long error = w.saveFile(testfiles::str(path)))
        return messageOf(error);
    // writeData takes one pointer per channel. They lead into the caller's vectors, so nothing is
    // copied here, and the channels are expected to be of equal length because the first one sets
    // the frame count.
    std::vector<const double*> pointers;
    for (const auto& c : channels)
        pointers.push_back(c.data());
    // No channels at all means no frames, which still goes through saveFile and finalize and gives
    // a complete file with an empty data chunk.
    const int frames = channels.empty() ? 0 : static_cast<int>(channels[0].size());
    if (long error = w.writeData(pointers.data(), frames))
        return messageOf(error);
    return messageOf(w.finalize());
}

// Copies the bit pattern instead of converting the number: 1.5 becomes 0x3FC00000, stored low byte
// first.
Bytes f32(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return le32(bits);
}

// An entry has 24 bytes and carries the position twice, as the play order position and as the
// sample offset within the data chunk. The two zeros between are the chunk and block starts.
Bytes plainCueEntry(uint32_t id, uint32_t position)
{
    return le32(id) + le32(position) + "data" + le32(0) + le32(0) + le32(position);
}

// Lists the character codes so that wide labels can be compared without first converting them to
// narrow text.
std::vector<int> writtenCodes(const CString& s)
{
    std::vector<int> out;
    for (int i = 0; i < s.getLength(); ++i)
        out.push_back(s[i]);
    return out;
}

// Little-endian signed sample of the given width at offset.
long long sampleAt(const Bytes& file, size_t offset, int bytes)
{
    // The bytes are gathered without sign, then the shift up and the arithmetic shift down spread
    // the top bit. Bytes FF FF at width 2 give 65535, shifted by 48 both ways to -1. The cast to
    // unsigned char keeps a byte above 127 from setting the bits above it.
    uint64_t u = 0;
    for (int i = 0; i < bytes; ++i)
        u |= static_cast<uint64_t>(static_cast<unsigned char>(file[offset + i])) << (8 * i);
    const int shift = 64 - 8 * bytes;
    return static_cast<long long>(u << shift) >> shift;
}

TEST(WaveFileWrite, HeaderAndSamplesOfAFileWithoutMetadata)
{
    TempFolder dir;
    CWaveFile w;
    setFormat(w, true, 1, 32, 32);
    ASSERT_EQ(writeFile(w, dir / "f.wav", { { 1.5, -0.25, 1e10 } }), "");
    // A float format carries its extension size, 0.
    const Bytes expected = "RIFF" + le32(74 + 12) + "WAVE" + "junk" + le32(28) + zeros(28) + "fmt " + le32(18) +
        le16(3) + le16(1) + le32(44100) + le32(176400) + le16(4) + le16(32) + le16(0) + "data" + le32(12) +
        f32(1.5f) + f32(-0.25f) + f32(1e10f);
    // The RIFF size is 4 for WAVE, 36 for the junk chunk, 26 for the format chunk, 8 for the data
    // header and 12 for the samples: 86, or 74 + 12.
    EXPECT_EQ(readWholeFile(dir / "f.wav"), expected);
    // Float output is not limited to full scale, so 1e10 goes out as it is and does not count as
    // clipped.
    EXPECT_EQ(w.clipCount, 0);

    // An odd data size gets a pad byte that the data size leaves out.
    CWaveFile eight;
    setFormat(eight, false, 1, 8, 8, 8000.0);
    ASSERT_EQ(writeFile(eight, dir / "e.wav", { { 0.0 } }), "");
    const Bytes file = readWholeFile(dir / "e.wav");
    // 12 bytes of RIFF header, 36 of junk, 24 of format, 8 of data header, one sample and one pad
    // byte make 82. The RIFF size of 74 includes the pad byte, the data size of 1 does not.
    ASSERT_EQ(file.size(), 82u);
    EXPECT_EQ(file.substr(4, 4), le32(74));
    EXPECT_EQ(file.substr(48, 24), "fmt " + le32(16) + le16(1) + le16(1) + le32(8000) + le32(8000) + le16(1) + le16(8));
    EXPECT_EQ(file.substr(72, 8), "data" + le32(1));
    EXPECT_EQ(file[81], '\0');
}

TEST(WaveFileWrite, FormatChunkForms)
{
    TempFolder dir;
    // The fmt member is the expected chunk body, without the chunk's name and size.
    struct FormatCase {
        const char* name;
        bool isFloat;
        int channels, physical, real;
        double rate;
        long long mask;
        Bytes fmt;
    };
    const FormatCase cases[] = {
        { "rate rounded up", false, 2, 16, 16, 44100.5, 0, fmtBody(1, 2, 44101, 4, 16) },
        { "rate rounded down", false, 2, 16, 16, 44100.4, 0, fmtBody(1, 2, 44100, 4, 16) },
        { "20 bits in 24", false, 1, 24, 20, 48000, 0, fmtBody(1, 1, 48000, 3, 20) },
        { "float", true, 2, 32, 32, 48000, 0, fmtBody(3, 2, 48000, 8, 32) + le16(0) },
        { "double", true, 1, 64, 64, 44100, 0, fmtBody(3, 1, 44100, 8, 64) + le16(0) },
        { "extensible integer", false, 6, 24, 24, 48000, 0x3F, extBody(6, 48000, 18, 24, 24, 0x3F, CWaveFile::KSDATAFORMAT_SUBTYPE_PCM) },
        { "extensible float", true, 2, 64, 64, 96000, 3, extBody(2, 96000, 16, 64, 64, 3, CWaveFile::KSDATAFORMAT_SUBTYPE_IEEE_FLOAT) },
    };
    for (const FormatCase& c : cases) {
        CWaveFile w;
        setFormat(w, c.isFloat, c.channels, c.physical, c.real, c.rate, c.mask);
        ASSERT_EQ(writeFile(w, dir / "f.wav", {}), "") << c.name;
        const Bytes file = readWholeFile(dir / "f.wav");
        // The format chunk starts at 48, after the 12-byte RIFF header and the junk chunk of 8 +
        // 28 bytes. The size field is checked along with the body, so a missing extension size is
        // caught as well.
        EXPECT_EQ(file.substr(48, 8 + c.fmt.size()), "fmt " + le32(c.fmt.size()) + c.fmt) << c.name;
        // The file of no frames reads back.
        MemoryWave m;
        EXPECT_EQ(m.load(file), "") << c.name;
        EXPECT_EQ(m.wave.frameCount, 0) << c.name;
    }
}

TEST(WaveFileWrite, SaveFileRefusesInconsistentFormats)
{
    TempFolder dir;
    struct RefusalCase {
        const char* name;
        int channels, physical, real, blockAlign;
        bool isFloat;
        std::string message;
    };
    // Apart from the fault it is named for, a case is kept consistent so that the intended check
    // is the one that answers: 20-bit containers come with a block align of 2 * 20 / 8 = 5, and
    // 257 channels with 514.
    const RefusalCase cases[] = {
        // The writer's own message, not the reader's.
        { "no channels", 0, 16, 16, 0, false, "Cannot write 0 channels: a wave file holds 1 to 256." },
        { "257 channels", 257, 16, 16, 514, false, "Cannot write 257 channels: a wave file holds 1 to 256." },
        { "block align", 2, 16, 16, 5, false, "Block align 5 does not match 2 channels of 16 bits." },
        { "block align of float", 1, 64, 64, 4, true, "Block align 4 does not match 1 channels of 64 bits." },
        { "physical depth", 2, 20, 16, 5, false, "Unsupported physical bit depth '20'." },
        { "real depth above physical", 1, 16, 24, 2, false,
          "Real bit depth '24' cannot be higher than physical bit depth '16'." },
        { "float depth", 1, 32, 24, 4, true, "Unsupported IEEE floating point bit depth '24'." },
    };
    for (const RefusalCase& c : cases) {
        CWaveFile w;
        setFormat(w, c.isFloat, c.channels, c.physical, c.real);
        // Has to follow setFormat, which would overwrite it with the computed value.
        w.blockAlign = c.blockAlign;
        EXPECT_EQ(messageOf(w.saveFile(testfiles::str(dir / "r.wav"))), c.message) << c.name;
        // The format checks come before the file is created, so a refusal leaves nothing behind on
        // disk.
        EXPECT_FALSE(std::filesystem::exists(dir / "r.wav")) << c.name;
    }
    // Frames without a started file are refused rather than written anywhere.
    CWaveFile w;
    setFormat(w, false, 1, 16, 16);
    const double x = 0.0;
    const double* channel = &x;
    EXPECT_EQ(messageOf(w.writeData(&channel, 1)), "No file was started with saveFile for these frames.");
    EXPECT_EQ(messageOf(w.finalize()), "No file was started with saveFile to finish.");
    // A failing device passes the writer's failure up.
    EXPECT_EQ(messageOf(w.saveFile("/dev/full")), "Unable to write to file '/dev/full' (error 28).");
}

TEST(WaveFileDither, GeneratorFollowsThePublishedTestSequence)
{
    // The seed pair 1802, 9373: after 20000 draws, the next six scaled by 2^24.
    CWaveFile::CDitherGen gen;
    // Packs the pair into one number, 293648519: dividing it by 31329 gives 9373 with 1802 left
    // over.
    gen.seed(9373 * 31329 + 1802);
    for (int i = 0; i < 20000; ++i)
        gen.next();
    const double expected[] = { 6533892.0, 14220222.0, 7275067.0, 6172232.0, 8354498.0, 10633180.0 };
    // Multiplying by a power of two is exact in floating point, so the scaled draws can be
    // compared for equality without a tolerance.
    for (double e : expected)
        EXPECT_EQ(gen.next() * 4096.0 * 4096.0, e);

    // Negative seeds take that pair.
    CWaveFile::CDitherGen negative;
    negative.seed(-7);
    CWaveFile::CDitherGen pair;
    pair.seed(9373 * 31329 + 1802);
    // Compares the whole generator state rather than a few draws, so a difference that would show
    // up much later is found too.
    EXPECT_EQ(std::memcmp(&negative, &pair, sizeof pair), 0);
}

TEST(WaveFileDither, EveryFileContinuesTheSeedSequence)
{
    TempFolder dir;
    // The seed counter is shared by all writers in the process, so the test sets it first and does
    // not depend on what ran before.
    CWaveFile::rndinit = 1000;
    CWaveFile a;
    CWaveFile b;
    setFormat(a, false, 2, 16, 16);
    setFormat(b, false, 2, 24, 24);
    // No frames are written, so no random numbers are drawn and the generators are still in their
    // freshly seeded state when they are compared below.
    ASSERT_EQ(writeFile(a, dir / "a.wav", {}), "");
    ASSERT_EQ(writeFile(b, dir / "b.wav", {}), "");
    // One seed is taken per channel: a uses 1000 and 1001, b uses 1002 and 1003, and the counter
    // stops at 1004.
    EXPECT_EQ(CWaveFile::rndinit.load(), 1004);
    for (int c = 0; c < 2; ++c) {
        CWaveFile::CDitherGen expectA;
        CWaveFile::CDitherGen expectB;
        expectA.seed(1000 + c);
        expectB.seed(1002 + c);
        EXPECT_EQ(std::memcmp(&a.getDitherGen(c), &expectA, sizeof expectA), 0) << c;
        EXPECT_EQ(std::memcmp(&b.getDitherGen(c), &expectB, sizeof expectB), 0) << c;
    }
    // Fewer channels in the next file drop the surplus generators.
    setFormat(a, false, 1, 16, 16);
    ASSERT_EQ(writeFile(a, dir / "a.wav", {}), "");
    EXPECT_EQ(a.getDitherGenCount(), 1);
}

// The stored value of one sample as the dither, rounding and clipping rules give it,
// computed here from the generator's draws.
struct Expected {
    // The signed value in steps of the container. For 8-bit files this is the value before the
    // offset of 128 is added.
    long long stored;
    // Set when the value had to be limited to the container's range; a NaN is stored as 0 and does
    // not count.
    bool clipped;
};

// Takes two draws for a sample whatever its value, clipped and NaN samples included. The generator
// is passed by reference, so calls must follow the order of the samples to stay in step with the
// writer.
Expected expectedSample(CWaveFile::CDitherGen& gen, double x, int physical, int real)
{
    const double r1 = gen.next();
    const double r2 = gen.next();
    // The sum of two draws gives triangular dither. With draws from 0 to 16777215/16777216 the
    // factor stretches the sum to exactly 0 to 2, so d lies between -1 and 1, symmetric around 0.
    const double d = (r1 + r2) * 16777216.0 / 16777215.0 - 1.0;
    // Scales to steps of the significant depth, so the dither is one step wide either way: at 16
    // bits 0.5 becomes 16384, plus or minus 1.
    const double v = d + x * std::ldexp(1.0, real - 1);
    // Both forms round halves away from zero but are not the same in floating point: for
    // 0.49999999999999994 the addition of 0.5 already gives 1, while std::round gives 0. The
    // container size decides which form applies.
    const double rounded = physical <= 16 ? std::trunc(v >= 0 ? v + 0.5 : v - 0.5) : std::round(v);
    // Moves the significant bits to the top of the container: for 12 bits in 16 the value is
    // multiplied by 16.
    const double q = rounded * std::ldexp(1.0, physical - real);
    // The limits belong to the container, not to the significant depth. With 12 bits in 16, 2047
    // becomes 32752 and fits, while 2048 becomes 32768 and is clipped to 32767.
    const double max = std::ldexp(1.0, physical - 1) - 1;
    const double min = -std::ldexp(1.0, physical - 1);
    // Must come before the limits: comparisons with NaN are false, so it would fall through to the
    // integer conversion at the end, which is undefined for NaN.
    if (std::isnan(q))
        return { 0, false };
    if (q > max)
        return { static_cast<long long>(max), true };
    if (q < min)
        return { static_cast<long long>(min), true };
    return { static_cast<long long>(q), false };
}

TEST(WaveFileDither, RoundingClippingAndNaNByContainer)
{
    TempFolder dir;
    const double inf = std::numeric_limits<double>::infinity();
    // Full scale is where the dither decides. At 16 bits 1.0 becomes 32768 plus dither, which fits
    // only when the dither is below -0.5, about one time in eight, so 200 copies show both
    // outcomes.
    std::vector<double> input(200, 1.0);
    input.insert(input.end(), 200, -1.0);
    for (double x : { 2.0, -2.0, inf, -inf, std::nan(""), 0.5, -0.5, 1e300, -1e300, 0.0, 0.25 / 32768 })
        input.push_back(x);
    struct DepthCase {
        int physical, real;
    };
    for (const DepthCase depth : { DepthCase{ 8, 8 }, { 16, 16 }, { 24, 24 }, { 24, 20 }, { 32, 32 }, { 16, 12 } }) {
        const std::string name = std::to_string(depth.real) + " in " + std::to_string(depth.physical);
        // The file's single channel takes this number as its seed, and gen below is seeded with
        // the same one so that both produce the same draws.
        CWaveFile::rndinit = 4242;
        CWaveFile w;
        setFormat(w, false, 1, depth.physical, depth.real);
        ASSERT_EQ(writeFile(w, dir / "d.wav", { input }), "") << name;
        const Bytes file = readWholeFile(dir / "d.wav");
        CWaveFile::CDitherGen gen;
        gen.seed(4242);
        long long clips = 0;
        double peak = 0.0;
        bool sawClipOfOne = false;
        bool sawUnclippedOne = false;
        const int bytes = depth.physical / 8;
        for (size_t i = 0; i < input.size(); ++i) {
            const Expected e = expectedSample(gen, input[i], depth.physical, depth.real);
            // The samples start at 80: 12 bytes of RIFF header, 36 of junk, 24 of integer format
            // chunk and 8 of data header.
            long long stored = sampleAt(file, 80 + i * bytes, bytes);
            // 8-bit samples are stored without sign around 128, so byte 128 means 0 and byte 0
            // means -128.
            if (bytes == 1)
                stored = static_cast<unsigned char>(file[80 + i]) - 128;
            ASSERT_EQ(stored, e.stored) << name << " sample " << i << " = " << input[i];
            // Unclipped samples have their significant bits at the top of the container.
            if (!e.clipped) {
                // For 20 bits in 24 the stored value must be a multiple of 16. Clipped samples are
                // exempt because the container's maximum, 8388607, is not one.
                EXPECT_EQ(stored % (1LL << (depth.physical - depth.real)), 0) << name;
            }
            if (e.clipped) {
                ++clips;
                peak = std::max(peak, std::fabs(input[i]));
            }
            // The first 200 inputs are the copies of 1.0. Both flags must be set in the end, or
            // the seed would not have exercised both sides of the limit.
            if (i < 200)
                (e.clipped ? sawClipOfOne : sawUnclippedOne) = true;
        }
        EXPECT_EQ(w.clipCount, clips) << name;
        // The input holds both infinities, and the peak is the largest magnitude among the clipped
        // samples, so it is infinite at every depth.
        EXPECT_EQ(w.clipPeak, inf) << name;
        EXPECT_TRUE(sawClipOfOne && sawUnclippedOne) << name;
        // The named cases of the table, whatever the dither.
        const size_t at = 400;
        const long long max = (1LL << (depth.physical - 1)) - 1;
        const long long min = -(1LL << (depth.physical - 1));
        auto storedAt = [&](size_t i) {
            return bytes == 1 ? static_cast<unsigned char>(file[80 + i]) - 128LL : sampleAt(file, 80 + i * bytes, bytes);
        };
        EXPECT_EQ(storedAt(at + 2), max) << name;
        EXPECT_EQ(storedAt(at + 3), min) << name;
        EXPECT_EQ(storedAt(at + 4), 0) << name;
    }
}

TEST(WaveFileDither, FullScaleOf32BitIntegers)
{
    TempFolder dir;
    CWaveFile w;
    setFormat(w, false, 2, 32, 32);
    ASSERT_EQ(writeFile(w, dir / "i.wav", { { 0.5 }, { -0.5 } }), "");
    const Bytes file = readWholeFile(dir / "i.wav");
    // 0.5 * 2^31 is 1073741824, and dither of at most one step can move the rounded value by no
    // more than 1.
    EXPECT_NEAR(static_cast<double>(sampleAt(file, 80, 4)), 1073741824.0, 1.0);
    // The second channel's sample follows 4 bytes later in the same frame.
    EXPECT_NEAR(static_cast<double>(sampleAt(file, 84, 4)), -1073741824.0, 1.0);
    EXPECT_EQ(w.clipCount, 0);
}

TEST(WaveFileWrite, FramesGoOutInFullBuffers)
{
    TempFolder dir;
    CWaveFile w;
    setFormat(w, false, 2, 16, 16);
    ASSERT_EQ(w.saveFile(testfiles::str(dir / "b.wav")), 0);
    // Asks for the size on disk after a call, which shows what has really been handed to the file
    // and what is still held in the writer.
    const auto size = [&] { return std::filesystem::file_size(dir / "b.wav"); };
    const uintmax_t header = size();
    std::vector<double> samples(3 * 8192 + 1, 0.1);
    const double* channels[] = { samples.data(), samples.data() };
    ASSERT_EQ(w.writeData(channels, 0), 0);
    EXPECT_EQ(size(), header);
    // One frame short of the 8192 that make a full buffer, so nothing reaches the file yet.
    ASSERT_EQ(w.writeData(channels, 8191), 0);
    EXPECT_EQ(size(), header);
    ASSERT_EQ(w.writeData(channels, 1), 0);
    EXPECT_EQ(size(), header + 8192 * 4);
    // Starts with an empty buffer, so 8192 of these frames go out and one stays behind. finalize
    // then has to write it.
    ASSERT_EQ(w.writeData(channels, 8193), 0);
    EXPECT_EQ(size(), header + 2 * 8192 * 4);
    ASSERT_EQ(w.finalize(), 0);
    // A frame has 4 bytes here, so 16385 frames add 65540 bytes. The even size needs no pad byte.
    EXPECT_EQ(size(), header + (2 * 8192 + 1) * 4);
}

TEST(WaveFileWrite, MetadataChunksAfterTheSamples)
{
    TempFolder dir;
    CWaveFile w;
    setFormat(w, true, 1, 32, 32);
    // Chosen to cover the forms of a cue point: without length or label text, with a length and an
    // even label, and with an odd label. Only the one with a length gets an ltxt entry.
    const struct {
        long long id, position, length;
        const char* label;
    } cues[] = { { 1, 10, 0, "" }, { 2, 20, 5, "abcd" }, { 3, 30, 0, "xyz" } };
    for (const auto& c : cues) {
        CWaveFile::CCuePoint& p = w.cuePoints.add();
        p.id = c.id;
        p.position = c.position;
        // Stored low byte first, this number gives the letters of the data chunk's name, as
        // plainCueEntry expects.
        p.chunkId = 0x61746164;
        p.length = c.length;
        p.label = c.label;
    }
    w.infoName = "Amp";
    // The expected LIST chunk has no entry for this wide comment, nor for the empty ICRD text
    // below.
    w.infoComment = testsupport::widened("wide");
    w.infoTexts["IART"] = "ab";
    w.infoTexts["ICRD"] = "";
    w.samplerData = new CWaveFile::CSamplerData();
    w.samplerData->midiUnityNote = 60;
    for (int i = 0; i < 2; ++i) {
        CWaveFile::CSampleLoop& loop = w.samplerData->loops.add();
        loop.cuePointId = i + 1;
        loop.start = 100 * i;
        loop.end = 100 * i + 50;
    }
    w.samplerData->data.allocinit(3);
    // Three bytes make the sampler chunk's size odd, which tests its pad byte.
    std::memcpy(w.samplerData->data.getPtr(), "xyz", 3);
    ASSERT_EQ(writeFile(w, dir / "m.wav", { { 0.5 } }), "");

    // 4 bytes for the count and three entries of 24 give 76.
    const Bytes cueChunk = "cue " + le32(76) + le32(3) + plainCueEntry(1, 10) + plainCueEntry(2, 20) + plainCueEntry(3, 30);
    // The size of 80 is 4 for adtl, 28 for the ltxt entry and 14, 18 and 16 for the labels. A
    // label's own size counts its id and terminating zero but not the pad byte: "abcd" gives 4 + 4
    // + 1 = 9 and takes 10.
    const Bytes adtl = "LIST" + le32(80) + "adtl" + "ltxt" + le32(20) + le32(2) + le32(5) + "rgn " + zeros(8) + "labl" +
        le32(5) + le32(1) + zeros(2) + "labl" + le32(9) + le32(2) + Bytes("abcd\0\0", 6) + "labl" + le32(8) + le32(3) +
        Bytes("xyz\0", 4);
    // "Amp" and its terminator fill 4 bytes, while "ab" needs 3 and a pad byte, so the list holds
    // 4 + 12 + 12 = 28 bytes.
    const Bytes info = "LIST" + le32(28) + "INFO" + "INAM" + le32(4) + Bytes("Amp\0", 4) + "IART" + le32(3) +
        Bytes("ab\0\0", 4);
    // The size is 36 bytes of fixed fields, two loops of 24 and the 3 extra bytes: 87. The final
    // zero is padding and is not counted.
    const Bytes smpl = "smpl" + le32(87) + zeros(12) + le32(60) + zeros(12) + le32(2) + le32(3) + le32(1) + le32(0) +
        le32(0) + le32(50) + le32(0) + le32(0) + le32(2) + le32(0) + le32(100) + le32(150) + le32(0) + le32(0) +
        Bytes("xyz\0", 4);
    const Bytes file = readWholeFile(dir / "m.wav");
    // After the 18-byte float format, the data chunk's 8 bytes and the one sample.
    EXPECT_EQ(file.substr(86), cueChunk + adtl + info + smpl);
    // The RIFF size must cover the chunks after the samples too, so it can be settled only once
    // they have been written.
    EXPECT_EQ(file.substr(4, 4), le32(file.size() - 8));
}

TEST(WaveFileWrite, BroadcastWaveChunkBeforeTheSamples)
{
    TempFolder dir;
    CWaveFile w;
    setFormat(w, false, 1, 16, 16);
    w.bwfExtension = new CWaveFile::CBWFExtension();
    // Longer than its field of 256 bytes. It is cut to fit, fills the field without a terminating
    // zero and must read back with length 256.
    w.bwfExtension->description = CString(std::string(300, 'd').c_str());
    w.bwfExtension->originator = "Dravel";
    // 2^33 - 1 needs more than 32 bits: the low half is 0xFFFFFFFF and the high half 1, so a lost
    // or swapped half is noticed.
    w.bwfExtension->timeReference = 8589934591LL;
    w.bwfExtension->version = 1;
    w.bwfExtension->umid[5] = 9;
    w.bwfExtension->codingHistory = "A=PCM";
    ASSERT_EQ(writeFile(w, dir / "b.wav", { { 0.0 } }), "");
    const Bytes file = readWholeFile(dir / "b.wav");
    // 602 bytes of fixed fields and 5 of coding history make 607. The chunk follows the format
    // chunk, which ends at 72.
    ASSERT_EQ(file.substr(72, 8), "bext" + le32(607));
    EXPECT_EQ(file.substr(80, 256), Bytes(256, 'd'));
    EXPECT_EQ(file.substr(336, 32), "Dravel" + zeros(26));
    // The time reference lies 338 bytes into the chunk body, low half first, followed by the
    // two-byte version.
    EXPECT_EQ(file.substr(418, 10), le32(0xFFFFFFFFu) + le32(1) + le16(1));
    EXPECT_EQ(file[428 + 5], 9);
    EXPECT_EQ(file.substr(682, 5), "A=PCM");
    // The odd size of 607 puts a pad byte after the coding history, before the data chunk begins.
    EXPECT_EQ(file.substr(687, 9), Bytes(1, '\0') + "data" + le32(2));

    MemoryWave m;
    ASSERT_EQ(m.load(file), "");
    ASSERT_FALSE(m.wave.bwfExtension.isEmpty());
    EXPECT_EQ(m.wave.bwfExtension->description.getLength(), 256);
    EXPECT_EQ(m.wave.bwfExtension->timeReference, 8589934591LL);
    EXPECT_EQ(str(m.wave.bwfExtension->codingHistory), "A=PCM");
}

TEST(WaveFileWrite, RF64UpgradeWhenTheRiffSizeReachesTheLimit)
{
    TempFolder dir;
    std::vector<double> samples(100);
    // Multiples of 1/128 below 1 are exact in 32-bit floats, so the samples can be compared for
    // equality after reading.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<double>(i) / 128.0;
    // 100 float frames: RIFF size 74 + 400 (the float format chunk holds 18 bytes).
    for (long long limit : { 474LL, 475LL, 100LL }) {
        CWaveFile w;
        setFormat(w, true, 1, 32, 32);
        w.setRiffSizeLimit(limit);
        ASSERT_EQ(writeFile(w, dir / "r.wav", { samples }), "");
        const Bytes file = readWholeFile(dir / "r.wav");
        ASSERT_EQ(file.size(), 482u);
        // The RIFF size is 474, so a limit of 475 keeps the plain form, while 474 is already
        // reached and gives RF64.
        if (limit > 474) {
            EXPECT_EQ(file.substr(0, 16), "RIFF" + le32(474) + "WAVEjunk") << limit;
            continue;
        }
        // The ds64 chunk takes the place of the junk chunk, which has the same 28 bytes, so
        // nothing after it has to move. It holds the RIFF size, the data size, the frame count and
        // an empty table.
        EXPECT_EQ(file.substr(0, 48), "RF64" + le32(0xFFFFFFFFu) + "WAVE" + "ds64" + le32(28) + le64(474) + le64(400) +
                                          le64(100) + le32(0))
            << limit;
        EXPECT_EQ(file.substr(48, 4), "fmt ");
        // The 32-bit size fields are set to all ones, which in RF64 refers readers to the ds64
        // chunk.
        EXPECT_EQ(file.substr(74, 8), "data" + le32(0xFFFFFFFFu));
        MemoryWave m;
        ASSERT_EQ(m.load(file), "");
        EXPECT_TRUE(m.wave.isRF64);
        ASSERT_EQ(m.wave.frameCount, 100);
        EXPECT_EQ(readAll(m.wave)[0], samples);
    }
}

TEST(WaveFileWrite, WrittenFilesReadBackWithTheirFormatSamplesAndMetadata)
{
    TempFolder dir;
    struct FormatCase {
        bool isFloat;
        int physical, real;
        long long mask;
    };
    // Masks are used with channel counts that do not match their bits, such as 4, a single bit,
    // with six channels. They must still come back unchanged.
    const FormatCase formats[] = { { false, 8, 8, 0 },  { false, 16, 16, 0 }, { false, 24, 24, 0 }, { false, 24, 20, 0 },
                                   { false, 32, 32, 0 }, { true, 32, 32, 0 },   { true, 64, 64, 0 },   { false, 16, 16, 4 },
                                   { true, 32, 32, 3 } };
    // More than two of the writer's 8192-frame buffers: two full ones and a rest of 3616 frames,
    // so errors at the buffer borders would show in the samples.
    const int frames = 20000;
    for (const FormatCase& f : formats)
        for (int channels = 1; channels <= 6; ++channels) {
            const std::string name = std::to_string(f.physical) + "/" + std::to_string(f.real) +
                (f.isFloat ? " float" : " int") + " mask " + std::to_string(f.mask) + " x" + std::to_string(channels);
            std::vector<std::vector<double>> input(static_cast<size_t>(channels), std::vector<double>(frames));
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < frames; ++i)
                    input[c][i] = 0.9 * std::sin(0.001 * i * (c + 1) + c);
            CWaveFile w;
            setFormat(w, f.isFloat, channels, f.physical, f.real, 48000.0, f.mask);
            w.infoName = "Round trip";
            w.infoTexts["ISFT"] = "Dravel";
            CWaveFile::CCuePoint& cue = w.cuePoints.add();
            cue.id = 7;
            cue.position = 1234;
            cue.length = 99;
            cue.chunkId = 0x61746164;
            cue.label = "Region";
            w.samplerData = new CWaveFile::CSamplerData();
            w.samplerData->loops.add().end = 555;
            ASSERT_EQ(writeFile(w, dir / "t.wav", input), "") << name;

            CWaveFile r;
            ASSERT_EQ(messageOf(r.loadFile(testfiles::str(dir / "t.wav"))), "") << name;
            EXPECT_EQ(r.isFloat, f.isFloat) << name;
            EXPECT_EQ(r.sampleRate, 48000.0) << name;
            EXPECT_EQ(r.channelCount, channels) << name;
            EXPECT_EQ(r.blockAlign, w.blockAlign) << name;
            EXPECT_EQ(r.physicalBitDepth, f.physical) << name;
            EXPECT_EQ(r.realBitDepth, f.real) << name;
            EXPECT_EQ(r.channelMask, f.mask) << name;
            ASSERT_EQ(r.frameCount, frames) << name;
            const auto output = readAll(r, 777);
            // Dither and rounding move an integer sample by at most 1.5 steps of its real depth.
            const double tolerance = f.isFloat ? (f.physical == 32 ? 1e-7 : 0.0) : 1.5 / std::ldexp(1.0, f.real - 1);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < frames; ++i)
                    ASSERT_NEAR(output[c][i], input[c][i], tolerance) << name << " " << c << " " << i;
            EXPECT_EQ(str(r.infoName), "Round trip") << name;
            EXPECT_EQ(str(r.infoTexts["ISFT"]), "Dravel") << name;
            ASSERT_EQ(r.cuePoints.getCount(), 1) << name;
            EXPECT_EQ(r.cuePoints[0].id, 7);
            EXPECT_EQ(r.cuePoints[0].position, 1234);
            EXPECT_EQ(r.cuePoints[0].length, 99);
            EXPECT_EQ(str(r.cuePoints[0].label), "Region");
            ASSERT_FALSE(r.samplerData.isEmpty()) << name;
            EXPECT_EQ(r.samplerData->loops[0].end, 555);
            // The next pass writes to the same path again, so the reader lets go of the file
            // first.
            EXPECT_EQ(r.closeInFile(), 0);
        }
}

TEST(WaveFileWrite, InheritedRecordsAreConvertedToTheNewRate)
{
    CWaveFile source;
    source.sampleRate = 48000.0;
    source.isFloat = true;
    source.channelCount = 2;
    source.blockAlign = 8;
    source.physicalBitDepth = 32;
    source.realBitDepth = 32;
    source.channelMask = 3;
    CWaveFile::CCuePoint& cue = source.cuePoints.add();
    cue.id = 5;
    cue.position = 48000;
    cue.length = 480;
    cue.label = testsupport::widened("wide");
    source.samplerData = new CWaveFile::CSamplerData();
    CWaveFile::CSampleLoop& loop = source.samplerData->loops.add();
    loop.start = 96000;
    loop.end = 1;
    source.samplerData->data.allocinit(2);
    source.bwfExtension = new CWaveFile::CBWFExtension();
    source.bwfExtension->timeReference = 4800;
    source.infoName = "n";
    source.infoTexts["IART"] = "a";

    CWaveFile target;
    target.inheritFormat(source);
    EXPECT_EQ(target.channelMask, 3);
    EXPECT_EQ(target.blockAlign, 8);
    // Set before inheritCuePoints, which converts by the ratio of the two rates, here 44100 /
    // 48000 = 0.91875.
    target.sampleRate = 44100.0;
    // A cue point of the target's own, which must be gone afterwards: the list is replaced, not
    // extended.
    target.cuePoints.add().id = 99;
    target.inheritCuePoints(source);
    target.inheritInfo(source);
    ASSERT_EQ(target.cuePoints.getCount(), 1);
    EXPECT_EQ(target.cuePoints[0].id, 5);
    EXPECT_EQ(target.cuePoints[0].position, 44100);
    // 480 * 0.91875 is 441: lengths are converted along with positions.
    EXPECT_EQ(target.cuePoints[0].length, 441);
    EXPECT_EQ(writtenCodes(target.cuePoints[0].label), writtenCodes(cue.label));
    EXPECT_TRUE(target.cuePoints[0].label.isWideChar());
    EXPECT_EQ(target.samplerData->loops[0].start, 88200);
    EXPECT_EQ(target.samplerData->loops[0].end, 1); // 0.91875 rounds to 1
    EXPECT_EQ(target.samplerData->data.getCapacity(), 2);
    // The time reference counts samples as well, so 4800 becomes 4410.
    EXPECT_EQ(target.bwfExtension->timeReference, 4410);
    EXPECT_EQ(str(target.infoName), "n");
    EXPECT_EQ(str(target.infoTexts["IART"]), "a");
    // The source's records stay its own.
    EXPECT_EQ(source.cuePoints[0].position, 48000);
    // Would read 88200 if the two files shared one sampler record instead of the target having its
    // own copy.
    EXPECT_EQ(source.samplerData->loops[0].start, 96000);

    // Records the other file lacks are kept.
    CWaveFile bare;
    bare.sampleRate = 44100.0;
    target.inheritCuePoints(bare);
    // The cue list is taken over even when it is empty, unlike the sampler and broadcast records,
    // which are replaced only when the other file has them.
    EXPECT_EQ(target.cuePoints.getCount(), 0);
    EXPECT_FALSE(target.samplerData.isEmpty());
    EXPECT_FALSE(target.bwfExtension.isEmpty());
}

} // namespace
} // namespace lumo
