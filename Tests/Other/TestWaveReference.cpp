// Cross-checks with two independent wave file implementations, libsndfile (linked) and sox
// (run as a program, from a fixed argument list without a shell): files we write are read by
// both with the sample values we read, and files they write are read by us with the values
// they read. Each check is skipped when its reference is not installed.
#include "WaveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#ifdef LUMO_TEST_HAVE_SNDFILE
#include <sndfile.h>
#endif

// posix_spawn takes the environment as an argument, and POSIX leaves it to the program to declare
// this variable itself.
extern char** environ;

namespace lumo {
namespace {

using namespace lumo::wavetest;
using testfiles::TempFolder;
using testsupport::messageOf;
using Channels = std::vector<std::vector<double>>;

// The test signal has this length, and the tests compare frame counts against it, so a reader that
// stops early cannot pass by agreeing with another short reading.
constexpr int Frames = 3000;

// The bit count alone does not settle a format: 32 bits can be integer or floating point, so
// isFloat goes with it.
struct ReferenceFormat {
    const char* name;
    bool isFloat;
    int bits;
};

const ReferenceFormat Formats[] = { { "u8", false, 8 },     { "s16", false, 16 },   { "s24", false, 24 },
                           { "s32", false, 32 },   { "float", true, 32 },  { "double", true, 64 } };

// The sum peaks at 0.8 + 0.15 = 0.95, so no integer format clips it. Frequency and phase depend on
// the channel, so swapped or repeated channels show up as differences, and the bump on frames
// divisible by 7 makes a shift by one frame visible.
Channels testSignal(int channels)
{
    Channels out(static_cast<size_t>(channels), std::vector<double>(Frames));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < Frames; ++i)
            out[c][i] = 0.8 * std::sin(0.013 * i * (c + 1) + 0.5 * c) + (i % 7 == 0 ? 0.15 : 0.0);
    return out;
}

// Returns no channels when loading fails, with the message in error; callers check error before
// they index the first channel. A successful load clears whatever error held before.
Channels readOurs(const std::string& path, std::string& error)
{
    CWaveFile wave;
    error = messageOf(wave.loadFile(testfiles::str(path)));
    return error.empty() ? readAll(wave, 1024) : Channels();
}

std::string describe(const ReferenceFormat& f, int channels, const char* form)
{
    return std::string(f.name) + " x" + std::to_string(channels) + " " + form;
}

// Exact for integer samples; float files may pass through a reference's 32-bit integer path.
void expectSame(const Channels& ours, const Channels& theirs, double tolerance, const std::string& what)
{
    // The counts are asserted first because the loops index theirs with the bounds of ours. A
    // failed ASSERT leaves just this helper, and the calling test goes on to its next combination.
    ASSERT_EQ(ours.size(), theirs.size()) << what;
    for (size_t c = 0; c < ours.size(); ++c) {
        ASSERT_EQ(ours[c].size(), theirs[c].size()) << what;
        for (size_t i = 0; i < ours[c].size(); ++i)
            ASSERT_NEAR(ours[c][i], theirs[c][i], tolerance) << what << " channel " << c << " frame " << i;
    }
}

#ifdef LUMO_TEST_HAVE_SNDFILE

// A failed open returns no channels, which expectSame then reports as a channel count mismatch.
// The error argument is written on failure alone.
Channels readSndfile(const std::string& path, std::string& error)
{
    // libsndfile wants the format field to be 0 when it opens a file for reading, and fills the
    // structure in from the header.
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        // With no handle to ask, a null argument makes sf_strerror report the failed open.
        error = sf_strerror(nullptr);
        return {};
    }
    std::vector<double> interleaved(static_cast<size_t>(info.frames * info.channels));
    // The readf call counts frames, not single values, so the buffer needs frames times channels
    // doubles. Integer samples arrive scaled to the range -1 to 1, which is the scale our reader
    // is compared on.
    const sf_count_t got = sf_readf_double(file, interleaved.data(), info.frames);
    sf_close(file);
    // Sized by the frames really read rather than by the header's count, so a short read fails the
    // length check in expectSame instead of passing as zeros.
    Channels out(static_cast<size_t>(info.channels), std::vector<double>(static_cast<size_t>(got)));
    for (sf_count_t i = 0; i < got; ++i)
        for (int c = 0; c < info.channels; ++c)
            out[c][i] = interleaved[static_cast<size_t>(i * info.channels + c)];
    return out;
}

