#pragma once
// The tube stage (Type 1) through the product's own core: its stored parameters in the kernel's
// slot order, renders through the product and through the stage's kernel, and what "silent" means
// for it (a peak at or below -90 dBFS over a last second).
#include "ProductCoreFixture.h"

#include "EmphasisBands.h"

#include "BundleRenderer.h"
#include "CAudioPreset.h"
#include "CAudioPresetBank.h"
#include "CDSPModREZuze.h"
#include "PresetItemNumbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace lumo::producttest {

constexpr double Rate = 48000.0;
constexpr double SilentDbfs = -90.0;
const std::string TubePath = "plugin.modMain.modDravel.rezuze-params.";

// The stage's parameters in the kernel's slot order; "xovermon" (17) is not stored.
const char* const TubeParams[CDSPModREZuze::SlotCount] = { "limit1", "bias1", "knee1", "limit2", "bias2", "knee2",
    "gain2", "hpfreq", "hpfeedback", "lpenable", "lpfreq", "xovergain", "xoverbias", "xoverfltfreq", "xoverfltbw",
    "ingain", "inbias", "xovermon", "outgain1", "ogenable", "outgaincorr1", "outgaincorr2", "outgaincorr3",
    "outgain" };
constexpr int MonitorSlot = 17;

inline double dbfs(double x) { return 20.0 * std::log10(std::max(x, 1e-30)); }

inline double peakBetween(const std::vector<float>& x, size_t from, size_t to)
{
    double peak = 0.0;
    for (size_t i = from; i < std::min(to, x.size()); ++i)
        peak = std::max(peak, std::fabs(static_cast<double>(x[i])));
    return peak;
}

inline double peakFrom(const std::vector<float>& x, size_t from) { return peakBetween(x, from, x.size()); }

inline const std::vector<float>& guitarDI()
{
    static const std::vector<float> samples = dravelmeasure::readWave(DRAVEL_TEST_GUITAR_DI);
    return samples;
}

// The stored corner where a tone once stayed for twenty seconds and more after a note: the
// feedback mode driven hard, its crossover at 20 Hz with a high gain and bias.
inline std::vector<std::pair<std::string, double>> cornerThatHeldATone()
{
    const auto db = [](double x) { return std::pow(10.0, x / 20.0); };
    return { { "ingain", db(30) }, { "inbias", -1.8 }, { "gain2", db(24) }, { "limit1", db(-13.63) },
        { "limit2", db(-20) }, { "hpfeedback", 1 }, { "xovergain", db(60) }, { "xoverbias", 1 },
        { "xoverfltfreq", 20 }, { "xoverfltbw", 1.215 } };
}

struct CTubePreset {
    std::string name;
    std::vector<std::pair<std::string, double>> values;
};

// The shipped tube presets (the tube modes), as the product embeds them: each item's first number.
inline std::vector<CTubePreset> shippedTubePresets()
{
    CAudioPresetBank::CBankList banks;
    const std::string file = std::string(DRAVEL_TEST_PRESET_DIR) + "/AppDataLocal_rezuze-presets";
    EXPECT_EQ(CAudioPreset::readFile(CString(file.c_str()), CAudioPresetBank::ListTag,
                  [&](CInputStream& stream) { return CAudioPresetBank::importList(stream, banks); }),
        0);
    std::vector<CTubePreset> presets;
    if (banks.getCount() != 1)
        return presets;
    for (int i = 0; i < banks[0].getItemCount(); ++i) {
        CTubePreset preset { banks[0][i].name.getASCIIPtr(), {} };
        for (auto it = banks[0][i].items.begin(); it != banks[0][i].items.end(); ++it) {
            const std::vector<double> numbers = dravelhost::numbersOf(it.value());
            if (!numbers.empty())
                preset.values.emplace_back(it.key().getASCIIPtr(), numbers.front());
        }
        presets.push_back(preset);
    }
    return presets;
}

