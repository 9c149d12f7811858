// Processing runs over wave files: block-boundary automation, the float output, state saved by
// one run and restored by the next, and failures that leave the output file alone; then the
// same through the dravel-host program.
#include "HostFixture.h"
#include "HostProgramRun.h"
#include "ProcessRun.h"
#include "TestAppDataFolders.h"
#include "TestFileHelpers.h"

#include "CWaveFile.h"
#include "PngWriter.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <fcntl.h>
#include <thread>

namespace dravelhost::test {
namespace {

using namespace lumo;
using lumo::testfiles::TempFolder;

// 2000 is no multiple of 512 or 3, so runs at those block sizes end in a short block: 464 frames
// after three blocks of 512, and 2 frames after 666 blocks of 3. The expected boundaries, sample
// counts and RMS figures below are worked out from this value, so changing it means recomputing
// them.
constexpr int Frames = 2000;
// Event times are converted with this rate, so a frame number in a test and a time in an
// automation file describe the same position: 0.02 seconds is frame 960.
constexpr double Rate = 48000.0;

// A sawtooth that repeats every 200 frames, from -100/128 = -0.78125 up to 99/128. The second and
// later channels are inverted and halved, so swapped channels show up. Every value is a small
// integer over a power of two, and stays exact in a float even after a gain of 0.5 or 1.5. That is
// what lets the tests compare samples with == instead of a tolerance.
float inputSample(int channel, int frame)
{
    return static_cast<float>((frame % 200) - 100) / 128.0f * (channel == 0 ? 1.0f : -0.5f);
}

// The path's bytes are taken as UTF-8, and the wave file class gets its own string type from them.
CString pathText(const std::string& path)
{
    CString text;
    text.assignUTF8(reinterpret_cast<const unsigned char*>(path.c_str()));
    return text;
}

// Writes Frames samples per channel as a 32-bit float file. The sample function returns doubles,
// so a test can also pass NaN, infinities or values beyond the float range. The ASSERT macros
// return from this helper only: a failed write marks the test as failed, but the caller carries
// on.
void writeInput(const std::string& path, int channels, const std::function<double(int, int)>& sample = inputSample,
                double rate = Rate)
{
    CWaveFile out;
    out.isFloat = true;
    out.sampleRate = rate;
    out.channelCount = channels;
    out.physicalBitDepth = out.realBitDepth = 32;
    // One frame holds a 4-byte float for each channel, so a stereo file has 8 bytes per frame.
    out.blockAlign = 4 * channels;
    ASSERT_EQ(out.saveFile(pathText(path)), 0);
    // Samples are held per channel, not interleaved. The outer vector has its final size from the
    // start, so the pointers collected below stay valid until the write.
    std::vector<std::vector<double>> data(static_cast<size_t>(channels), std::vector<double>(Frames));
    std::vector<const double*> pointers;
    for (int c = 0; c < channels; ++c) {
        for (int i = 0; i < Frames; ++i)
            data[static_cast<size_t>(c)][static_cast<size_t>(i)] = sample(c, i);
        pointers.push_back(data[static_cast<size_t>(c)].data());
    }
    ASSERT_EQ(out.writeData(pointers.data(), Frames), 0);
    // Finalizing comes after the last write and is checked too, so a file that could not be
    // completed does not pass for good input.
    ASSERT_EQ(out.finalize(), 0);
}

// The output file's samples, per channel.
std::vector<std::vector<double>> readOutput(const std::string& path, int channels)
{
    // This function returns a value, so gtest's ASSERT macros, which need a void function, cannot
    // be used here. The EXPECT checks record a mismatch and go on. It demands exactly Frames
    // frames at Rate, so renders with a tail or another rate have to be read directly with
    // CWaveFile.
    CWaveFile in;
    EXPECT_EQ(in.loadFile(pathText(path)), 0);
    EXPECT_TRUE(in.isFloat);
    EXPECT_EQ(in.realBitDepth, 32);
    EXPECT_EQ(in.channelCount, channels);
    EXPECT_EQ(in.sampleRate, Rate);
    EXPECT_EQ(in.frameCount, Frames);
    std::vector<std::vector<double>> data(static_cast<size_t>(channels), std::vector<double>(Frames));
    std::vector<double*> pointers;
    for (auto& channel : data)
        pointers.push_back(channel.data());
    // The read reports how many frames it delivered; checking that as well catches a file whose
    // header promises more than its data holds.
    int delivered = 0;
    EXPECT_EQ(in.readData(pointers.data(), Frames, delivered), 0);
    EXPECT_EQ(delivered, Frames);
    return data;
}

AutomationEvent change(int frame, const char* id, double value, const char* text = nullptr)
{
    AutomationEvent event;
    event.seconds = frame / Rate;
    event.identifier = id;
    event.value = value;
    event.isText = text != nullptr;
    if (text != nullptr)
        event.text = text;
    return event;
}

// Renders with three gain changes, checks each sample, then renders the same input again from the
// saved state with no events. The second output can only have the last gain if the state file
// carried it over.
TEST_F(FixtureBundle, ProcessRunAppliesChangesAtBlockBoundariesAndCarriesState)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    writeInput(folder / "in.wav", 2);
    ProcessSettings settings;
    settings.inputPath = folder / "in.wav";
    settings.outputPath = folder / "out.wav";
    settings.blockSize = 512;
    settings.saveStatePath = folder / "state.bin";
    // Due at 0, 700 and 1500: they take effect at the boundaries 0, 1024 and 1536.
    settings.events = {change(0, "Gain", 0.25), change(700, "Gain", 0, "-inf"), change(1500, "Gain", 0.75)};
    // The run gets only the fixture's log and the bundle description; paths, block size and events
    // arrive with the settings, and the run chooses the component by the input's channel count.
    ProcessRun run(log, collection->description());
    ASSERT_TRUE(run.run(settings)) << run.error();
    EXPECT_EQ(run.componentText(), "com.quenlor.dravel.fixture-gain: 2 in, 2 out");
    EXPECT_EQ(run.frames(), Frames);
    EXPECT_EQ(run.changesApplied(), 3);
    // With a latency of 0 the output lines up with the input, so the loop below can compare equal
    // frame indices without an offset.
    EXPECT_EQ(run.latency(), 0);
    const auto output = readOutput(settings.outputPath, 2);
    double peak = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < Frames; ++i) {
            // Gain is linear from 0 to 2, so normalised 0.25 is a factor of 0.5 and 0.75 is 1.5.
            // The change at 700 falls inside the block 512 to 1023 and waits for 1024; the one at
            // 1500 falls inside 1024 to 1535 and waits for 1536.
            const float gain = i < 1024 ? 0.5f : i < 1536 ? 0.0f : 1.5f;
            const double expected = inputSample(c, i) * gain;
            // An exact comparison: the input, the gains and their products all fit a float without
            // rounding. ASSERT stops at the first wrong sample instead of reporting thousands.
            ASSERT_EQ(output[static_cast<size_t>(c)][static_cast<size_t>(i)], expected) << c << " " << i;
            if (c == 0)
                peak = std::max(peak, std::fabs(expected));
        }
    ASSERT_EQ(run.levels().size(), 2u);
    // The peak is reached in the last section, for example at frame 1600, where -0.78125 times 1.5
    // has the magnitude 1.171875. It lies above full scale, so this also shows that the float
    // output is not clipped.
    EXPECT_EQ(run.levels()[0].peak, peak);
    EXPECT_GT(run.levels()[0].rms, 0.0);