// The channels of input must hold at least Frames values. Returns false when libsndfile refuses
// the format or takes fewer frames than that.
bool writeSndfile(const std::string& path, int format, const Channels& input)
{
    SF_INFO info = {};
    info.samplerate = 48000;
    info.channels = static_cast<int>(input.size());
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    // libsndfile takes the samples frame by frame: for two channels the order is c0[0], c1[0],
    // c0[1], c1[1] and so on.
    std::vector<double> interleaved;
    for (int i = 0; i < Frames; ++i)
        for (const auto& c : input)
            interleaved.push_back(c[i]);
    const sf_count_t written = sf_writef_double(file, interleaved.data(), Frames);
    sf_close(file);
    return written == Frames;
}

// The result is the sample encoding without a container; the caller combines the two with a
// bitwise or. Eight bits map to the unsigned form because wave files store 8-bit samples that way.
int sndfileSubtype(const ReferenceFormat& f)
{
    switch (f.bits) {
    case 8:
        return SF_FORMAT_PCM_U8;
    case 16:
        return SF_FORMAT_PCM_16;
    case 24:
        return SF_FORMAT_PCM_24;
    default:
        // Reached for 32 and 64 bits, where isFloat has to separate the integer form from the
        // floating point one.
        return f.isFloat ? (f.bits == 32 ? SF_FORMAT_FLOAT : SF_FORMAT_DOUBLE) : SF_FORMAT_PCM_32;
    }
}

#endif

#ifdef LUMO_TEST_SOX

