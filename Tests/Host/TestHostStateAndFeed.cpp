// A processing run fed in pieces as an editor's time passes, and the state carried through
// dravel-host's commands: --params beside a state, the editor restoring and saving it, and an
// editor opened on the instance that runs a file.
#include "HostFixture.h"
#include "HostProgramRun.h"
#include "ProcessFeed.h"
#include "ProcessRun.h"
#include "TestAppDataFolders.h"
#include "TestFileHelpers.h"

#include "CWaveFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

namespace dravelhost::test {
namespace {

using namespace lumo;
using lumo::testfiles::TempFolder;

constexpr int FeedFrames = 5000;
constexpr double FeedRate = 48000.0;

CString feedPathText(const std::string& path)
{
    CString text;
    text.assignUTF8(reinterpret_cast<const unsigned char*>(path.c_str()));
    return text;
}

// A mono float file of a ramp that never repeats within the file.
void writeFeedInput(const std::string& path)
{
    CWaveFile out;
    out.isFloat = true;
    out.sampleRate = FeedRate;
    out.channelCount = 1;
    out.physicalBitDepth = out.realBitDepth = 32;
    out.blockAlign = 4;
    ASSERT_EQ(out.saveFile(feedPathText(path)), 0);
    std::vector<double> data(FeedFrames);
    for (int i = 0; i < FeedFrames; ++i)
        data[static_cast<size_t>(i)] = (i % 1000) / 1000.0 - 0.5;
    const double* channels[] = {data.data()};
    ASSERT_EQ(out.writeData(channels, FeedFrames), 0);
    ASSERT_EQ(out.finalize(), 0);
}

// Every sample of every channel of a wave file.
std::vector<std::vector<double>> readFeedOutput(const std::string& path)
{
    CWaveFile in;
    EXPECT_EQ(in.loadFile(feedPathText(path)), 0);
    std::vector<std::vector<double>> data(static_cast<size_t>(std::max(in.channelCount, 0)),
                                          std::vector<double>(static_cast<size_t>(std::max<long long>(in.frameCount, 0))));
    std::vector<double*> pointers;
    for (auto& channel : data)
        pointers.push_back(channel.data());
    int delivered = 0;
    if (!data.empty() && in.frameCount > 0) {
        EXPECT_EQ(in.readData(pointers.data(), static_cast<int>(in.frameCount), delivered), 0);
    }
    return data;
}

AutomationEvent feedChange(int frame, const char* id, double value)
{
    AutomationEvent event;
    event.seconds = frame / FeedRate;
    event.identifier = id;
    event.value = value;
    return event;
}

TEST(ProcessFeedTiming, FramesDueRoundTheElapsedTime)
{
    const struct {
        std::int64_t ms;
        double rate;
        long long frames;
    } cases[] = {
        {0, 48000.0, 0}, {-25, 48000.0, 0}, {25, 48000.0, 1200}, {1, 44100.0, 44}, {3, 44100.0, 132},
        {10, 44100.0, 441}, {1, 22050.0, 22}, {25, 0.0, 0}, {1000, 96000.0, 96000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcessFeed::framesDue(c.ms, c.rate), c.frames) << c.ms << " ms at " << c.rate;
}

// Fed in uneven pieces of time, a run runs whole blocks only, never more than is due, and
// renders what a run in one piece renders, with its changes at the same boundaries.
TEST_F(FixtureBundle, AFedRunRendersAsARunInOnePiece)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    writeFeedInput(folder / "in.wav");
    ProcessSettings settings;
    settings.inputPath = folder / "in.wav";
    settings.blockSize = 300;
    settings.tailSeconds = 0.01;
    // Due at 650 and 2222 frames: the boundaries 900 and 2400.
    settings.events = {feedChange(650, "Gain", 0.25), feedChange(2222, "Gain", 0.9)};

    settings.outputPath = folder / "whole.wav";
    ProcessRun whole(log, collection->description());
    ASSERT_TRUE(whole.run(settings)) << whole.error();

    settings.outputPath = folder / "fed.wav";
    ProcessRun fed(log, collection->description());
    ASSERT_TRUE(fed.begin(settings)) << fed.error();
    ASSERT_NE(fed.instance(), nullptr);
    ProcessFeed feed(fed);
    std::int64_t elapsed = 0;
    for (const std::int64_t ms : {3, 7, 0, 25, 25, 1, 13, 25}) {
        feed.advance(ms);
        elapsed += ms;
        const long long due = ProcessFeed::framesDue(elapsed, FeedRate);
        EXPECT_EQ(fed.frames(), due / 300 * 300) << "after " << elapsed << " ms";
    }
    EXPECT_FALSE(feed.failed());
    EXPECT_EQ(feed.elapsedMs(), elapsed);
    EXPECT_FALSE(fed.ended());
    ASSERT_TRUE(fed.finish()) << fed.error();
    EXPECT_EQ(fed.frames(), whole.frames());
    EXPECT_EQ(fed.frames(), FeedFrames + 480);
    EXPECT_EQ(fed.changesApplied(), 2);

    const auto expected = readFeedOutput(folder / "whole.wav");
    const auto got = readFeedOutput(folder / "fed.wav");
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(expected, got);
    // The changes sit on the boundaries: the default gain of 1 up to 900, then 0.5, 1.8 from 2400.
    EXPECT_FLOAT_EQ(static_cast<float>(got[0][899]), static_cast<float>((899 % 1000) / 1000.0 - 0.5));
    EXPECT_FLOAT_EQ(static_cast<float>(got[0][900]), static_cast<float>(((900 % 1000) / 1000.0 - 0.5) * 0.5));
    EXPECT_FLOAT_EQ(static_cast<float>(got[0][2400]), static_cast<float>(((2400 % 1000) / 1000.0 - 0.5) * 1.8));
}

// A piece past the end stops at the end; the run then only finishes. A run that failed to begin
// refuses the pieces, and a feed runs none.
TEST_F(FixtureBundle, APieceStopsAtTheEndAndAFailedRunTakesNone)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    writeFeedInput(folder / "in.wav");
    ProcessSettings settings;
    settings.inputPath = folder / "in.wav";
    settings.outputPath = folder / "out.wav";
    settings.blockSize = 512;
    ProcessRun run(log, collection->description());
    ASSERT_TRUE(run.begin(settings)) << run.error();
    ASSERT_TRUE(run.step(1'000'000));
    EXPECT_EQ(run.frames(), FeedFrames);
    // The next piece finds the end and runs nothing.
    ASSERT_TRUE(run.step(512));
    EXPECT_EQ(run.frames(), FeedFrames);
    EXPECT_TRUE(run.ended());
    EXPECT_TRUE(run.inProgress());
    EXPECT_FALSE(std::filesystem::exists(settings.outputPath));
    ASSERT_TRUE(run.finish()) << run.error();
    EXPECT_FALSE(run.inProgress());
    EXPECT_EQ(readFeedOutput(settings.outputPath).at(0).size(), static_cast<size_t>(FeedFrames));