    // The next run starts from the saved state: a gain of 1.5 throughout, in blocks of 3.
    ProcessSettings next;
    next.inputPath = settings.inputPath;
    next.outputPath = folder / "again.wav";
    next.blockSize = 3;
    // No events are set for this run, so the gain of 1.5 can come only from the state. The first
    // run's last change, 0.75 at frame 1536, is the value that was saved.
    next.loadStatePath = settings.saveStatePath;
    ProcessRun second(log, collection->description());
    ASSERT_TRUE(second.run(next)) << second.error();
    const auto restored = readOutput(next.outputPath, 2);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < Frames; ++i)
            ASSERT_EQ(restored[static_cast<size_t>(c)][static_cast<size_t>(i)], inputSample(c, i) * 1.5f) << i;
}

// Each case breaks one thing and must give the exact message while the earlier output file keeps
// its content. The cases cover faults in the input, the settings, the events and the state file.
TEST_F(FixtureBundle, ProcessRunFailuresLeaveTheOutputAlone)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    writeInput(folder / "mono.wav", 1);
    writeInput(folder / "three.wav", 3);
    // Four bytes that exist and can be read, so the refusal comes from the plug-in and not from
    // reading the file. A state saved by the fixture is 24 bytes long, as the Commands test
    // checks.
    testfiles::writeWholeFile(folder / "bad-state.bin", "FXG1");
    // A null loadState means that no state is loaded. The message is compared whole, not searched
    // for.
    struct Case {
        const char* name;
        const char* input;
        int block;
        std::vector<AutomationEvent> events;
        const char* loadState;
        std::string message;
    };
    // The refused text is due at frame 600, inside the second block of 512. Even a change that is
    // not due at the start must not cost the old output. The range in its message ends at 6.02 dB
    // because the largest gain is a factor of 2.
    const Case cases[] = {
        {"no component", "three.wav", 512, {}, nullptr, "no component of the bundle takes 3 input channels"},
        {"unknown parameter", "mono.wav", 512, {change(0, "Volume", 0.5)}, nullptr,
         "the instance has no parameter \"Volume\""},
        {"text refused", "mono.wav", 512, {change(600, "Gain", 0, "loud")}, nullptr,
         "\"loud\" is no value of Gain: it takes -inf dB to 6.02 dB"},
        {"block size", "mono.wav", 0, {}, nullptr, "the block size must be from 1 to 65536"},
        {"state refused", "mono.wav", 512, {}, "bad-state.bin",
         "the state of " + (folder / "bad-state.bin") + " was refused: SetChunk failed: -20103"},
        {"state missing", "mono.wav", 512, {}, "none.bin", "cannot open " + (folder / "none.bin")},
    };
    const std::string outputPath = folder / "out.wav";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for every case, so that a case which damaged the file cannot make the
        // following ones fail as well.
        testfiles::writeWholeFile(outputPath, "keep");
        ProcessSettings settings;
        settings.inputPath = folder / c.input;
        settings.outputPath = outputPath;
        settings.blockSize = c.block;
        settings.events = c.events;
        if (c.loadState != nullptr)
            settings.loadStatePath = folder / c.loadState;
        ProcessRun run(log, collection->description());
        EXPECT_FALSE(run.run(settings));
        // EXPECT rather than ASSERT, so one wrong message does not hide the results of the
        // remaining cases.
        EXPECT_EQ(run.error(), c.message);
        EXPECT_EQ(testfiles::readWholeFile(outputPath), "keep");
    }
    // No temporary file is left beside the output.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++files;
    // The four are mono.wav, three.wav, bad-state.bin and out.wav. A temporary file left by any of
    // the cases above would raise the count.
    EXPECT_EQ(files, 4);
}

