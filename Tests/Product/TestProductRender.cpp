// The product bundle as a host plays it: start-up, the nineteen host parameters, the guitar DI
// rendered through the default settings, the gain structure, automation, block sizes, rates and
// the state chunk. Renders compared with each other are made within one process, since the
// anti-denormal noise (about 1e-11) is seeded per instance.
#include "AllocationCounter.h"
#include "BundleRenderer.h"
#include "CAudioPresetBank.h"
#include "CMemoryReader.h"
#include "CApplication.h"
#include "CString.h"
#include "ProductBundleFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dravelhost {
namespace {

using namespace lumo;
using Channels = std::vector<std::vector<float>>;

// Turns seconds into frames in excerpt(), so 0.5 s is 24000 frames. It does not follow the rate an
// instance is made with.
constexpr double RenderRate = 48000.0;


// The guitar DI made at build time, first channel.
const std::vector<float>& guitarDI()
{
    // Function-local static: the wave file is read on the first call, and later callers share the
    // same vector by reference.
    static const std::vector<float> samples = dravelmeasure::readWave(DRAVEL_TEST_GUITAR_DI);
    return samples;
}

// The initial values are also the result for an empty range: zero levels and finite still true. A
// finite result alone therefore says nothing about sound, which is why most tests also require an
// rms above zero.
struct Levels {
    double peak = 0.0;
    double rms = 0.0;
    bool finite = true;
};

// Measures x from the frame "from" to the end; a start past a crossfade leaves the transition out
// of the levels.
Levels levelsOf(const std::vector<float>& x, size_t from = 0)
{
    Levels l;
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i) {
        // Once cleared, finite stays false. The flag is needed beside the peak because std::max
        // keeps its first argument when the second is NaN, so a NaN sample would not show in the
        // peak.
        l.finite = l.finite && std::isfinite(x[i]);
        l.peak = std::max(l.peak, std::fabs(static_cast<double>(x[i])));
        sum += static_cast<double>(x[i]) * x[i];
    }
    // The size test comes first because the unsigned subtraction would wrap for a start past the
    // end and give a zero divisor for a start at the end. Both cases return 0.
    l.rms = x.size() > from ? std::sqrt(sum / static_cast<double>(x.size() - from)) : 0.0;
    return l;
}

// Amplitude ratio to decibels: 0.5 gives about -6.02. Zero gives minus infinity, so the tests
// assert a non-zero rms before they convert it.
double dB(double x) { return 20.0 * std::log10(x); }

// The largest difference of two renders relative to the first's peak, in dB.
double differenceDB(const Channels& a, const Channels& b)
{
    // The loops take their bounds from a, so b must have at least as many channels and frames.
    double diff = 0.0, peak = 0.0;
    for (size_t c = 0; c < a.size(); ++c)
        for (size_t i = 0; i < a[c].size(); ++i) {
            diff = std::max(diff, std::fabs(static_cast<double>(a[c][i]) - b[c][i]));
            peak = std::max(peak, std::fabs(static_cast<double>(a[c][i])));
        }
    // Identical renders would need the logarithm of zero; -1000 stands in and fails a "greater
    // than -60 dB" check as intended. A largest difference of 0.001 against a peak of 1.0 gives
    // -60 dB.
    return diff > 0.0 ? dB(diff / peak) : -1000.0;
}

// Absolute difference in sample units, not relative to the level. The 1e-6 limit the tests use
// with it lies far above the per-instance noise, so two instances can be compared without being
// bit-identical. As in differenceDB, b must cover a's channels and frames.
double maxDifference(const Channels& a, const Channels& b, size_t from = 0)
{
    double diff = 0.0;
    for (size_t c = 0; c < a.size(); ++c)
        for (size_t i = from; i < a[c].size(); ++i)
            diff = std::max(diff, std::fabs(static_cast<double>(a[c][i]) - b[c][i]));
    return diff;
}

class ProductBundle : public ProductBundleTest {
protected:
    void SetUp() override
    {
        ProductBundleTest::SetUp();
        // The parameter test indexes components[1], so a wrong count has to stop here; a fatal
        // failure in SetUp keeps the test body from running.
        ASSERT_EQ(effect().components.size(), 2u);
    }