    ProcessRun never(log, collection->description());
    EXPECT_FALSE(never.step(512));
    EXPECT_FALSE(never.finish());

    settings.inputPath = folder / "missing.wav";
    settings.outputPath = folder / "other.wav";
    ProcessRun broken(log, collection->description());
    EXPECT_FALSE(broken.begin(settings));
    EXPECT_FALSE(broken.inProgress());
    EXPECT_FALSE(broken.step(512));
    ProcessFeed feed(broken);
    feed.advance(25);
    EXPECT_EQ(broken.frames(), 0);
    EXPECT_FALSE(std::filesystem::exists(settings.outputPath));
}


bool holdsLine(const std::string& text, const std::string& line)
{
    return text.find(line) != std::string::npos;
}

// The line of one parameter in --params output, from its index to the end of the line.
std::string parameterLine(const std::string& output, const std::string& index, const std::string& identifier)
{
    const std::string start = "\n" + index + std::string(5 - index.size(), ' ') + identifier + " ";
    const size_t at = output.find(start);
    if (at == std::string::npos)
        return std::string();
    return output.substr(at + 1, output.find('\n', at + 1) - at - 1);
}

class HostStatePrefs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.ok());
        setenv("LUMO_PREFS_USER", (folder / "prefs-user").c_str(), 1);
        setenv("LUMO_PREFS_LOCAL", (folder / "prefs-local").c_str(), 1);
        writeFeedInput(folder / "in.wav");
    }

    std::string quoted(const char* name) { return "'" + (folder / name) + "'"; }

    TempFolder folder;
    lumo::apptest::SavedEnv savedUser{"LUMO_PREFS_USER"}, savedLocal{"LUMO_PREFS_LOCAL"};
};