// NaN and infinite input samples pass the fixture's gain as they are: the render counts them per
// channel and keeps them out of the levels, and the program reports them and fails.
TEST_F(FixtureBundle, NonFiniteSamplesAreCountedNotHidden)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Channel 0: NaN at 0 and 1999, +inf at 700; channel 1: -inf at 512 and a value a float
    // cannot hold.
    writeInput(folder / "faults.wav", 2, [&](int channel, int frame) {
        // Three faults in this channel; every other sample is 0.25, so the peak and RMS of the
        // finite part are known.
        if (channel == 0)
            return frame == 0 || frame == Frames - 1 ? nan : frame == 700 ? inf : 0.25;
        // 1e300 is finite as a double but becomes infinite in the 32-bit file, which makes two
        // faults in this channel and five over both.
        return frame == 512 ? -inf : frame == 1000 ? 1e300 : -0.125;
    });
    ProcessSettings settings;
    settings.inputPath = folder / "faults.wav";
    settings.outputPath = folder / "out.wav";
    ProcessRun run(log, collection->description());
    ASSERT_TRUE(run.run(settings)) << run.error();
    EXPECT_EQ(run.nonFiniteInput(), 5);
    ASSERT_EQ(run.levels().size(), 2u);
    EXPECT_EQ(run.levels()[0].nonFinite, 3);
    EXPECT_EQ(run.levels()[1].nonFinite, 2);
    EXPECT_EQ(run.nonFiniteOutput(), 5);
    // The fixture's default gain is 1.
    EXPECT_EQ(run.levels()[0].peak, 0.25);
    // The peak is a magnitude: the finite samples of this channel are all -0.125.
    EXPECT_EQ(run.levels()[1].peak, 0.125);
    // The report goes to an unnamed temporary file, which disappears when it is closed. The rewind
    // is needed between writing and reading the same stream.
    std::FILE* report = std::tmpfile();
    ASSERT_NE(report, nullptr);
    run.printReport(report);
    std::rewind(report);
    std::string text(4096, '\0');
    // The buffer is cut to the bytes actually read, so the searches below do not run over trailing
    // zero bytes.
    text.resize(std::fread(text.data(), 1, text.size(), report));
    std::fclose(report);
    EXPECT_NE(text.find("Non-finite input samples: 5\n"), std::string::npos) << text;
    // 0.25 is -12.04 dBFS. The RMS is slightly lower because the three faults still count as
    // frames: 0.25 * sqrt(1997 / 2000) gives -12.05. Dividing by the finite samples alone would
    // print -12.04.
    EXPECT_NE(text.find("Output 1: peak -12.04 dBFS, RMS -12.05 dBFS, 3 non-finite samples\n"), std::string::npos)
        << text;
    // The same with two faults: 0.125 * sqrt(1998 / 2000) is -18.07 dBFS, against a peak of
    // -18.06.
    EXPECT_NE(text.find("Output 2: peak -18.06 dBFS, RMS -18.07 dBFS, 2 non-finite samples\n"), std::string::npos)
        << text;
}