    // Renders the mono input (copied to every input channel) in host blocks of the given size;
    // at frame changeAt (if any) runs change first.
    template <class Change = void (*)()>
    static Channels render(HostedInstance& instance, int channels, const std::vector<float>& input, int block,
                           size_t changeAt = SIZE_MAX, Change change = [] {})
    {
        // One set of block buffers serves the whole render. The inner vectors are not resized
        // afterwards, so the pointers collected below stay valid across the process calls.
        Channels in(channels, std::vector<float>(block)), out(channels, std::vector<float>(block));
        Channels result(channels);
        std::vector<float*> inPtr, outPtr;
        for (int c = 0; c < channels; ++c) {
            inPtr.push_back(in[c].data());
            outPtr.push_back(out[c].data());
        }
        // The position advances at the end of the body by the frames really processed, since a
        // block may be shorter than the nominal size.
        for (size_t pos = 0; pos < input.size();) {
            // Runs between two process calls, so the block that starts at changeAt is the first to
            // see the change. The default SIZE_MAX is not reached, because pos stays below the
            // input's size.
            if (pos == changeAt)
                change();
            // The last block takes what is left: 24000 frames in blocks of 512 end with one of
            // 448.
            size_t frames = std::min(input.size() - pos, static_cast<size_t>(block));
            // Cuts the block that would straddle changeAt so that the change falls on a block
            // border. With blocks of 512 and changeAt 24000, the block at 23552 shrinks to 448
            // frames and the next one starts at 24000. A block that already starts at changeAt
            // keeps its full length.
            if (changeAt > pos && changeAt < pos + frames)
                frames = changeAt - pos;
            for (int c = 0; c < channels; ++c)
                std::copy(input.begin() + pos, input.begin() + pos + frames, in[c].begin());
            // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void.
            // After a failed block the loop goes on, so the result still has the input's length.
            EXPECT_TRUE(instance.process(inPtr.data(), outPtr.data(), static_cast<int>(frames)));
            // Copies just the frames of this block; the rest of a shortened block's buffer still
            // holds older output.
            for (int c = 0; c < channels; ++c)
                result[c].insert(result[c].end(), out[c].begin(), out[c].begin() + frames);
            pos += frames;
        }
        return result;
    }

    // The first seconds of the DI, enough to go through every part of the riff's start.
    static std::vector<float> excerpt(double seconds)
    {
        const std::vector<float>& di = guitarDI();
        // The length is capped at the DI's own, so asking for more than the recording holds
        // returns the whole of it.
        return std::vector<float>(di.begin(), di.begin() + std::min(di.size(), static_cast<size_t>(seconds * RenderRate)));
    }
};

TEST_F(ProductBundle, StartsUpWithoutErrorsOrUnknownTags)
{
    const std::vector<std::string>& lines = bundle.startupLog();
    // Fatal, because the checks below index both lines.
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "Initializing application...");
    // rfind with start position 0 can match at the beginning and nowhere else, which makes it a
    // prefix test. The measured time after the prefix differs from run to run and is left out.
    EXPECT_EQ(lines[1].rfind("loadXMLData \"SharedData.xml\" init time: ", 0), 0u) << lines[1];
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("Creating CObject"), std::string::npos) << line;
}

TEST_F(ProductBundle, MonoAndStereoInstancesInitialiseWithoutLatency)
{
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        auto instance = makeInstance(channels);
        ASSERT_TRUE(instance->error().empty()) << instance->error();
        const Channels out = render(*instance, channels, excerpt(0.1), 512);
        // Asked after rendering, so a latency that is reported once audio has run would show as
        // well.
        EXPECT_EQ(instance->latency(), 0);
        for (const std::vector<float>& c : out)
            EXPECT_TRUE(levelsOf(c).finite);
    }
}

// One expected parameter; a row's position in the table is the index the host uses. defaultText is
// the display text of the normalized default value, not the number itself.
struct HostParamRow {
    const char* identifier;
    const char* name;
    int steps;
    const char* defaultText;
};

