// Writing and reading one minute of stereo audio at 48 kHz as 24-bit integers and as 32-bit
// floats, next to libsndfile doing the same when it is installed. Each side gets its samples in
// its own layout (ours one array per channel, libsndfile interleaved), prepared outside the
// timing; files go to /dev/shm when it exists, so that the disk does not dominate. Our integer
// writer dithers every sample (two generator draws each); libsndfile does not.
#include "CWaveFile.h"
#include "CMemoryReader.h"
#include "ErrorCodes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#ifdef LUMO_BENCH_HAVE_SNDFILE
#include <sndfile.h>
#endif

namespace {

using lumo::CWaveFile;

constexpr int WaveFileRate = 48000;
// One minute is 60 * 48000 = 2,880,000 frames, or 5,760,000 samples over both channels.
constexpr int Frames = 60 * WaveFileRate;
constexpr int WaveFileChannels = 2;
// Frames per call, not samples. The minute does not divide evenly: 703 full blocks cover 2,879,488
// frames and a last one carries 512.
constexpr int Block = 4096;

// For "ours-write.wav" this gives /dev/shm/lumo-bench-ours-write.wav, or the same name under /tmp.
// Each benchmark passes its own name, so none overwrites another's file.
std::string benchPath(const char* name)
{
    const std::filesystem::path dir = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    return (dir / (std::string("lumo-bench-") + name)).string();
}

// Computed once, on the first call, and kept for the whole process: about 46 MB of doubles.
// Callers that are timed call it beforehand, so that the computation stays out of the first
// iteration.
const std::vector<std::vector<double>>& planar()
{
    static const std::vector<std::vector<double>> signal = [] {
        std::vector<std::vector<double>> s(WaveFileChannels, std::vector<double>(Frames));
        for (int c = 0; c < WaveFileChannels; ++c)
            for (int i = 0; i < Frames; ++i)
                s[c][i] = 0.7 * std::sin(0.0123 * i + c) + 0.2 * std::sin(0.377 * i);
        return s;
    }();
    return signal;
}

// Has to run before saveFile. The block alignment is the bytes of one frame: 2 * 24 / 8 = 6 for
// integers and 2 * 32 / 8 = 8 for floats.
void setFormat(CWaveFile& w, bool isFloat)
{
    w.isFloat = isFloat;
    w.channelCount = WaveFileChannels;
    w.physicalBitDepth = isFloat ? 32 : 24;
    w.realBitDepth = w.physicalBitDepth;
    w.blockAlign = WaveFileChannels * w.physicalBitDepth / 8;
    w.sampleRate = WaveFileRate;
}

// Opens, writes block by block and finalizes; a nonzero code at any step makes the result false.
// The timed write therefore covers a complete file, not only the sample conversion.
bool writeOurs(const std::string& path, bool isFloat)
{
    CWaveFile w;
    setFormat(w, isFloat);
    if (long error = w.saveFile(path.c_str())) {
        lumo::isError(error);
        return false;
    }
    const auto& s = planar();
    for (int done = 0; done < Frames; done += Block) {
        // writeData takes one pointer per channel, so both are moved on by the frames already
        // written. The list is written out for exactly two channels.
        const double* ch[WaveFileChannels] = { s[0].data() + done, s[1].data() + done };
        if (long error = w.writeData(ch, std::min(Block, Frames - done))) {
            lumo::isError(error);
            return false;
        }
    }
    const long error = w.finalize();
    return !lumo::isError(error);
}

void BM_WriteOurs(benchmark::State& state)
{
    const bool isFloat = state.range(0) != 0;
    const std::string path = benchPath("ours-write.wav");
    // Called for its side effect: the signal is built before the clock starts.
    planar();
    for (auto _ : state)
        if (!writeOurs(path, isFloat))
            state.SkipWithError("write failed");
    std::remove(path.c_str());
    // The iteration count comes first in the product, so the multiplication is done in 64 bits.
    state.SetItemsProcessed(state.iterations() * Frames * WaveFileChannels);
}
BENCHMARK(BM_WriteOurs)->Arg(0)->Arg(1)->ArgName("float")->Unit(benchmark::kMillisecond);

void BM_ReadOurs(benchmark::State& state)
{
    const bool isFloat = state.range(0) != 0;
    const std::string path = benchPath("ours-read.wav");
    // The file is written once, untimed; the iterations only open and read it.
    if (!writeOurs(path, isFloat)) {
        state.SkipWithError("write failed");
        return;
    }
    // Room for one block only. Each read overwrites the last, as the benchmark needs the decoding
    // and not the samples.
    std::vector<std::vector<double>> out(WaveFileChannels, std::vector<double>(Block));
    double* ch[WaveFileChannels] = { out[0].data(), out[1].data() };
    for (auto _ : state) {
        CWaveFile w;
        if (long error = w.loadFile(path.c_str())) {
            lumo::isError(error);
            state.SkipWithError("load failed");
            break;
        }
        // Starting at 0 lets the first read happen; a negative count from readData is what ends
        // the loop at the end of the data.
        for (int delivered = 0; delivered >= 0;)
            if (long error = w.readData(ch, Block, delivered)) {
                lumo::isError(error);
                break;
            }
        benchmark::DoNotOptimize(out[0][0]);
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * Frames * WaveFileChannels);
}
BENCHMARK(BM_ReadOurs)->Arg(0)->Arg(1)->ArgName("float")->Unit(benchmark::kMillisecond);

#ifdef LUMO_BENCH_HAVE_SNDFILE

const std::vector<double>& interleaved()
{
    static const std::vector<double> signal = [] {
        std::vector<double> s;
        s.reserve(static_cast<size_t>(Frames) * WaveFileChannels);
        // Frame by frame, channel by channel: sample c of frame i lands at index 2 * i + c, the
        // order libsndfile's frame calls expect.
        for (int i = 0; i < Frames; ++i)
            for (int c = 0; c < WaveFileChannels; ++c)
                s.push_back(planar()[c][i]);
        return s;
    }();
    return signal;
}

bool writeSndfile(const std::string& path, bool isFloat)
{
    SF_INFO info = {};
    info.samplerate = WaveFileRate;
    info.channels = WaveFileChannels;
    info.format = SF_FORMAT_WAV | (isFloat ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_24);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    const double* s = interleaved().data();
    // The writef call counts frames while the pointer moves in samples, hence the factor of two on
    // the offset but not on the length.
    for (int done = 0; done < Frames; done += Block)
        sf_writef_double(file, s + static_cast<size_t>(done) * WaveFileChannels, std::min(Block, Frames - done));
    return sf_close(file) == 0;
}

void BM_WriteSndfile(benchmark::State& state)
{
    const bool isFloat = state.range(0) != 0;
    const std::string path = benchPath("sndfile-write.wav");
    // Builds this layout, and the planar signal it is copied from, before the timing.
    interleaved();
    for (auto _ : state)
        if (!writeSndfile(path, isFloat))
            state.SkipWithError("write failed");
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * Frames * WaveFileChannels);
}
BENCHMARK(BM_WriteSndfile)->Arg(0)->Arg(1)->ArgName("float")->Unit(benchmark::kMillisecond);