// Runs sox with the arguments; true when it exits with 0.
bool runSox(std::vector<std::string> args)
{
    // The first entry is the program's own name, argv[0]. Without -D sox may add random dither
    // when it reduces the bit depth, and the exact comparisons of integer samples would fail.
    args.insert(args.begin(), { "sox", "-q", "-D" });
    // These pointers lead into the strings of args, so args must not change or go away until the
    // spawn call has returned.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns an error number instead of setting errno, and does not search PATH, so
    // LUMO_TEST_SOX has to name the program file itself.
    if (posix_spawn(&pid, LUMO_TEST_SOX, nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    // A sox that was ended by a signal has no exit status and counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Raw files have no header, so sox must be told their encoding. These options apply to the file
// name that follows them: the output in readSox, the input in writeSox.
const std::vector<std::string> RawDoubles = { "-t", "raw", "-e", "floating-point", "-b", "64" };

// What sox writes to standard error while it reads the file (not quietened); "(sox did not
// run)" when it could not be run or failed.
std::string soxReadMessages(const std::string& path, const std::string& messages)
{
    // Without -q the warnings stay on, and -n stands for an output that writes no file, so sox
    // just reads the input.
    std::vector<std::string> args = { "sox", "-D", path, "-n" };
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Points the child's standard error at the messages file. O_TRUNC drops the text of an earlier
    // run, which would otherwise be taken for a warning about the current file.
    posix_spawn_file_actions_addopen(&actions, 2, messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, LUMO_TEST_SOX, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The order matters: waitpid runs only after a successful spawn, and the status is looked at
    // only once the child has been reaped.
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "(sox did not run)";
    return testfiles::readWholeFile(messages);
}

// Lets sox convert the file to interleaved 64-bit doubles in scratch and splits those into
// channels. The caller supplies the channel count because the raw output does not record it. A
// failed run returns no channels.
Channels readSox(const std::string& path, int channels, const std::string& scratch)
{
    std::vector<std::string> args = { path };
    args.insert(args.end(), RawDoubles.begin(), RawDoubles.end());
    args.push_back(scratch);
    if (!runSox(args))
        return {};
    const Bytes raw = testfiles::readWholeFile(scratch);
    // For 3000 frames of two channels the scratch file has 48000 bytes, and 48000 / 8 / 2 gives
    // 3000 again.
    const size_t frames = raw.size() / 8 / static_cast<size_t>(channels);
    Channels out(static_cast<size_t>(channels), std::vector<double>(frames));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            std::memcpy(&out[c][i], raw.data() + (i * channels + c) * 8, 8);
    return out;
}

// A float format chunk without its extension size makes readers that follow the format's rules
// complain; ours carries it, and sox reads the files without a word.
TEST(WaveFileReference, SoxReadsOurFloatFilesWithoutAWarning)
{
    TempFolder dir;
    for (const ReferenceFormat& f : Formats) {
        if (!f.isFloat)
            continue;
        const std::string path = dir / "ours.wav";
        CWaveFile w;
        w.isFloat = true;
        w.channelCount = 2;
        w.physicalBitDepth = f.bits;
        w.realBitDepth = f.bits;
        // Two channels of 32 bits make 8 bytes a frame, and of 64 bits 16 bytes.
        w.blockAlign = 2 * f.bits / 8;
        w.sampleRate = 48000.0;
        const Channels input = testSignal(2);
        const double* pointers[] = { input[0].data(), input[1].data() };
        ASSERT_EQ(w.saveFile(testfiles::str(path)), 0) << f.name;
        ASSERT_EQ(w.writeData(pointers, Frames), 0) << f.name;
        ASSERT_EQ(w.finalize(), 0) << f.name;
        // An empty text also proves that sox ran, since soxReadMessages returns a non-empty text
        // when it fails.
        EXPECT_EQ(soxReadMessages(path, dir / "sox.txt"), "") << f.name;
    }
}

// Writes the signal as headerless doubles to scratch and has sox convert it to the wanted type and
// encoding, so the file's header and quantisation are sox's work.
bool writeSox(const std::string& path, const std::string& type, const ReferenceFormat& f, const Channels& input,
              const std::string& scratch)
{
    Bytes raw;
    for (int i = 0; i < Frames; ++i)
        for (const auto& c : input)
            raw.append(reinterpret_cast<const char*>(&c[i]), 8);
    testfiles::writeWholeFile(scratch, raw);
    std::vector<std::string> args = RawDoubles;
    // Options describe the file name after them: rate and channel count belong to the raw input,
    // while type, encoding and bits belong to the output path.
    args.insert(args.end(), { "-r", "48000", "-c", std::to_string(input.size()), scratch, "-t", type, "-e",
                              f.isFloat ? "floating-point" : (f.bits == 8 ? "unsigned-integer" : "signed-integer"),
                              "-b", std::to_string(f.bits), path });
    return runSox(args);
}

#endif

TEST(WaveFileReference, FilesWeWriteReadTheSameInBothReferences)
{
#if !defined(LUMO_TEST_HAVE_SNDFILE) && !defined(LUMO_TEST_SOX)
    GTEST_SKIP() << "neither libsndfile nor sox is installed";
#endif
    TempFolder dir;
    struct Form {
        const char* name;
        long long mask;
        long long riffLimit;
    };
    // A non-zero mask selects the extensible format chunk. The limit of 1000 forces RF64 even for
    // the smallest case, since 3000 mono 8-bit frames already take 3000 bytes.
    const Form forms[] = { { "plain", 0, CWaveFile::MaxRiffSize },
                           { "extensible", 0x3F, CWaveFile::MaxRiffSize },
                           { "RF64", 0, 1000 } };
    for (const ReferenceFormat& f : Formats)
        for (int channels = 1; channels <= 6; ++channels)
            for (const Form& form : forms) {
                const std::string what = describe(f, channels, form.name);
                const std::string path = dir / "ours.wav";
                CWaveFile w;
                w.isFloat = f.isFloat;
                w.channelCount = channels;
                w.physicalBitDepth = f.bits;
                w.realBitDepth = f.bits;
                w.blockAlign = channels * f.bits / 8;
                w.sampleRate = 48000.0;
                w.channelMask = form.mask;
                w.setRiffSizeLimit(form.riffLimit);
                const Channels input = testSignal(channels);
                std::vector<const double*> pointers;
                for (const auto& c : input)
                    pointers.push_back(c.data());
                ASSERT_EQ(w.saveFile(testfiles::str(path)), 0) << what;
                ASSERT_EQ(w.writeData(pointers.data(), Frames), 0) << what;
                ASSERT_EQ(w.finalize(), 0) << what;
                std::string error;
                const Channels ours = readOurs(path, error);
                ASSERT_EQ(error, "") << what;
                // Checked before the comparisons so that two readers losing the same frames would
                // still fail.
                ASSERT_EQ(ours[0].size(), static_cast<size_t>(Frames)) << what;
#ifdef LUMO_TEST_HAVE_SNDFILE
                const Channels sndfile = readSndfile(path, error);
                expectSame(ours, sndfile, 0.0, what + " / libsndfile");
#endif
#ifdef LUMO_TEST_SOX
                // One step of a 32-bit integer is 1/2^31, about 4.7e-10, so 1e-9 leaves room for
                // that rounding of float samples. Integer samples fit in 32 bits unchanged and
                // must agree exactly.
                expectSame(ours, readSox(path, channels, dir / "sox.raw"), f.isFloat ? 1e-9 : 0.0, what + " / sox");
#endif
            }
}

#ifdef LUMO_TEST_HAVE_SNDFILE
TEST(WaveFileReference, FilesLibsndfileWritesReadTheSameInOurs)
{
    TempFolder dir;
    const struct {
        const char* name;
        int container;
    } containers[] = { { "RIFF", SF_FORMAT_WAV }, { "extensible", SF_FORMAT_WAVEX }, { "RF64", SF_FORMAT_RF64 },
                       { "Wave64", SF_FORMAT_W64 } };
    for (const auto& container : containers)
        for (const ReferenceFormat& f : Formats)
            for (int channels = 1; channels <= 6; ++channels) {
                const std::string what = describe(f, channels, container.name);
                const std::string path = dir / "sndfile.wav";
                ASSERT_TRUE(writeSndfile(path, container.container | sndfileSubtype(f), testSignal(channels))) << what;
                std::string error;
                const Channels theirs = readSndfile(path, error);
                const Channels ours = readOurs(path, error);
                ASSERT_EQ(error, "") << what;
                ASSERT_EQ(ours[0].size(), static_cast<size_t>(Frames)) << what;
                // The reference is libsndfile's own reading, not the test signal, because writing
                // 8 or 16 bits has already rounded the signal.
                expectSame(ours, theirs, 0.0, what);
            }
}
#endif

#ifdef LUMO_TEST_SOX
TEST(WaveFileReference, FilesSoxWritesReadTheSameInOurs)
{
    TempFolder dir;
    for (const char* type : { "wav", "w64" })
        for (const ReferenceFormat& f : Formats)
            for (int channels = 1; channels <= 6; ++channels) {
                // sox's Wave64 float path goes through its 32-bit integers unscaled: the file
                // and its own reading disagree with the signal, whoever reads it.
                if (f.isFloat && std::string(type) == "w64")
                    continue;
                const std::string what = describe(f, channels, type);
                // The type serves both as sox's -t argument and as the file extension.
                const std::string path = dir / (std::string("sox.") + type);
                ASSERT_TRUE(writeSox(path, type, f, testSignal(channels), dir / "in.raw")) << what;
                std::string error;
                const Channels ours = readOurs(path, error);
                ASSERT_EQ(error, "") << what;
                ASSERT_EQ(ours[0].size(), static_cast<size_t>(Frames)) << what;
                expectSame(ours, readSox(path, channels, dir / "out.raw"), f.isFloat ? 1e-9 : 0.0, what);
            }
}
#endif

} // namespace
} // namespace lumo