TEST_F(ProductBundle, TheHostSeesNineteenParametersInOrderWithTheirDefaultTexts)
{
    // The order is part of the check: a parameter inserted in the middle shifts the rows after it
    // and fails them.
    const HostParamRow rows[] = {
        {"MasterBypassID", "Master Bypass", 2, "Off"}, {"PrEQLo", "PrEQLo", 55, "0.0"},
        {"PrEQMid", "PrEQMid", 55, "0.0"},             {"PrEQHi", "PrEQHi", 55, "0.0"},
        {"Drive", "Drive", 55, "0.0"},                 {"SDryMix", "SDryMix", 55, "0.0"},
        {"CabEnab", "CabEnab", 55, "On"},              {"CDryMix", "CDryMix", 55, "0.0"},
        {"CabIndx", "CabIndx", 55, "1"},               {"RevEnab", "RevEnab", 55, "Off"},
        {"RevPreD", "RevPreD", 55, "50.0"},            {"RevSpac", "RevSpac", 55, "70.0"},
        {"RevTime", "RevTime", 55, "2000"},            {"RevWidt", "RevWidt", 55, "75.0"},
        {"RevGain", "RevGain", 55, "-10.0"},           {"OGain", "OGain", 55, "0.0"},
        {"GatEnab", "GatEnab", 55, "Off"},             {"GatThrs", "GatThrs", 55, "-30.00"},
        {"Mode", "Mode", 55, "Type 1"},
    };
    const RecordedComponent& component = effect().components[1];
    // Built directly on one component instead of through makeInstance, so create() has to be
    // called and checked here before parameters() is used.
    HostedInstance instance(log, effect(), component, static_cast<float>(RenderRate));
    ASSERT_TRUE(instance.create()) << instance.error();
    HostEffectParameters* parameters = instance.parameters();
    int32_t count = 0;
    ASSERT_EQ(parameters->GetNumberOfParameters(&count), 0);
    // Fatal, since the loop runs to count and would otherwise read past the table.
    ASSERT_EQ(count, static_cast<int32_t>(std::size(rows)));
    for (int i = 0; i < count; ++i) {
        const HostParamRow& row = rows[i];
        const HostParameterInfo* info = parameters->GetParameterInfo(i);
        ASSERT_NE(info, nullptr) << i;
        EXPECT_STREQ(info->Identifier(), row.identifier) << i;
        EXPECT_STREQ(info->Name(), row.name) << i;
        EXPECT_EQ(info->GetNumberOfSteps(), row.steps) << row.identifier;
        // Cleared anew for each parameter, so a call that writes nothing leaves an empty string
        // instead of the previous parameter's text.
        char text[64] = {};
        ASSERT_EQ(parameters->GetParameterValueString(row.identifier, info->GetNormalizedDefaultValue(), 32, text,
                                                      sizeof text),
                  0);
        EXPECT_STREQ(text, row.defaultText) << row.identifier;
    }
}

TEST_F(ProductBundle, TheGuitarThroughTheDefaultSettingsStaysInTheLevelWindow)
{
    const std::vector<float>& di = guitarDI();
    // More than 288000 frames, so the rms below covers a long stretch of playing and not just its
    // start.
    ASSERT_GT(di.size(), static_cast<size_t>(6 * RenderRate));
    const Levels in = levelsOf(di);
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        auto instance = makeInstance(channels);
        const Channels out = render(*instance, channels, di, 512);
        EXPECT_EQ(instance->latency(), 0);
        for (const std::vector<float>& c : out) {
            const Levels l = levelsOf(c);
            EXPECT_TRUE(l.finite);
            // Fatal, because the decibel conversion below needs a level above zero.
            ASSERT_GT(l.rms, 0.0);
            // The input is mono and copied to each channel, so one input level serves as reference
            // for both outputs. With an input at -20 dBFS, outputs from -32 to -8 dBFS pass.
            EXPECT_NEAR(dB(l.rms), dB(in.rms), 12.0) << "peak " << dB(l.peak) << " dBFS";
            // The samples are floats and may exceed full scale; +6 dB allows a peak of just under
            // 2.0.
            EXPECT_LT(dB(l.peak), 6.0);
        }
    }
}