void BM_ReadSndfile(benchmark::State& state)
{
    const bool isFloat = state.range(0) != 0;
    const std::string path = benchPath("sndfile-read.wav");
    if (!writeSndfile(path, isFloat)) {
        state.SkipWithError("write failed");
        return;
    }
    std::vector<double> out(static_cast<size_t>(Block) * WaveFileChannels);
    for (auto _ : state) {
        // Zeroed for every open, since libsndfile wants the format field to be 0 when reading and
        // fills the structure itself.
        SF_INFO info = {};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (file == nullptr) {
            state.SkipWithError("open failed");
            break;
        }
        // The call returns the frames read, and 0 at the end of the file; all the work is in the
        // condition.
        while (sf_readf_double(file, out.data(), Block) > 0) {
        }
        sf_close(file);
        benchmark::DoNotOptimize(out[0]);
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * Frames * WaveFileChannels);
}
BENCHMARK(BM_ReadSndfile)->Arg(0)->Arg(1)->ArgName("float")->Unit(benchmark::kMillisecond);

#endif

// Loading the metadata of a file with 100,000 cue points, each with a label and a region: every
// label looks up the cue point of its id.
void BM_LoadCueLabels(benchmark::State& state)
{
    constexpr uint32_t Count = 100000;
    // Appends the least significant byte first, as RIFF requires: 48000 (0xBB80) becomes 80 BB 00
    // 00.
    auto le32 = [](std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>(v >> (8 * i)));
    };
    // A RIFF chunk: four-byte tag, size, body. An odd body gets a padding byte that the size does
    // not count.
    auto chunk = [&](const char* tag, const std::string& body) {
        std::string out(tag, 4);
        le32(out, static_cast<uint32_t>(body.size()));
        out += body;
        if (body.size() % 2 == 1)
            out.push_back('\0');
        return out;
    };
    std::string cues, adtl = "adtl";
    le32(cues, Count);
    // Each cue record takes six four-byte fields, 24 bytes, so the cue chunk's body is 4 + 24 *
    // 100,000 = 2,400,004 bytes.
    for (uint32_t id = 0; id < Count; ++id) {
        le32(cues, id);
        le32(cues, id * 10);
        cues += "data";
        le32(cues, 0);
        le32(cues, 0);
        le32(cues, id * 10);
        std::string label;
        // The labels run in reverse: the first names id 99,999 and the last id 0. A label's
        // position thus does not give its cue point's, and the id has to be looked up.
        le32(label, Count - 1 - id);
        label += "marker\0";
        adtl += chunk("labl", label);
        std::string region;
        le32(region, id);
        // The region length, the value the check after loading expects to find on the first cue
        // point.
        le32(region, 5);
        region += "rgn ";
        region.append(8, '\0');
        adtl += chunk("ltxt", region);
    }
    std::string format;
    // Each 32-bit word with two 16-bit fields packs the first in its low half: format 1 (PCM) with
    // 2 channels, then 48000 frames and 192000 bytes per second, then 4 bytes per frame with 16
    // bits per sample.
    for (const uint32_t v : {0x00020001u, 48000u, 192000u, 0x00100004u})
        le32(format, v);
    const std::string body = "WAVE" + chunk("fmt ", format) + chunk("data", std::string(8, '\0')) +
                             chunk("cue ", cues) + chunk("LIST", adtl);
    std::string file = "RIFF";
    // The RIFF size counts everything after itself, including the "WAVE" tag.
    le32(file, static_cast<uint32_t>(body.size()));
    file += body;
    for (auto _ : state) {
        // A new reader for each iteration starts again at the first byte. The file is about 7 MB,
        // so its size fits an int.
        lumo::CMemoryReader reader(file.data(), static_cast<int>(file.size()));
        CWaveFile wave;
        const long error = wave.loadFile(&reader);
        if (error != 0 || wave.cuePoints.getCount() != static_cast<int>(Count) || wave.cuePoints[0].length != 5) {
            lumo::isError(error);
            state.SkipWithError("the file did not load as written");
            break;
        }
    }
    state.counters["cue points"] = Count;
}
BENCHMARK(BM_LoadCueLabels)->Unit(benchmark::kMillisecond);

} // namespace