// The entries of a folder, by name.
std::vector<std::string> folderEntries(const TempFolder& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted before they are compared
    // with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

// The output goes through a symbolic link to the file it names, which is replaced while the link
// stays; an output that exists and is no regular file is refused and left as it is; a failure
// names the output, never the temporary file, and leaves none behind.
TEST_F(FixtureBundle, TheOutputIsReplacedThroughLinksAndOnlyWhenRegular)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    writeInput(folder / "in.wav", 1);
    std::filesystem::create_directory(folder / "renders");
    testfiles::writeWholeFile(folder / "renders/real.wav", "keep");
    // Relative link targets are resolved from the folder that holds the link, not from the working
    // directory. chain.wav leads to link.wav and from there to renders/real.wav, so two steps have
    // to be followed; dangling.wav names a file that does not exist yet.
    ASSERT_EQ(symlink("renders/real.wav", (folder / "link.wav").c_str()), 0);
    ASSERT_EQ(symlink("link.wav", (folder / "chain.wav").c_str()), 0);
    ASSERT_EQ(symlink("renders/new.wav", (folder / "dangling.wav").c_str()), 0);
    // Nothing reads from this FIFO, so a plain blocking open for writing would hang the test
    // instead of failing it.
    ASSERT_EQ(mkfifo((folder / "pipe.wav").c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "folder.wav");

    // Returns the error text, or an empty string for success, so one comparison checks both the
    // result and the message.
    auto render = [&](const std::string& output) {
        ProcessSettings settings;
        settings.inputPath = folder / "in.wav";
        settings.outputPath = output;
        ProcessRun run(log, collection->description());
        const bool done = run.run(settings);
        return done ? std::string() : run.error();
    };
    for (const char* link : {"chain.wav", "dangling.wav"}) {
        SCOPED_TRACE(link);
        EXPECT_EQ(render(folder / link), "");
        // Renaming a finished file over the link itself would turn it into a regular file; this
        // check catches that.
        EXPECT_TRUE(std::filesystem::is_symlink(folder / link));
    }
    // One sample is enough to tell the new render from the old text "keep". At the default gain of
    // 1 the output equals the input: (10 - 100) / 128 = -0.703125.
    EXPECT_EQ(readOutput(folder / "renders/real.wav", 1)[0][10], inputSample(0, 10));
    EXPECT_EQ(readOutput(folder / "renders/new.wav", 1)[0][10], inputSample(0, 10));

    for (const char* name : {"pipe.wav", "folder.wav"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(render(folder / name), "cannot write " + (folder / name) + ": it exists and is not a regular file");
    }
    EXPECT_TRUE(std::filesystem::is_fifo(folder / "pipe.wav"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "folder.wav"));

    // A folder that does not exist: the message names the output.
    const std::string lost = render(folder / "none/out.wav");
    // rfind with position 0 can match only at the start, so this is a prefix test. What follows
    // the line break is the reason, whose wording is not fixed here.
    EXPECT_EQ(lost.rfind("cannot write " + (folder / "none/out.wav") + ":\n", 0), 0u) << lost;
    EXPECT_EQ(lost.find(".tmp-"), std::string::npos) << lost;
    EXPECT_NE(lost.find(folder / "none/out.wav"), std::string::npos) << lost;

    // The state file follows the same rules.
    ProcessSettings settings;
    settings.inputPath = folder / "in.wav";
    settings.outputPath = folder / "out.wav";
    settings.saveStatePath = folder / "pipe.wav";
    ProcessRun run(log, collection->description());
    // The run fails over the state file although its input and output are fine. The listing below
    // still expects out.wav: the render stays in place when only the state could not be written.
    EXPECT_FALSE(run.run(settings));
    EXPECT_EQ(run.error(), "cannot write " + (folder / "pipe.wav") + ": it exists and is not a regular file");

    // The complete listing shows three things at once: no temporary file in this folder, no folder
    // "none" created for the lost output, and out.wav present from the last run.
    EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"chain.wav", "dangling.wav", "folder.wav", "in.wav",
                                                               "link.wav", "out.wav", "pipe.wav", "renders"}));
}

// A FIFO or a device given as the input or the state to load is refused at once: opening it
// never waits for a writer.
TEST_F(FixtureBundle, InputsThatAreNoRegularFilesAreRefusedWithoutWaiting)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    writeInput(folder / "in.wav", 1);
    // No process writes to this FIFO. An open that waited for a writer would block forever, so a
    // regression shows as a hanging test.
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string input;
        std::string loadState;
        std::string message;
    };
    // The expected texts are prefixes. For an input the reason follows on a new line and is looked
    // for separately; for a state it is part of the same line. The device is included because
    // /dev/zero opens at once but never ends.
    const Case cases[] = {
        {"FIFO input", folder / "pipe", "", "cannot read " + (folder / "pipe") + ":\n"},
        {"device input", "/dev/zero", "", "cannot read /dev/zero:\n"},
        {"FIFO state", folder / "in.wav", folder / "pipe",
         "cannot read " + (folder / "pipe") + ": it is not a regular file"},
        {"folder state", folder / "in.wav", folder.path(),
         "cannot read " + folder.path() + ": it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessSettings settings;
        settings.inputPath = c.input;
        settings.outputPath = folder / "out.wav";
        settings.loadStatePath = c.loadState;
        ProcessRun run(log, collection->description());
        EXPECT_FALSE(run.run(settings));
        EXPECT_EQ(run.error().rfind(c.message, 0), 0u) << run.error();
        // An empty loadState marks the cases where the input itself is at fault.
        if (c.loadState.empty()) {
            EXPECT_NE(run.error().find("it is not a regular file"), std::string::npos) << run.error();
        }
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "out.wav"));

    // Calls the file reader directly as well, to pin down that the refusal and its wording come
    // from there and not only from the run.
    std::vector<unsigned char> bytes;
    std::string problem;
    EXPECT_FALSE(readFileBytes(folder / "pipe", 100, bytes, problem));
    EXPECT_EQ(problem, "cannot read " + (folder / "pipe") + ": it is not a regular file");
}