TEST_F(ProductBundle, BypassGivesTheInputBackAfterItsCrossfade)
{
    const std::vector<float> input = excerpt(0.5);
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        auto instance = makeInstance(channels);
        // Set before the first block, so the crossfade occupies the start of the render. After it
        // the samples must be equal exactly, which also rules out a delay, a residual gain or
        // added noise. The fatal comparison stops at the first wrong frame instead of reporting up
        // to 23280 of them per channel.
        setValue(*instance, "MasterBypassID", 1.0);
        const Channels out = render(*instance, channels, input, 512);
        // 15 ms at 48 kHz is 720 samples.
        for (const std::vector<float>& c : out)
            for (size_t i = 720; i < input.size(); ++i)
                ASSERT_EQ(c[i], input[i]) << "frame " << i;
    }
}

TEST_F(ProductBundle, OutputGainScalesTheSettledOutput)
{
    const std::vector<float> input = excerpt(1.0);
    auto plain = makeInstance(2);
    auto lowered = makeInstance(2);
    // Set before rendering, so the two instances differ in this value from frame 0 and the
    // crossfade falls within the part skipped below.
    setText(*lowered, "OGain", "-6");
    const Channels a = render(*plain, 2, input, 512);
    const Channels b = render(*lowered, 2, input, 512);
    // Past the parameter's crossfade; compared as energy so that the noise floor does not count.
    for (int c = 0; c < 2; ++c) {
        // Frame 4800 is 100 ms in. A gain of -6 dB is a ratio of about 0.501, and the 0.05 dB
        // tolerance accepts roughly 0.498 to 0.504.
        const double ratio = levelsOf(b[c], 4800).rms / levelsOf(a[c], 4800).rms;
        ASSERT_GT(levelsOf(a[c], 4800).rms, 0.0);
        EXPECT_NEAR(dB(ratio), -6.0, 0.05);
    }
}

TEST_F(ProductBundle, HostBlockSizesDoNotChangeTheOutput)
{
    const std::vector<float> input = excerpt(1.5);
    auto reference = makeInstance(2);
    const Channels expected = render(*reference, 2, input, 512);
    // Two silent renders would also agree, so the reference has to contain sound.
    ASSERT_GT(levelsOf(expected[0]).rms, 0.0);
    // One size far below the reference's 512, one that is a multiple of neither 64 nor 512, and
    // one eight times as large. The 72000 frames also end in a short block at 1300 (500 frames)
    // and at 4096 (2368 frames).
    for (int block : {64, 1300, 4096}) {
        SCOPED_TRACE(block);
        auto instance = makeInstance(2);
        // A new instance for each size, so no tail or filter state carries over from the previous
        // render.
        EXPECT_LE(maxDifference(expected, render(*instance, 2, input, block)), 1e-6);
    }
}

TEST_F(ProductBundle, EachRateRendersFiniteWithoutLatency)
{
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        SCOPED_TRACE(rate);
        auto instance = makeInstance(2, rate);
        // The same 24000 samples go in at each rate without resampling, so they last 0.25 s at 96
        // kHz. The shift in pitch does not matter, as the checks cover finiteness, sound and
        // latency.
        const Channels out = render(*instance, 2, excerpt(0.5), 512);
        EXPECT_EQ(instance->latency(), 0);
        for (const std::vector<float>& c : out) {
            EXPECT_TRUE(levelsOf(c).finite);
            EXPECT_GT(levelsOf(c).rms, 0.0);
        }
    }
}

// One change made in the middle of a render. A parameter that is inaudible while its switch is off
// names that switch, which is then set in both instances before the first frame.
struct AutomationRow {
    const char* identifier;
    const char* text;      // the new value, as its display text
    const char* enable;    // the switch that rules it, or null
    const char* enableText;
};