// Plain --params keeps its columns; with --load-state each line also shows the state's value and
// its text beside the default, and a state that does not read or is refused fails the command.
TEST_F(HostStatePrefs, ParamsBesideAState)
{
    const std::string fixture = std::string("--bundle '") + DRAVEL_TEST_FIXTURE_BUNDLE + "' ";
    const HostProgramRun saved = runHostProgram(fixture + "--process " + quoted("in.wav") + " " + quoted("out.wav") +
                                       " --set Gain=0.25 --save-state " + quoted("gain.state"));
    ASSERT_EQ(saved.status, 0) << saved.output;

    const HostProgramRun plain = runHostProgram(fixture + "--params");
    ASSERT_EQ(plain.status, 0) << plain.output;
    EXPECT_TRUE(holdsLine(plain.output, "#    Identifier           Name                      Steps  Taper              "
                                        "Default   Default text\n"))
        << plain.output;
    EXPECT_EQ(parameterLine(plain.output, "0", "Gain"),
              "0    Gain                 Gain                        201  linear 0 to 2      0.5       0.00 dB");
    EXPECT_FALSE(holdsLine(plain.output, "Value")) << plain.output;

    const HostProgramRun withState = runHostProgram(fixture + "--load-state " + quoted("gain.state") + " --params");
    ASSERT_EQ(withState.status, 0) << withState.output;
    EXPECT_TRUE(holdsLine(withState.output, "Values from the state in " + (folder / "gain.state") + ":\n"))
        << withState.output;
    EXPECT_TRUE(holdsLine(withState.output, "#    Identifier           Name                      Steps  Taper         "
                                            "     Default   Default text     Value      Value text\n"))
        << withState.output;
    // The changed value and an unchanged one, each beside its default.
    EXPECT_EQ(parameterLine(withState.output, "0", "Gain"),
              "0    Gain                 Gain                        201  linear 0 to 2      0.5       0.00 dB          "
              "0.25       -6.02 dB");
    const std::string bypass = parameterLine(withState.output, "1", "MasterBypassID");
    EXPECT_NE(bypass.find("binary             0         0                0          0"), std::string::npos) << bypass;

    testfiles::writeWholeFile(folder / "bad.state", "FXG1");
    const struct {
        const char* name;
        std::string arguments;
        int status;
        std::string message;
    } failures[] = {
        {"refused", fixture + "--load-state " + quoted("bad.state") + " --params", 1,
         "The state of " + (folder / "bad.state") + " was refused: "},
        {"missing", fixture + "--load-state " + quoted("none.state") + " --params", 1,
         "The state was not read: cannot open " + (folder / "none.state") + "\n"},
        {"saved by nothing", fixture + "--params --save-state " + quoted("never.state"), 2,
         "dravel-host: --save-state needs --process or --editor.\n"},
        {"restored for nothing", fixture + "--load-state " + quoted("gain.state"), 2,
         "dravel-host: --load-state needs --process, --editor or --params.\n"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        const HostProgramRun run = runHostProgram(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_TRUE(holdsLine(run.output, c.message)) << run.output;
        EXPECT_FALSE(holdsLine(run.output, "Identifier")) << run.output;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "never.state"));
}

// The product's editor opens on a restored state and saves what it holds after its script: a
// value set in a render comes back out of the editor unchanged, and a refused state keeps the
// editor closed and writes nothing.
TEST_F(HostStatePrefs, TheEditorRestoresAndSavesTheState)
{
    const HostProgramRun saved = runHostProgram("--process " + quoted("in.wav") + " " + quoted("out.wav") +
                                       " --set OGain=0.8 --save-state " + quoted("first.state"));
    ASSERT_EQ(saved.status, 0) << saved.output;
    const HostProgramRun edited = runHostProgram("--editor --frames 2 --load-state " + quoted("first.state") +
                                        " --save-state " + quoted("second.state"));
    ASSERT_EQ(edited.status, 0) << edited.output;
    EXPECT_TRUE(holdsLine(edited.output, "The editor was closed.\n")) << edited.output;
    const HostProgramRun listed = runHostProgram("--load-state " + quoted("second.state") + " --params");
    ASSERT_EQ(listed.status, 0) << listed.output;
    const std::string line = parameterLine(listed.output, "15", "OGain");
    EXPECT_NE(line.find(" 0.5       0.0              0.8        "), std::string::npos) << listed.output;

    // Without --load-state the editor saves the defaults.
    const HostProgramRun fresh = runHostProgram("--editor --save-state " + quoted("fresh.state"));
    ASSERT_EQ(fresh.status, 0) << fresh.output;
    const HostProgramRun freshList = runHostProgram("--load-state " + quoted("fresh.state") + " --params");
    EXPECT_NE(parameterLine(freshList.output, "15", "OGain").find(" 0.5       0.0              0.5        "),
              std::string::npos)
        << freshList.output;

    testfiles::writeWholeFile(folder / "bad.state", std::string(64, 'x'));
    const HostProgramRun refused = runHostProgram("--editor --load-state " + quoted("bad.state") + " --save-state " +
                                         quoted("never.state") + " --png " + quoted("never.png"));
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_TRUE(holdsLine(refused.output, "The editor did not open: the state was refused: ")) << refused.output;
    EXPECT_FALSE(std::filesystem::exists(folder / "never.state"));
    EXPECT_FALSE(std::filesystem::exists(folder / "never.png"));
}

// The number a section of the factory bank gives a key ("key = text"), NaN when it gives none.
double bankNumber(const std::string& bank, const std::string& section, const std::string& key)
{
    const size_t start = bank.find("\n[" + section + "]\n");
    if (start == std::string::npos)
        return std::nan("");
    const size_t end = std::min(bank.find("\n[", start + 1), bank.size());
    const std::string line = "\n" + key + " = ";
    const size_t at = bank.find(line, start);
    if (at == std::string::npos || at > end)
        return std::nan("");
    return std::strtod(bank.c_str() + at + line.size(), nullptr);
}

// The value text of one parameter's line in --params output with a state: its last column.
double stateValueNumber(const std::string& output, const std::string& index, const std::string& identifier)
{
    const std::string line = parameterLine(output, index, identifier);
    const size_t space = line.find_last_of(' ');
    return space == std::string::npos ? std::nan("") : std::strtod(line.c_str() + space + 1, nullptr);
}

// The quick preset menu's pick of "Factory ROM" -> "Clean Edge" in the editor, saved with
// --save-state, holds what the factory bank gives that preset.
TEST_F(HostStatePrefs, AQuickPresetPickIsSavedAsTheBankGivesIt)
{
    const HostProgramRun picked = runHostProgram("--editor --frames 2 --events '" DRAVEL_TEST_QUICK_PRESET_EVENTS
                                             "' --save-state " + quoted("picked.state"),
                                             folder.path());
    ASSERT_EQ(picked.status, 0) << picked.output;
    const HostProgramRun listed = runHostProgram("--load-state " + quoted("picked.state") + " --params");
    ASSERT_EQ(listed.status, 0) << listed.output;
    const std::string bank = testfiles::readWholeFile(DRAVEL_TEST_FACTORY_BANK);
    const struct {
        const char* index;
        const char* identifier;
        const char* bankKey;
    } values[] = {
        {"5", "SDryMix", "modDravel.sat-drymix"},
        {"8", "CabIndx", "modDravel.cab-index"},
        {"15", "OGain", "modOutGain.gain"},
    };
    for (const auto& value : values) {
        SCOPED_TRACE(value.identifier);
        const double expected = bankNumber(bank, "Clean Edge", value.bankKey);
        ASSERT_FALSE(std::isnan(expected));
        EXPECT_DOUBLE_EQ(stateValueNumber(listed.output, value.index, value.identifier), expected) << listed.output;
    }
}

// With --process the editor opens on the instance that runs the file: the render is the one a
// run without the editor makes, sample for sample, its parameter changes included; the state it
// restores and saves is that instance's; a parameter text no converter reads stops the run
// before the editor opens.
TEST_F(HostStatePrefs, TheEditorRunsTheFileOnItsOwnInstance)
{
    const std::string changes = " --block 256 --set OGain=0.3@0.02 --text Mode=\"Type 2\"@0.05";
    const HostProgramRun alone = runHostProgram("--process " + quoted("in.wav") + " " + quoted("alone.wav") + changes);
    ASSERT_EQ(alone.status, 0) << alone.output;
    const HostProgramRun live = runHostProgram("--editor --frames 1 --event 'wait 40' --process " + quoted("in.wav") + " " +
                                      quoted("live.wav") + changes + " --save-state " + quoted("live.state"));
    ASSERT_EQ(live.status, 0) << live.output;
    EXPECT_TRUE(holdsLine(live.output, "The editor's instance runs " + (folder / "in.wav") + " as its time passes.\n"))
        << live.output;
    EXPECT_TRUE(holdsLine(live.output, "The editor was closed.\nComponent: com.quenlor.dravel: 1 in, 1 out\nFrames: 5000\n"))
        << live.output;
    EXPECT_TRUE(holdsLine(live.output, "Parameter changes applied: 2\n")) << live.output;
    const auto expected = readFeedOutput(folder / "alone.wav");
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(readFeedOutput(folder / "live.wav"), expected);

    // On the monotonic clock the same: a wait's audio runs at its start.
    const HostProgramRun realtime = runHostProgram("--editor --realtime --frames 1 --process " + quoted("in.wav") + " " +
                                          quoted("realtime.wav") + changes);
    ASSERT_EQ(realtime.status, 0) << realtime.output;
    EXPECT_EQ(readFeedOutput(folder / "realtime.wav"), expected);

    const HostProgramRun listed = runHostProgram("--load-state " + quoted("live.state") + " --params");
    EXPECT_NE(parameterLine(listed.output, "15", "OGain").find(" 0.5       0.0              0.3        "),
              std::string::npos)
        << listed.output;

    const HostProgramRun refused = runHostProgram("--editor --process " + quoted("in.wav") + " " + quoted("never.wav") +
                                         " --text OGain=loud");
    EXPECT_EQ(refused.status, 2) << refused.output;
    EXPECT_TRUE(holdsLine(refused.output, "Processing failed: \"loud\" is no value of OGain: it takes -12.0 to 12.0\n"))
        << refused.output;
    EXPECT_FALSE(holdsLine(refused.output, "The editor is open")) << refused.output;
    EXPECT_FALSE(std::filesystem::exists(folder / "never.wav"));
}

} // namespace
} // namespace dravelhost::test