// The engine runs at rates above 1000 Hz and below 1e8 Hz; a file outside is refused before an
// instance is made.
TEST_F(FixtureBundle, RatesTheEngineCannotRunAreRefused)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    struct Case {
        double rate;
        bool runs;
    };
    // Both limits are exclusive: 1000 is refused and 1001 runs, 99999999 runs and 100000000 is
    // refused. 4e9 still fits the unsigned 32-bit rate field of a wave file but not a signed
    // 32-bit integer.
    const Case cases[] = {{1.0, false},     {1000.0, false},     {1001.0, true},
                          {8000.0, true},   {99999999.0, true},  {100000000.0, false},
                          {4e9, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const std::string input = folder / "in.wav";
        writeInput(input, 1, inputSample, c.rate);
        ProcessSettings settings;
        settings.inputPath = input;
        settings.outputPath = folder / "out.wav";
        ProcessRun run(log, collection->description());
        EXPECT_EQ(run.run(settings), c.runs) << run.error();
        if (!c.runs) {
            char rate[64];
            // With 17 significant digits these rates print as plain integers, for example
            // 4000000000, with no exponent; the default %g would give 4e+09.
            std::snprintf(rate, sizeof rate, "%.17g", c.rate);
            EXPECT_EQ(run.error(), input + " is sampled at " + rate +
                                       " Hz: the engine runs above 1000 Hz and below 100000000 Hz");
        }
        // The refused cases have no output to remove; remove then returns false and does not
        // throw.
        std::filesystem::remove(folder / "out.wav");
    }
}

// --tail runs silence after the input and keeps it: the fixture's gain makes it silent, the
// length tells.
TEST_F(FixtureBundle, TheTailIsRunAndKept)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    writeInput(folder / "in.wav", 2);
    for (const double seconds : {0.0, 0.01, 0.0333}) {
        SCOPED_TRACE(seconds);
        ProcessSettings settings;
        settings.inputPath = folder / "in.wav";
        settings.outputPath = folder / "out.wav";
        // 2000 is no multiple of 300: the input ends 200 frames into the block that starts at
        // 1800, so the silence has to begin in the middle of a block.
        settings.blockSize = 300;
        settings.tailSeconds = seconds;
        ProcessRun run(log, collection->description());
        ASSERT_TRUE(run.run(settings)) << run.error();
        // The tail is rounded to the nearest frame: 0.01 seconds is 480 frames, and 0.0333 seconds
        // is 1598.4, which gives 1598 and a total of 3598.
        const long long expected = Frames + std::llround(seconds * Rate);
        EXPECT_EQ(run.frames(), expected);
        // Read directly, because readOutput insists on exactly Frames frames.
        CWaveFile out;
        ASSERT_EQ(out.loadFile(pathText(settings.outputPath)), 0);
        EXPECT_EQ(out.frameCount, expected);
    }
    ProcessSettings negative;
    negative.inputPath = folder / "in.wav";
    negative.outputPath = folder / "none.wav";
    negative.tailSeconds = -1.0;
    ProcessRun run(log, collection->description());
    EXPECT_FALSE(run.run(negative));
    EXPECT_EQ(run.error(), "the tail must be 0 seconds or more");
}


bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A run of the program that must fail with the status and end with (or, for `anywhere`, hold)
// the message.
struct FailingRun {
    const char* name;
    std::string arguments;
    int status;
    std::string message;
    bool anywhere = false;
};

// The comparison with the end of the output also proves that nothing is printed after the message.
// The size is checked first because the subtraction is unsigned and would wrap around if the
// output were shorter than the message.
void expectFailures(const std::vector<FailingRun>& runs)
{
    for (const FailingRun& c : runs) {
        SCOPED_TRACE(c.name);
        const HostProgramRun result = runHostProgram(c.arguments);
        EXPECT_EQ(result.status, c.status) << result.output;
        if (c.anywhere)
            EXPECT_TRUE(contains(result.output, c.message)) << result.output;
        else
            EXPECT_TRUE(result.output.size() >= c.message.size() &&
                        result.output.compare(result.output.size() - c.message.size(), c.message.size(),
                                              c.message) == 0)
                << result.output;
    }
}