TEST_F(ProductBundle, EveryHostParameterChangesTheOutputAndNothingBeforeItsTime)
{
    // The new values differ from the defaults, otherwise the tail comparison could not show a
    // change. CabEnab is already on by default; its rows state it anyway, so that they do not
    // depend on that default.
    const AutomationRow rows[] = {
        {"MasterBypassID", "On", nullptr, nullptr},
        {"PrEQLo", "9", nullptr, nullptr},
        {"PrEQMid", "-9", nullptr, nullptr},
        {"PrEQHi", "9", nullptr, nullptr},
        {"Drive", "24", "Mode", "Type 2"},
        {"SDryMix", "50", nullptr, nullptr},
        {"CabEnab", "Off", nullptr, nullptr},
        {"CDryMix", "50", "CabEnab", "On"},
        {"CabIndx", "30", "CabEnab", "On"},
        {"RevEnab", "On", nullptr, nullptr},
        {"RevPreD", "120", "RevEnab", "On"},
        {"RevSpac", "20", "RevEnab", "On"},
        {"RevTime", "6000", "RevEnab", "On"},
        {"RevWidt", "10", "RevEnab", "On"},
        {"RevGain", "0", "RevEnab", "On"},
        {"OGain", "-6", nullptr, nullptr},
        {"GatEnab", "On", nullptr, nullptr},
        {"GatThrs", "-10", "GatEnab", "On"},
        {"Mode", "Type 2", nullptr, nullptr},
    };
    const std::vector<float> input = excerpt(1.0);
    // Half of the 48000-frame excerpt. It is no multiple of 512, so render() splits a block here
    // and the two renders run with different block borders from then on.
    const size_t changeAt = 24000;
    for (const AutomationRow& row : rows) {
        SCOPED_TRACE(row.identifier);
        auto before = makeInstance(2);
        auto after = makeInstance(2);
        // Both instances get the switch, which leaves the change at changeAt as the one difference
        // in their settings.
        if (row.enable != nullptr) {
            setText(*before, row.enable, row.enableText);
            setText(*after, row.enable, row.enableText);
        }
        const Channels a = render(*before, 2, input, 512);
        const Channels b = render(*after, 2, input, 512, changeAt, [&] { setText(*after, row.identifier, row.text); });
        // Heads hold frames 0 to 23999, tails 24000 to 47999; the copies are cut down in the loop
        // below.
        Channels headA = a, headB = b, tailA = a, tailB = b;
        for (int c = 0; c < 2; ++c) {
            headA[c].resize(changeAt);
            headB[c].resize(changeAt);
            tailA[c].erase(tailA[c].begin(), tailA[c].begin() + changeAt);
            tailB[c].erase(tailB[c].begin(), tailB[c].begin() + changeAt);
        }
        // A change that reached back before its frame would show here.
        EXPECT_LE(maxDifference(headA, headB), 1e-6);
        // At least one tail sample must differ by more than a thousandth of the unchanged tail's
        // peak.
        EXPECT_GT(differenceDB(tailA, tailB), -60.0);
    }
}

TEST_F(ProductBundle, TheStateChunkRoundTripsAndTheRestoredInstanceSoundsTheSame)
{
    // The values differ from the defaults, so a restore that ignored one would be noticed.
    // MasterBypassID and CabEnab are left alone; with bypass on, the render comparison at the end
    // would merely compare the input with itself.
    const std::pair<const char*, const char*> changes[] = {
        {"PrEQLo", "3"},    {"PrEQMid", "-2"},   {"PrEQHi", "4"},     {"Drive", "12"},   {"SDryMix", "20"},
        {"CDryMix", "10"},  {"CabIndx", "14"},   {"RevEnab", "On"},   {"RevPreD", "30"}, {"RevSpac", "40"},
        {"RevTime", "1500"}, {"RevWidt", "60"},  {"RevGain", "-12"},  {"OGain", "-3"},   {"GatEnab", "On"},
        {"GatThrs", "-40"}, {"Mode", "Type 2"},
    };
    auto source = makeInstance(2);
    for (const auto& [id, text] : changes)
        setText(*source, id, text);
    std::vector<unsigned char> state;
    ASSERT_TRUE(source->saveState(state)) << source->error();
    auto restored = makeInstance(2);
    ASSERT_TRUE(restored->loadState(state)) << restored->error();
    std::vector<unsigned char> again;
    ASSERT_TRUE(restored->saveState(again)) << restored->error();
    // Byte equality means that saving depends on the parameter state alone: anything particular to
    // an instance in the chunk would break it.
    EXPECT_EQ(again, state);
    for (const auto& [id, text] : changes) {
        // Different start values, so a call that reports success without writing its result fails
        // the comparison.
        double a = -1.0, b = -2.0;
        ASSERT_EQ(source->parameters()->GetParameterNormalizedValue(id, &a), 0);
        ASSERT_EQ(restored->parameters()->GetParameterNormalizedValue(id, &b), 0);
        EXPECT_DOUBLE_EQ(a, b) << id;
    }
    const std::vector<float> input = excerpt(1.0);
    // The checks above cover stored values; rendering both also catches a value that was restored
    // but did not reach the audio processing.
    const Channels a = render(*source, 2, input, 512);
    const Channels b = render(*restored, 2, input, 512);
    ASSERT_GT(levelsOf(a[0]).rms, 0.0);
    EXPECT_LE(maxDifference(a, b), 1e-6);
}

