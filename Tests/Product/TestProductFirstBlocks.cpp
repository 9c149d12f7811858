// The first milliseconds of playback as dravel-host's --process plays them: a 220 Hz sine at
// -6 dBFS through the product, with the bypass, the cabinet stage and the output gain automated
// 1, 4 and 10 ms after processing starts, in host blocks of 64 and 512. Every such change
// fades: no sample steps further from its neighbour than the two steady renders (the old
// setting and the new one throughout) step, by more than the input's own largest step. What is
// set before the first block (automation at 0, a restored state) holds from the first sample.
#include "ProcessRun.h"
#include "ProductBundleFixture.h"
#include "TestFileHelpers.h"

#include "CWaveFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace dravelhost::firstblocks {
namespace {

using namespace lumo;
using lumo::testfiles::TempFolder;
using Signal = std::vector<double>;

constexpr double Rate = 48000.0;
constexpr int Frames = 4800;

CString pathText(const std::string& path)
{
    CString text;
    text.assignUTF8(reinterpret_cast<const unsigned char*>(path.c_str()));
    return text;
}

Signal sine()
{
    Signal x(Frames);
    for (int i = 0; i < Frames; ++i)
        x[static_cast<size_t>(i)] = 0.5 * std::sin(2.0 * std::numbers::pi * 220.0 * i / Rate);
    return x;
}

double largestStep(const Signal& x)
{
    double step = 0.0;
    for (size_t i = 1; i < x.size(); ++i)
        step = std::max(step, std::fabs(x[i] - x[i - 1]));
    return step;
}

// How far y's largest step exceeds both steady renders' steps at the same sample.
double excessStep(const Signal& y, const Signal& before, const Signal& after)
{
    double excess = 0.0;
    for (size_t i = 1; i < y.size(); ++i) {
        const double own = std::max(std::fabs(before[i] - before[i - 1]), std::fabs(after[i] - after[i - 1]));
        excess = std::max(excess, std::fabs(y[i] - y[i - 1]) - own);
    }
    return excess;
}

double largestDifference(const Signal& a, const Signal& b, size_t from)
{
    double d = 0.0;
    for (size_t i = from; i < a.size(); ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

class FirstBlocks : public ProductBundleTest {
protected:
    void SetUp() override
    {
        ProductBundleTest::SetUp();
        ASSERT_TRUE(folder.ok());
        CWaveFile out;
        out.isFloat = true;
        out.sampleRate = Rate;
        out.channelCount = 1;
        out.physicalBitDepth = out.realBitDepth = 32;
        out.blockAlign = 4;
        ASSERT_EQ(out.saveFile(pathText(inputPath())), 0);
        // Through float, as the host hands it over.
        for (double& s : input)
            s = static_cast<float>(s);
        const double* channel = input.data();
        ASSERT_EQ(out.writeData(&channel, Frames), 0);
        ASSERT_EQ(out.finalize(), 0);
    }

    std::string inputPath() { return folder / "sine.wav"; }

    // The mono render of the sine in host blocks of `block` with the changes, after the state
    // file when one is named.
    Signal render(int block, const std::vector<AutomationEvent>& events, const std::string& loadState = "",
                  const std::string& saveState = "")
    {
        ProcessSettings settings;
        settings.inputPath = inputPath();
        settings.outputPath = folder / "out.wav";
        settings.blockSize = block;
        settings.events = events;
        settings.loadStatePath = loadState;
        settings.saveStatePath = saveState;
        ProcessRun run(log, collection->description());
        EXPECT_TRUE(run.run(settings)) << run.error();
        CWaveFile in;
        EXPECT_EQ(in.loadFile(pathText(settings.outputPath)), 0);
        EXPECT_EQ(in.channelCount, 1);
        Signal y(Frames, 0.0);
        double* channel = y.data();
        int delivered = 0;
        EXPECT_EQ(in.readData(&channel, Frames, delivered), 0);
        EXPECT_EQ(delivered, Frames);
        return y;
    }

    static AutomationEvent textAt(double seconds, const char* id, const char* text)
    {
        AutomationEvent event;
        event.seconds = seconds;
        event.identifier = id;
        event.isText = true;
        event.text = text;
        return event;
    }

    TempFolder folder;
    Signal input = sine();
};

TEST_F(FirstBlocks, ChangesInTheFirstMillisecondsFadeAndWhatCameBeforeHoldsFromTheFirstSample)
{
    struct Change {
        const char* id;
        const char* text;
    };
    const Change changes[] = { { "MasterBypassID", "On" }, { "CabEnab", "Off" }, { "OGain", "-12" } };
    const double inputStep = largestStep(input);
    for (int block : { 64, 512 }) {
        const Signal before = render(block, {});
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(change.id) + " in blocks of " + std::to_string(block));
            // Set before the first block: the new setting from the first sample, no fade in.
            const Signal after = render(block, { textAt(0.0, change.id, change.text) });
            if (std::string(change.id) == "MasterBypassID") {
                EXPECT_EQ(largestDifference(after, input, 0), 0.0);
            }
            const double changed = largestDifference(before, after, Frames / 2);
            ASSERT_GT(changed, 0.1);
            for (double ms : { 1.0, 4.0, 10.0 }) {
                SCOPED_TRACE(std::to_string(ms) + " ms");
                const Signal y = render(block, { textAt(ms / 1000.0, change.id, change.text) });
                EXPECT_LE(excessStep(y, before, after), inputStep);
                // The change was made: once its fades are over the render is the new setting's.
                EXPECT_LT(largestDifference(y, after, Frames / 2), 0.05 * changed);
            }
        }
    }
}

TEST_F(FirstBlocks, AStateRestoredBeforePlaybackHoldsFromTheFirstSample)
{
    const std::string state = folder / "bypassed.state";
    render(512, { textAt(0.0, "MasterBypassID", "On") }, "", state);
    for (int block : { 64, 512 }) {
        SCOPED_TRACE(block);
        EXPECT_EQ(largestDifference(render(block, {}, state), input, 0), 0.0);
    }
}

} // namespace
} // namespace dravelhost::firstblocks