// Runs the built program for the listing commands and for one complete render, then through
// command lines it must refuse. The render takes its changes from an automation file and from
// --set together.
TEST(DravelHostProgram, Commands)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    writeInput(folder / "in.wav", 1);
    // Quoted values are texts for the parameter to interpret, unquoted ones are normalised
    // numbers. The comment line is skipped and is not counted as a change.
    testfiles::writeWholeFile(folder / "moves.txt", "# gain moves\n0 Gain 0.25\n0.02 Gain \"-inf\"\n");
    testfiles::writeWholeFile(folder / "broken.txt", "0 Gain 0.25\n0.01 Gain loud\n");
    const std::string bundle = std::string("--bundle '") + DRAVEL_TEST_FIXTURE_BUNDLE + "' ";
    const std::string files = "--process '" + (folder / "in.wav") + "' '" + (folder / "out.wav") + "' ";

    const HostProgramRun described = runHostProgram(bundle + "--describe");
    EXPECT_EQ(described.status, 0) << described.output;
    EXPECT_TRUE(contains(described.output, "Effect com.quenlor.dravel.fixture-gain\n  name: Fixture Gain\n"))
        << described.output;
    EXPECT_TRUE(contains(described.output, "  component 2: 2 in, 2 out\n")) << described.output;

    const HostProgramRun listed = runHostProgram(bundle + "--params");
    EXPECT_EQ(listed.status, 0) << listed.output;
    // The default of 0.5 on a linear range from 0 to 2 is a gain of 1, shown as 0.00 dB. This is
    // why runs without events return the input unchanged.
    EXPECT_TRUE(contains(listed.output, "Gain                 Gain                        201  linear 0 to 2      0.5 "
                                        "      0.00 dB\n"))
        << listed.output;
    EXPECT_TRUE(contains(listed.output, "MasterBypassID       Master Bypass                 2  binary")) << listed.output;

    // Blocks of 100 put 0.02 seconds (frame 960) and 0.039 seconds (frame 1872) inside a block.
    // The bypass comes last and returns the input at full level although the gain is still at
    // -inf.
    const HostProgramRun processed = runHostProgram(bundle + files + "--block 100 --set MasterBypassID=1@0.039 --automation '" +
                                            (folder / "moves.txt") + "' --save-state '" + (folder / "s.bin") + "'");
    EXPECT_EQ(processed.status, 0) << processed.output;
    EXPECT_TRUE(contains(processed.output, "Component: com.quenlor.dravel.fixture-gain: 1 in, 1 out\n"))
        << processed.output;
    // Two changes come from the file and one from --set; all three are counted together.
    EXPECT_TRUE(contains(processed.output, "Parameter changes applied: 3\nLatency: 0 samples\nOutput 1: peak "))
        << processed.output;
    const auto output = readOutput(folder / "out.wav", 1);
    // Changes at 960 and 1872 samples take effect at the boundaries 1000 and 1900.
    for (int i = 0; i < Frames; ++i)
        ASSERT_EQ(output[0][static_cast<size_t>(i)], inputSample(0, i) * (i < 1000 ? 0.5f : i < 1900 ? 0.0f : 1.0f))
            << i;
    EXPECT_EQ(testfiles::readWholeFile(folder / "s.bin").size(), 24u);

    // The last case gets past the option checks and fails only once an instance is asked for the
    // parameter. Its message therefore starts with "Processing failed" and not with the program's
    // name, though the status is still 2.
    expectFailures({
        {"one file after --process", bundle + "--process '" + (folder / "in.wav") + "'", 2,
         "dravel-host: No argument value specified in \"--process\".\n"},
        {"block out of range", bundle + files + "--block 0", 2, "dravel-host: The block length must be from 1 to 65536.\n"},
        {"broken automation", bundle + files + "--automation '" + (folder / "broken.txt") + "'", 2,
         "dravel-host: " + (folder / "broken.txt") + ": line 2: \"loud\" is no normalised value from 0 to 1\n"},
        {"bad --set", bundle + files + "--set Gain=high", 2,
         "dravel-host: --set Gain=high: \"high\" is no normalised value from 0 to 1\n"},
        {"unknown parameter", bundle + files + "--text Volume=loud", 2,
         "Processing failed: the instance has no parameter \"Volume\"\n"},
    });
}