// A preset as the state chunk carries it: one compressed block tagged "aprs".
std::vector<unsigned char> chunkOf(const CAudioPreset& preset) { return dravelmeasure::presetChunk(preset); }

// The way back from chunkOf; the result tells whether the chunk could be read and has to be
// checked before preset is used.
bool presetOf(const std::vector<unsigned char>& chunk, CAudioPreset& preset)
{
    return dravelmeasure::presetOfChunk(chunk, preset);
}

// Returns a copy, so the result may outlive a temporary CString.
std::string text(const CString& s) { return std::string(s.getASCIIPtr()); }

std::string presetFile(const char* name) { return std::string(DRAVEL_TEST_PRESET_DIR) + "/" + name; }

TEST(ProductPresetData, TheFactoryBankHoldsTwentyOnePresetsOfTheMasterRegistry)
{
    CAudioPresetBank bank;
    ASSERT_EQ(bank.load(CString(presetFile("FactoryROM.cbf").c_str())), 0);
    EXPECT_EQ(text(bank.name), "Bank");
    // Fatal, as the first preset is used below as the reference for the others.
    ASSERT_EQ(bank.getItemCount(), 21);
    EXPECT_EQ(text(bank[0].name), "Drvl:Default");
    // Counts how often a name occurs: the first time gives 1, and a duplicate gives 2 and fails.
    std::map<std::string, int> names;
    for (int i = 0; i < bank.getItemCount(); ++i) {
        const std::string name = text(bank[i].name);
        EXPECT_EQ(name.rfind("Drvl:", 0), 0u) << name;
        EXPECT_EQ(++names[name], 1) << name;
        // Every preset is whole: the keys of the default preset, in the registry's key order.
        ASSERT_EQ(bank[i].items.getCount(), bank[0].items.getCount()) << name;
        // Both iterators advance together, but only a is tested against its end; the equal counts
        // asserted above keep b in range.
        for (auto a = bank[0].items.begin(), b = bank[i].items.begin(); a != bank[0].items.end(); ++a, ++b)
            EXPECT_EQ(text(a.key()), text(b.key())) << name;
    }
    // Looking in the first preset is enough, since the loop above compared the keys of the others
    // with it.
    for (const char* key : {"modDravel.drive", "io-params.in-routing", "modDravel.rezuze-params.limit1",
                            "modOutGain.gain", "modDravel.cab-index"})
        EXPECT_NE(bank[0].items.findNode(CString(key)), nullptr) << key;
    // Not storable: the host-facing switches and the analyser's listening state stay out.
    for (const char* key : {"bypass-enable", "preset-name", "modDravel.cab-status", "denorm-enable"})
        EXPECT_EQ(bank[0].items.findNode(CString(key)), nullptr) << key;
}