// The peak over the last second of the input through the stage's kernel, in dBFS.
inline double kernelLastSecondDbfs(const std::vector<double>& slots, const std::vector<double>& in)
{
    CDSPModREZuze k;
    k.applySlots(slots.data(), Rate);
    std::vector<double> out(in.size());
    for (size_t at = 0; at < in.size(); at += 512)
        k.process(in.data() + at, out.data() + at, static_cast<int>(std::min<size_t>(512, in.size() - at)));
    double peak = 0.0;
    for (size_t i = in.size() - static_cast<size_t>(Rate); i < in.size(); ++i)
        peak = std::max(peak, std::fabs(out[i]));
    return dbfs(peak);
}

// Two seconds of uniform noise at a peak level, the same for every state.
inline const std::vector<double>& kernelNoise(double peakDbfs)
{
    static std::vector<std::pair<double, std::vector<double>>> made;
    for (const auto& [level, x] : made)
        if (level == peakDbfs)
            return x;
    std::vector<double> x(2 * static_cast<size_t>(Rate));
    std::mt19937 source(11);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    const double amplitude = std::pow(10.0, peakDbfs / 20.0);
    for (double& v : x)
        v = amplitude * dist(source);
    made.emplace_back(peakDbfs, std::move(x));
    return made.back().second;
}

// Noise at -140 dBFS on the kernel: silent, or the noise amplified (20 dB less from 20 dB less).
inline std::string noiseFault(const std::vector<double>& slots)
{
    const double fromNoise = kernelLastSecondDbfs(slots, kernelNoise(-140.0));
    if (fromNoise <= SilentDbfs)
        return "";
    const double fromLess = kernelLastSecondDbfs(slots, kernelNoise(-160.0));
    if (std::fabs(fromNoise - fromLess - 20.0) <= 1.5)
        return "";
    return "-140 dBFS of noise: " + std::to_string(fromNoise) + " dBFS, from -160: " + std::to_string(fromLess);
}

class TubeStage : public ProductCoreTest {
protected:
    void SetUp() override
    {
        ProductCoreTest::SetUp();
        if (!HasFatalFailure())
            makeCoreHolding(Rate, TubeParams, [](const std::string& name) { return TubePath + name; });
    }

    const CAudioParamInfo& info(const std::string& name) { return *core->param((TubePath + name).c_str())->getInfo(); }
    double lowest(const std::string& name) { return info(name).minValues[0]; }
    double highest(const std::string& name) { return info(name).maxValues[0]; }
    double fallback(const std::string& name) { return fallbackOf(TubePath + name); }
    void set(const std::string& name, double value) { core->setValues((TubePath + name).c_str(), { value }); }
    double fallbackOf(const std::string& path)
    {
        return core->param(path.c_str())->getDefaultStorage().getElementValue(0, 0, NAN);
    }
    void setDefaults()
    {
        for (const char* name : TubeParams)
            set(name, fallback(name));
    }
    void apply(const CTubePreset& preset)
    {
        setDefaults();
        for (const auto& [name, value] : preset.values)
            if (name != "mode-name")
                set(name, value);
    }

    // Both channels of the input played through the product, in host blocks.
    std::vector<std::vector<float>> play(const std::vector<float>& input)
    {
        std::vector<std::vector<float>> out(ProductCore::Channels);
        std::vector<float> block(ProductCore::BlockLength), outBlock[ProductCore::Channels];
        for (size_t at = 0; at < input.size(); at += ProductCore::BlockLength) {
            const size_t n = std::min<size_t>(ProductCore::BlockLength, input.size() - at);
            std::copy(input.begin() + at, input.begin() + at + n, block.begin());
            void* inputs[ProductCore::Channels] = { block.data(), block.data() };
            void* outputs[ProductCore::Channels];
            for (int c = 0; c < ProductCore::Channels; ++c) {
                outBlock[c].assign(ProductCore::BlockLength, 0.0f);
                outputs[c] = outBlock[c].data();
            }
            core->performProcess(inputs, outputs, static_cast<int>(n));
            for (int c = 0; c < ProductCore::Channels; ++c)
                out[c].insert(out[c].end(), outBlock[c].begin(), outBlock[c].begin() + n);
        }
        return out;
    }