// What the program says and how it ends when a render cannot be trusted or what it was given
// does not read: non-finite output fails, an unreadable text is a usage fault naming the text, a
// state the product refuses stops the run before anything is written, and files that are no
// regular files are refused at once.
TEST(DravelHostProgram, ReportsWhatWentWrong)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    writeInput(folder / "in.wav", 1);
    // NaN at frame 10 and an overflow to infinity at frame 20 give two faults; the other samples
    // are 0.5, or -6.02 dBFS. With so few faults the RMS rounds to the same figure.
    writeInput(folder / "faults.wav", 1, [](int, int frame) {
        return frame == 10 ? std::numeric_limits<double>::quiet_NaN() : frame == 20 ? 1e300 : 0.5;
    });
    writeInput(folder / "slow.wav", 1, inputSample, 800.0);
    // Both texts are quoted, so the file reads without error. Only the instance can tell that
    // "loud" is no gain, and for that reason the message names the text and not a line.
    testfiles::writeWholeFile(folder / "texts.txt", "0 Gain \"0 dB\"\n0.01 Gain \"loud\"\n");
    testfiles::writeWholeFile(folder / "bad-state.bin", std::string(64, 'x'));
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    const std::string fixture = std::string("--bundle '") + DRAVEL_TEST_FIXTURE_BUNDLE + "' ";
    const std::string product = std::string("--bundle '") + DRAVEL_TEST_PRODUCT_BUNDLE + "' ";
    const std::string out = folder / "out.wav";
    // Every case built with this writes to the same output path, so a single check after the
    // failures covers them all.
    auto process = [&](const std::string& input) { return "--process '" + (folder / input) + "' '" + out + "' "; };

    const HostProgramRun faults = runHostProgram(fixture + process("faults.wav"));
    // The status is 1 although the file was written, so a script that looks only at the exit
    // status notices the faults.
    EXPECT_EQ(faults.status, 1) << faults.output;
    EXPECT_TRUE(contains(faults.output, "Non-finite input samples: 2\n")) << faults.output;
    EXPECT_TRUE(contains(faults.output, "RMS -6.02 dBFS, 2 non-finite samples\n")) << faults.output;
    EXPECT_TRUE(contains(faults.output, "dravel-host: the render holds 2 non-finite samples\n")) << faults.output;
    // The render is kept for a look at where it went wrong.
    EXPECT_TRUE(std::filesystem::remove(out));

    // The FIFO output case writes its own --process arguments because its target is the pipe, not
    // out.wav.
    expectFailures({
        {"unreadable text", fixture + process("in.wav") + "--text Gain=loud", 2,
         "Processing failed: \"loud\" is no value of Gain: it takes -inf dB to 6.02 dB\n"},
        {"unreadable text in a file", fixture + process("in.wav") + "--automation '" + (folder / "texts.txt") + "'",
         2, "Processing failed: \"loud\" is no value of Gain: it takes -inf dB to 6.02 dB\n"},
        {"refused state", product + process("in.wav") + "--load-state '" + (folder / "bad-state.bin") + "'", 1,
         "Processing failed: the state of " + (folder / "bad-state.bin") +
             " was refused: the plug-in could not take it (its log says why)\n"},
        {"FIFO input", fixture + process("pipe"), 1, "is not a regular file.", true},
        {"FIFO automation", fixture + process("in.wav") + "--automation '" + (folder / "pipe") + "'", 2,
         "dravel-host: cannot read " + (folder / "pipe") + ": it is not a regular file\n"},
        {"FIFO state", fixture + process("in.wav") + "--load-state '" + (folder / "pipe") + "'", 1,
         "Processing failed: cannot read " + (folder / "pipe") + ": it is not a regular file\n"},
        {"FIFO output", fixture + "--process '" + (folder / "in.wav") + "' '" + (folder / "pipe") + "'", 1,
         "Processing failed: cannot write " + (folder / "pipe") + ": it exists and is not a regular file\n"},
        {"rate", fixture + process("slow.wav"), 1,
         "Processing failed: " + (folder / "slow.wav") +
             " is sampled at 800 Hz: the engine runs above 1000 Hz and below 100000000 Hz\n"},
        {"negative tail", fixture + process("in.wav") + "--tail -1", 2,
         "dravel-host: The tail must be from 0 to 3600 seconds.\n"},
    });
    // Meaningful only because the render with faults was removed above: out.wav can exist here
    // only if one of the failing runs wrote it.
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_TRUE(std::filesystem::is_fifo(folder / "pipe"));

    // --tail runs silence after the input: the product's cabinet rings on into it.
    const HostProgramRun tail =
        runHostProgram(product + process("in.wav") + "--tail 0.5 --text CabEnab=On --text OGain=0");
    // ASSERT, because everything below depends on the file this run leaves behind.
    ASSERT_EQ(tail.status, 0) << tail.output;
    // Half a second at 48000 Hz is 24000 frames, so the render holds 26000.
    EXPECT_TRUE(contains(tail.output, "Frames: " + std::to_string(Frames + 24000) + "\n")) << tail.output;
    CWaveFile rendered;
    ASSERT_EQ(rendered.loadFile(pathText(out)), 0);
    ASSERT_EQ(rendered.frameCount, Frames + 24000);
    // The buffers take their sizes from the file just read, since neither its length nor its
    // channel count is fixed by the mono input alone.
    std::vector<std::vector<double>> samples(static_cast<size_t>(rendered.channelCount),
                                             std::vector<double>(static_cast<size_t>(rendered.frameCount)));
    std::vector<double*> channels;
    for (auto& channel : samples)
        channels.push_back(channel.data());
    int delivered = 0;
    ASSERT_EQ(rendered.readData(channels.data(), static_cast<int>(rendered.frameCount), delivered), 0);
    double ringing = 0.0;
    // Looks at the first 200 frames after the input, about 4 ms. The input there is pure silence,
    // so any level above 1e-4 (-80 dBFS) must come from the effect ringing on. A tail filled with
    // zeros would fail.
    for (int i = Frames; i < Frames + 200; ++i)
        ringing = std::max(ringing, std::fabs(samples[0][static_cast<size_t>(i)]));
    EXPECT_GT(ringing, 1e-4);
}

// Ended by a signal, the program leaves no temporary file beside its output.
TEST(DravelHostProgram, ASignalLeavesNoTemporaryFile)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    writeInput(folder / "in.wav", 1);
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // The program is started with fork and exec, not through runHostProgram, because the test
        // needs its process id while it is still running: for the temporary file's name and for
        // the signal.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int devnull = open("/dev/null", O_WRONLY);
            // Both output streams go to /dev/null so that the interrupted run does not mix its
            // text with the test's own.
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
            // An hour of silence after the input: the run is still writing when the signal comes.
            execl(DRAVEL_TEST_HOST_PROGRAM, "dravel-host", "--bundle", DRAVEL_TEST_PRODUCT_BUNDLE, "--process",
                  (folder / "in.wav").c_str(), (folder / "out.wav").c_str(), "--tail", "3600", nullptr);
            // Reached only if exec failed. _exit leaves without running the test program's exit
            // handlers or flushing its copied buffers a second time.
            _exit(127);
        }
        // exec keeps the process id, so the number fork returned is the one in the temporary
        // file's name.
        const std::string temporary = (folder / "out.wav") + ".tmp-" + std::to_string(child);
        // The temporary file appears once the instance runs.
        while (!std::filesystem::exists(temporary) && waitpid(child, nullptr, WNOHANG) == 0)
            std::this_thread::yield();
        // If the program ended early, the loop stopped because waitpid had already collected it.
        // Stopping here keeps the signal from going to a process id that is no longer ours.
        ASSERT_TRUE(std::filesystem::exists(temporary));
        kill(child, signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The process must really die of the signal. A handler that removed the file and then
        // exited normally would fail this check, as the caller could no longer see that the run
        // was interrupted.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        // With only the input left, neither the temporary file nor a partial out.wav remains.
        EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"in.wav"});
    }
}