TEST(ProductPresetData, TheStatedPresetListsHoldOneUnnamedBankInTheStatedOrder)
{
    // An empty names list still expects a bank, one without items.
    struct List {
        const char* file;
        std::vector<const char*> names;
    };
    const List lists[] = {
        {"AppDataLocal_rezuze-presets",
         {"QLXT:Soft", "QLXT:Medium", "QLXT:Hard", "QLXT:Harder", "QLXT:Poppy", "QLXT:Bright", "QLXT:Warm",
          "QLXT:Crisp", "QLXT:Debass", "QLXT:Straw"}},
        {"AppDataLocal_vizuvez-presets", {"sbeta:Medium", "sbeta:Crisper", "sbeta:Harder", "sbeta:Softer", "sbeta:Broken"}},
        {"AppDataGlobal_spectrum-presets",
         {"QLSP:Off", "QLSP:Default", "QLSP:Slower", "QLSP:High Res", "QLSP:96 kHz", "QLSP:Master", "QLSP:Average",
          "QLSP:Avg+Max"}},
        {"AppDataGlobal_routing-presets-sys", {}},
    };
    for (const List& list : lists) {
        SCOPED_TRACE(list.file);
        // New for each file, so the bank count below belongs to this file alone.
        CAudioPresetBank::CBankList banks;
        const auto import = [&](CInputStream& stream) { return CAudioPresetBank::importList(stream, banks); };
        ASSERT_EQ(CAudioPreset::readFile(CString(presetFile(list.file).c_str()), CAudioPresetBank::ListTag, import), 0);
        ASSERT_EQ(banks.getCount(), 1);
        EXPECT_EQ(text(banks[0].name), "");
        // Fatal, because the loop indexes the expected names by the bank's item count.
        ASSERT_EQ(banks[0].getItemCount(), static_cast<int>(list.names.size()));
        for (int i = 0; i < banks[0].getItemCount(); ++i)
            EXPECT_EQ(text(banks[0][i].name), list.names[static_cast<size_t>(i)]);
    }
    // Every tube mode has the 23 stored tube values and the name ("Hard" too, whose output gain now
    // carries its level).
    CAudioPresetBank::CBankList tube;
    ASSERT_EQ(CAudioPreset::readFile(CString(presetFile("AppDataLocal_rezuze-presets").c_str()), CAudioPresetBank::ListTag,
                                     [&](CInputStream& stream) { return CAudioPresetBank::importList(stream, tube); }),
              0);
    for (int i = 0; i < tube[0].getItemCount(); ++i)
        EXPECT_EQ(tube[0][i].items.getCount(), 24) << text(tube[0][i].name);
    // Index 2 is "QLXT:Hard" in the order checked above.
    EXPECT_NE(tube[0][2].items.findNode(CString("outgain")), nullptr);
    EXPECT_NE(tube[0][0].items.findNode(CString("mode-name")), nullptr);
}

TEST_F(ProductBundle, EveryFactoryPresetPlaysWithinTheLevelWindow)
{
    CAudioPresetBank bank;
    ASSERT_EQ(bank.load(CString(presetFile("FactoryROM.cbf").c_str())), 0);
    const std::vector<float> input = excerpt(2.0);
    // Measured on the same excerpt that is rendered, not on the whole DI, so the window compares
    // like with like.
    const double inRms = levelsOf(input).rms;
    for (int i = 0; i < bank.getItemCount(); ++i) {
        SCOPED_TRACE(text(bank[i].name));
        // A new instance for each preset keeps one preset's reverb tail or settings out of the
        // next one's measurement.
        auto instance = makeInstance(2);
        // The preset goes in the way a host restores a session, so its conversion to a chunk is
        // exercised too.
        ASSERT_TRUE(instance->loadState(chunkOf(bank[i]))) << instance->error();
        for (const std::vector<float>& c : render(*instance, 2, input, 512)) {
            const Levels l = levelsOf(c);
            EXPECT_TRUE(l.finite);
            ASSERT_GT(l.rms, 0.0);
            EXPECT_NEAR(dB(l.rms), dB(inRms), 12.0);
            EXPECT_LT(dB(l.peak), 6.0);
        }
    }
}