    // The emphasis equalizer holding these bands, and as many as it holds.
    void setEmphasisBands(const std::vector<CEqBand>& bands)
    {
        const std::string eq = "plugin.modMain.modDravel.eq-params.";
        std::vector<double> modes, freqs, gains, bws;
        for (const CEqBand& b : bands) {
            modes.push_back(b.type);
            freqs.push_back(b.freq);
            gains.push_back(std::pow(10.0, b.gainDb / 20.0));
            bws.push_back(b.bw);
        }
        core->setValues((eq + "band-count").c_str(), { static_cast<double>(bands.size()) });
        core->setValues((eq + "mode").c_str(), modes);
        core->setValues((eq + "freq").c_str(), freqs);
        core->setValues((eq + "gain").c_str(), gains);
        core->setValues((eq + "bw").c_str(), bws);
    }

    // What the product plays as it is set, in dBFS over both channels: a stretch of digital
    // silence, then the phrase and a tail of nothing, and the last second of that tail.
    struct CHeard {
        double fromSilence = 0.0, played = 0.0, lastSecond = 0.0;
    };
    CHeard hearSilenceThenPhrase(const std::vector<float>& phrase, double rate, double silenceSeconds,
        double tailSeconds)
    {
        double silent = 0.0;
        for (const std::vector<float>& c : play(std::vector<float>(static_cast<size_t>(silenceSeconds * rate))))
            silent = std::max(silent, peakFrom(c, 0));
        std::vector<float> input = phrase;
        input.resize(input.size() + static_cast<size_t>(tailSeconds * rate), 0.0f);
        double played = 0.0, last = 0.0;
        for (const std::vector<float>& c : play(input)) {
            played = std::max(played, peakFrom(c, 0));
            last = std::max(last, peakFrom(c, c.size() - static_cast<size_t>(rate)));
        }
        return { dbfs(silent), dbfs(played), dbfs(last) };
    }

    // The input after silence enough for every tail of what played before (and the stage's
    // crossfade after a change) to have played out; the left output while the input plays.
    std::vector<float> playAfterSettling(const std::vector<float>& input)
    {
        const size_t settle = static_cast<size_t>(0.7 * Rate);
        std::vector<float> padded(settle, 0.0f);
        padded.insert(padded.end(), input.begin(), input.end());
        std::vector<float> out = play(padded)[0];
        return std::vector<float>(out.begin() + static_cast<long>(settle), out.end());
    }

    // The peak over the last second of both channels after the input, in dBFS.
    double lastSecondDbfs(const std::vector<float>& input)
    {
        double peak = 0.0;
        for (const std::vector<float>& channel : play(input))
            peak = std::max(peak, peakFrom(channel, channel.size() - static_cast<size_t>(Rate)));
        return dbfs(peak);
    }

    // The stage's values as the engine holds them, in slot order.
    std::vector<double> storedSlots()
    {
        std::vector<double> slots(CDSPModREZuze::SlotCount, 0.0);
        for (int slot = 0; slot < CDSPModREZuze::SlotCount; ++slot)
            slots[static_cast<size_t>(slot)] = core->value((TubePath + TubeParams[slot]).c_str());
        return slots;
    }

    // Two seconds with nothing played through the product (the product's own anti-denormal noise
    // is all that reaches the stage); and, on the stage's kernel with the values the engine
    // stored, two seconds of noise at -140 dBFS, so that an exact rest cannot hide a loop that
    // would run away. The noise may come out amplified by the stage's gain, but then it is the
    // input's: 20 dB less noise gives 20 dB less output.
    std::string silenceFault()
    {
        const double quiet = lastSecondDbfs(std::vector<float>(2 * static_cast<size_t>(Rate), 0.0f));
        if (quiet > SilentDbfs)
            return "nothing played: " + std::to_string(quiet) + " dBFS";
        return noiseFault(storedSlots());
    }
};

} // namespace lumo::producttest