// The editor run: the fixture script over the product's main window, the pictures it writes,
// what it prints, and the faults that stop it with the line they name.
TEST(DravelHostProgram, Editor)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    // The script adds a bank in the preset manager: the program stores it in the folder's
    // preferences, never the machine's.
    lumo::apptest::SavedEnv savedUser{"LUMO_PREFS_USER"}, savedLocal{"LUMO_PREFS_LOCAL"};
    // Set before the program starts, because it inherits the environment of the test process. The
    // 1 replaces a value that is already there.
    setenv("LUMO_PREFS_USER", (folder / "prefs-user").c_str(), 1);
    setenv("LUMO_PREFS_LOCAL", (folder / "prefs-local").c_str(), 1);
    const std::string editorPng = folder / "editor.png";
    const std::string screenPng = folder / "screen.png";
    // The event file's path is a string literal joined in at compile time. Pictures are asked for
    // in both ways: through a png command among the events and through the --png and --screen-png
    // options.
    const HostProgramRun run = runHostProgram("--editor --frames 2 --events '" DRAVEL_TEST_EDITOR_EVENTS "' --event 'key b' "
                                      "--event 'png " + (folder / "last.png") + "' --png '" + editorPng +
                                      "' --screen-png '" + screenPng + "' --screen 1280x800");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "The editor is open at 480 x 646 in the host's window.\n")) << run.output;
    EXPECT_TRUE(contains(run.output, "Key passed to the host: code 0 \"a\"\n")) << run.output;
    // The closing report is compared as one block: a window or menu left open by the script would
    // change the count and add lines.
    EXPECT_TRUE(contains(run.output, "Open windows, front to back (1):\n"
                                     "  480 x 646 at 0, 0; level normal; key window; the host's window\n"
                                     "The editor was closed.\n"))
        << run.output;
    struct Picture {
        std::string path;
        int width, height;
    };
    // The editor pictures have the size of the window reported above, while the screen picture has
    // the size given with --screen, however small the window on it.
    const Picture pictures[] = {{editorPng, 480, 646}, {screenPng, 1280, 800}, {folder / "last.png", 480, 646}};
    for (const Picture& picture : pictures) {
        lumo::PngImage image;
        std::string error;
        ASSERT_TRUE(lumo::readPng(picture.path, image, &error)) << picture.path << ": " << error;
        EXPECT_EQ(image.width, picture.width) << picture.path;
        EXPECT_EQ(image.height, picture.height) << picture.path;
    }

    // On the monotonic clock the same commands run; only what they do is checked, not how long.
    const HostProgramRun realtime = runHostProgram("--editor --realtime --frames 1 --event 'wait 30' --event 'key q'");
    EXPECT_EQ(realtime.status, 0) << realtime.output;
    EXPECT_TRUE(contains(realtime.output, "Key passed to the host: code 0 \"q\"\n")) << realtime.output;

    testfiles::writeWholeFile(folder / "bad.events", "move 1 2\n\nkey a meta\n");
    expectFailures({
        {"bad script line", "--editor --events '" + (folder / "bad.events") + "'", 2,
         "dravel-host: " + (folder / "bad.events") + ": line 3: \"meta\" is no modifier (shift, cmd, alt or ctrl)\n"},
        {"bad event line", "--editor --event 'move 1 2' --event 'jump'", 2,
         "dravel-host: --event: line 2: \"jump\" is no command\n"},
        {"missing script", "--editor --events '" + (folder / "none.events") + "'", 2, "none.events", true},
        {"screen size", "--editor --screen 20000x10", 2,
         "dravel-host: The screen size must be WxH, each from 1 to 16384.\n"},
        {"editor options alone", "--png '" + editorPng + "'", 2,
         "dravel-host: --frames, --events, --event, --png, --screen-png and --realtime need --editor.\n"},
        // A render's options without a render: refused, never dropped with a status of success.
        {"text with the editor alone", "--editor --text Drive=18 --save-state '" + (folder / "x.state") + "'", 2,
         "dravel-host: --text, --set, --automation, --block, --tail and --seed need --process.\n"},
        {"set with no command", "--set Drive=0.9", 2,
         "dravel-host: --text, --set, --automation, --block, --tail and --seed need --process.\n"},
        {"text beside the parameters", "--params --text CabIndx=5", 2,
         "dravel-host: --text, --set, --automation, --block, --tail and --seed need --process.\n"},
        {"render settings alone", "--describe --block 7 --tail 1 --seed 3", 2,
         "dravel-host: --text, --set, --automation, --block, --tail and --seed need --process.\n"},
        {"failing command", "--editor --event 'frames 1' --event 'png /nonexistent-folder/x.png'", 1,
         "--event: line 2: /nonexistent-folder/x.png: ", true},
        {"no main window", "--bundle '" DRAVEL_TEST_NO_WINDOW_BUNDLE "' --editor", 1,
         "The editor did not open: its main window shows nothing in the host's view\n", true},
    });
}

} // namespace
} // namespace dravelhost::test