// A stage's mode preset applied to the default state under its registry's hierarchy, with the
// stage's mode selected.
TEST_F(ProductBundle, EveryStatedStageModePlaysWithinTheLevelWindow)
{
    struct List {
        const char* file;
        const char* prefix;
        const char* mode;
    };
    // The prefix ends with the dot that joins it to a stored key: "outgain" in the first list
    // becomes "modDravel.rezuze-params.outgain".
    const List lists[] = {
        {"AppDataLocal_rezuze-presets", "modDravel.rezuze-params.", "Type 1"},
        {"AppDataLocal_vizuvez-presets", "modDravel.vizuvez-params.", "Type 2"},
    };
    const std::vector<float> input = excerpt(2.0);
    const double inRms = levelsOf(input).rms;
    // An untouched instance supplies the full default state, which is decoded into a preset and
    // serves as the base for each mode.
    auto reference = makeInstance(2);
    std::vector<unsigned char> state;
    ASSERT_TRUE(reference->saveState(state)) << reference->error();
    CAudioPreset defaults;
    ASSERT_TRUE(presetOf(state, defaults));
    for (const List& list : lists) {
        CAudioPresetBank::CBankList banks;
        ASSERT_EQ(CAudioPreset::readFile(CString(presetFile(list.file).c_str()), CAudioPresetBank::ListTag,
                                         [&](CInputStream& stream) { return CAudioPresetBank::importList(stream, banks); }),
                  0);
        for (int i = 0; i < banks[0].getItemCount(); ++i) {
            const CAudioPreset& mode = banks[0][i];
            SCOPED_TRACE(text(mode.name));
            // Starts from the defaults again, so values of the previous mode do not remain.
            CAudioPreset preset = defaults;
            for (auto it = mode.items.begin(); it != mode.items.end(); ++it) {
                const CString key = CString(list.prefix) + it.key();
                // The default state must already hold the key. A stage key it does not know ends
                // the test here, before the assignment below.
                ASSERT_NE(preset.items.findNode(key), nullptr) << text(key);
                preset.items[key] = it.value();
            }
            auto instance = makeInstance(2);
            ASSERT_TRUE(instance->loadState(chunkOf(preset))) << instance->error();
            // After loadState, because the loaded state carries its own Mode value and would
            // replace one set earlier.
            setText(*instance, "Mode", list.mode);
            for (const std::vector<float>& c : render(*instance, 2, input, 512)) {
                const Levels l = levelsOf(c);
                EXPECT_TRUE(l.finite);
                ASSERT_GT(l.rms, 0.0);
                EXPECT_NEAR(dB(l.rms), dB(inRms), 12.0) << "peak " << dB(l.peak);
                EXPECT_LT(dB(l.peak), 6.0);
            }
        }
    }
}

TEST_F(ProductBundle, AWarmBlockWithSteadyParametersAllocatesNothingAndTakesNoMutex)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    const std::vector<float> input = excerpt(1.0);
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        auto instance = makeInstance(channels);
        // Buffers and pointers are made before any counting starts. The test has its own loop
        // because render() grows its result vectors between the blocks.
        Channels in(channels, std::vector<float>(512)), out(channels, std::vector<float>(512));
        std::vector<float*> inPtr, outPtr;
        for (int c = 0; c < channels; ++c) {
            inPtr.push_back(in[c].data());
            outPtr.push_back(out[c].data());
        }
        // Whole blocks only: 48000 frames give 93 of 512, and the last 384 frames are left out.
        for (size_t pos = 0; pos + 512 <= input.size(); pos += 512) {
            for (int c = 0; c < channels; ++c)
                std::copy(input.begin() + pos, input.begin() + pos + 512, in[c].begin());
            // The first half second warms the pools and makes every node.
            if (pos < 24000) {
                // The block at 23552 is the last one to warm up; counting starts with the one at
                // 24064, which leaves 46 measured blocks.
                ASSERT_TRUE(instance->process(inPtr.data(), outPtr.data(), 512));
                continue;
            }
            // Constructed after the input copy and right before the call, so that the count covers
            // the processing alone.
            lumo::testsupport::AllocationCounter counter;
            ASSERT_TRUE(instance->process(inPtr.data(), outPtr.data(), 512));
            ASSERT_TRUE(counter.isQuiet()) << "frame " << pos << ": " << counter.describe();
        }
        // out holds the last measured block. Sound in it shows that the quiet blocks did real
        // work.
        EXPECT_GT(levelsOf(out[0]).rms, 0.0);
    }
}

} // namespace
} // namespace dravelhost
