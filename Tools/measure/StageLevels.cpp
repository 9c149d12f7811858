#include "StageLevels.h"

#include "CAudioPresetBank.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "GuitarDI.h"
#include "MidiFile.h"
#include "Riff.h"
#include "SoundFontRenderer.h"
#include "WeightedLevel.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

extern char** environ;

namespace dravelmeasure {

using lumo::CAudioPreset;
using lumo::CAudioPresetItem;
using lumo::CString;
using lumo::guitar::RiffNote;

namespace {

constexpr double Rate = BundleRenderer::Rate;
// Before a phrase's first peak the state's switches finish and the cabinet's impulse is in place;
// before each louder peak the last one's tail dies (the reverb is off; the cabinet rings far less).
constexpr double LeadSeconds = 1.0;
constexpr double GapSeconds = 0.5;
constexpr double PhraseSeconds = 2.0;
constexpr double NoteSeconds = 1.5;
constexpr int Eighth = lumo::guitar::TicksPerBeat / 2;

const std::string ModeKey = "modDravel.mode";
const std::string DriveKey = "modDravel.drive";
const std::string TubePrefix = "modDravel.rezuze-params.";
const std::string SaturationPrefix = "modDravel.vizuvez-params.";

struct ShapeKnob {
    const char* name;
    const char* key;
};
const ShapeKnob TubeKnobs[] = { { "In bias", "inbias" }, { "Load 1 bias", "bias1" } };
const ShapeKnob SaturationKnobs[] = { { "Bias", "bias1" }, { "Hardness", "hardness2" } };


void strum(std::vector<RiffNote>& out, int start, int length, std::initializer_list<int> notes, int velocity)
{
    int offset = 0;
    for (int note : notes) {
        out.push_back({ start + offset, length - offset, note, velocity, false });
        offset += 14;
    }
}

struct PhraseNotes {
    const char* name;
    std::vector<RiffNote> notes;
    double seconds;
};

// Single low notes let ring, C major and A minor open chords strummed, and a crescendo of low
// eighths from barely touched to struck hard.
std::vector<PhraseNotes> levelPhraseNotes()
{
    std::vector<PhraseNotes> out;
    for (const auto& [name, midi] : { std::pair { "A1", 33 }, std::pair { "D2", 38 }, std::pair { "E2", 40 } })
        out.push_back({ name, { { 0, 3 * Eighth, midi, 118, false } }, NoteSeconds });
    std::vector<RiffNote> chords;
    strum(chords, 0, 4 * Eighth, { 48, 52, 55, 60, 64 }, 104);
    strum(chords, 4 * Eighth, 4 * Eighth, { 45, 52, 57, 60, 64 }, 96);
    out.push_back({ "C and A minor chords", chords, PhraseSeconds });
    std::vector<RiffNote> crescendo;
    for (int i = 0; i < 8; ++i)
        crescendo.push_back({ i * Eighth, Eighth, i % 2 == 0 ? 40 : 45, 16 + i * 111 / 7, false });
    out.push_back({ "crescendo", crescendo, PhraseSeconds });
    return out;
}

// An item of real numbers: its header, each group's count, then the numbers.
struct ItemNumbers {
    CString name;
    int version = 0, size = 0;
    std::vector<int> counts;
    std::vector<double> values;
};

bool readNumbers(const CAudioPresetItem& item, ItemNumbers& out)
{
    lumo::CMemoryReader reader(item.data);
    int type = 0, groups = 0;
    if (reader.readString(out.name) != 0 || reader.readInt32(out.version) != 0 || reader.readInt32(out.size) != 0
        || reader.readInt32(type) != 0 || reader.readInt32(groups) != 0 || type != 0)
        return false;
    for (int g = 0; g < groups; ++g) {
        int count = 0;
        if (reader.readInt32(count) != 0 || count < 0)
            return false;
        out.counts.push_back(count);
        for (long long i = 0; i < static_cast<long long>(count) * out.size; ++i) {
            double value = 0.0;
            if (reader.readDouble(value) != 0)
                return false;
            out.values.push_back(value);
        }
    }
    return true;
}

bool readList(const std::string& path, std::vector<CAudioPreset>& out)
{
    lumo::CAudioPresetBank::CBankList banks;
    if (CAudioPreset::readFile(CString(path.c_str()), lumo::CAudioPresetBank::ListTag,
            [&](lumo::CInputStream& stream) { return lumo::CAudioPresetBank::importList(stream, banks); })
            != 0
        || banks.getCount() != 1)
        return false;
    for (int i = 0; i < banks[0].getItemCount(); ++i)
        out.push_back(banks[0][i]);
    return true;
}

// The list's values over the defaults, each key under the stage's prefix.
CAudioPreset modeOnDefaults(const CAudioPreset& defaults, const CAudioPreset& mode, const std::string& prefix)
{
    CAudioPreset state = defaults;
    for (auto it = mode.items.begin(); it != mode.items.end(); ++it) {
        ItemNumbers numbers;
        if (readNumbers(it.value(), numbers) && !numbers.values.empty())
            setStoredNumber(state, prefix + it.key().getASCIIPtr(), numbers.values.front());
    }
    return state;
}

std::string quoted(const CAudioPreset& preset) { return "\"" + presetName(preset) + "\""; }

std::vector<float> silence(double seconds) { return std::vector<float>(static_cast<size_t>(seconds * Rate), 0.0f); }

double noteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// One note sox plucks, seconds long at the rate, or empty when sox cannot be run. -R makes its
// noise the same every run; -D leaves the samples undithered.
std::vector<float> soxPluck(const std::string& sox, const std::string& folder, int midi, double seconds)
{
    const std::string path = folder + "/pluck-" + std::to_string(midi) + ".wav";
    char hz[32], length[32];
    std::snprintf(hz, sizeof hz, "%.4f", noteHz(midi));
    std::snprintf(length, sizeof length, "%.3f", seconds);
    std::vector<std::string> args = { sox, "-R", "-D", "-n", "-r", "48000", "-c", "1", "-b", "24", "-e",
        "signed-integer", path, "synth", length, "pluck", hz };
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    int status = 0;
    if (posix_spawnp(&child, sox.c_str(), nullptr, nullptr, argv.data(), environ) != 0
        || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    std::vector<float> x = readWave(path);
    std::remove(path.c_str());
    return x;
}

void mixAt(std::vector<float>& out, const std::vector<float>& note, double atSeconds, double gain, double untilSeconds)
{
    const size_t from = static_cast<size_t>(atSeconds * Rate);
    const size_t until = std::min(out.size(), static_cast<size_t>(untilSeconds * Rate));
    for (size_t i = 0; i < note.size() && from + i < until; ++i)
        out[from + i] += static_cast<float>(gain * note[i]);
}

void normalise(std::vector<float>& x)
{
    float peak = 0.0f;
    for (float v : x)
        peak = std::max(peak, std::fabs(v));
    if (peak > 0.0f)
        for (float& v : x)
            v /= peak;
}

} // namespace

std::vector<LevelPhrase> pluckedLevelPhrases()
{
    std::vector<LevelPhrase> out;
    for (const PhraseNotes& p : levelPhraseNotes()) {
        const std::vector<double> x = lumo::guitar::renderPhrase(p.notes, static_cast<size_t>(p.seconds * Rate), Rate, 1.0);
        out.push_back({ std::string("plucked ") + p.name, std::vector<float>(x.begin(), x.end()) });
    }
    return out;
}

std::vector<LevelPhrase> sampledLevelPhrases(const std::string& soundFont)
{
    constexpr int CleanGuitar = 27; // General MIDI, counted from 0
    constexpr int MutedGuitar = 28;
    std::vector<LevelPhrase> out;
    SoundFontRenderer fonts(soundFont);
    for (const PhraseNotes& p : levelPhraseNotes()) {
        std::vector<float> x = fonts.render(lumo::guitar::encodePhraseMidi(p.notes, CleanGuitar, MutedGuitar, p.name), Rate);
        if (x.empty())
            return {};
        x.resize(static_cast<size_t>(p.seconds * Rate));
        normalise(x);
        out.push_back({ std::string("sampled ") + p.name, x });
    }
    return out;
}

std::vector<LevelPhrase> soxPluckedPhrases(const std::string& sox)
{
    char folder[] = "/tmp/dravel-levels-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return {};
    // A note sox did not make leaves the phrase it belongs to, and with it every phrase, undone.
    bool made = true;
    const auto note = [&](int midi, double seconds) {
        std::vector<float> x = made ? soxPluck(sox, folder, midi, seconds) : std::vector<float> {};
        made = made && !x.empty();
        return x;
    };
    std::vector<LevelPhrase> out;
    for (const auto& [name, midi] : { std::pair { "A1", 33 }, std::pair { "D2", 38 }, std::pair { "E2", 40 } }) {
        std::vector<float> x = note(midi, 1.5);
        normalise(x);
        out.push_back({ std::string("sox-plucked ") + name, x });
    }
    std::vector<float> chords(static_cast<size_t>(2.0 * Rate));
    double at = 0.0;
    for (const std::vector<int>& chord : { std::vector<int> { 43, 47, 50, 55, 59, 67 }, std::vector<int> { 50, 57, 62, 66 } }) {
        for (size_t s = 0; s < chord.size(); ++s)
            mixAt(chords, note(chord[s], 1.0), at + 0.015 * static_cast<double>(s), 1.0, at + 1.0);
        at += 1.0;
    }
    normalise(chords);
    out.push_back({ "sox-plucked G and D chords", chords });
    std::vector<float> crescendo(static_cast<size_t>(2.0 * Rate));
    for (int i = 0; i < 8; ++i)
        mixAt(crescendo, note(i % 2 == 0 ? 40 : 45, 0.25), 0.25 * i, std::pow(10.0, (-24.0 + 24.0 * i / 7.0) / 20.0),
            0.25 * (i + 1));
    normalise(crescendo);
    out.push_back({ "sox-plucked crescendo", crescendo });
    rmdir(folder);
    return made ? out : std::vector<LevelPhrase> {};
}

bool setStoredNumber(CAudioPreset& state, const std::string& key, double value)
{
    const auto* node = state.items.findNode(CString(key.c_str()));
    if (node == nullptr)
        return false;
    CAudioPresetItem& item = state.items[CString(key.c_str())];
    ItemNumbers numbers;
    if (!readNumbers(item, numbers))
        return false;
    lumo::CWriteSeqBuffer writer(256);
    writer.writeString(numbers.name);
    for (int v : { numbers.version, numbers.size, 0, static_cast<int>(numbers.counts.size()) })
        writer.writeInt32(v);
    for (int count : numbers.counts) {
        writer.writeInt32(count);
        for (long long i = 0; i < static_cast<long long>(count) * numbers.size; ++i)
            writer.writeDouble(value);
    }
    lumo::CBuffer<unsigned char, 48> bytes;
    writer.moveToBuffer(bytes);
    item.data.copy(bytes);
    return true;
}

double storedNumber(const CAudioPreset& state, const std::string& key)
{
    const auto* node = state.items.findNode(CString(key.c_str()));
    ItemNumbers numbers;
    if (node == nullptr || !readNumbers(node->value, numbers) || numbers.values.empty())
        return NAN;
    return numbers.values.front();
}

bool loadShippedSettings(BundleRenderer& renderer, const std::string& presetDir, ShippedSettings& out,
                         std::string& error)
{
    auto instance = renderer.instance();
    std::vector<unsigned char> chunk;
    if (!instance || !instance->saveState(chunk) || !presetOfChunk(chunk, out.defaults)) {
        error = "cannot read the defaults: " + renderer.error();
        return false;
    }
    if (!readList(presetDir + "/AppDataLocal_rezuze-presets", out.tubeModes)
        || !readList(presetDir + "/AppDataLocal_vizuvez-presets", out.ampModes)) {
        error = "cannot read the mode lists in " + presetDir;
        return false;
    }
    lumo::CAudioPresetBank bank;
    if (!loadBank(presetDir + "/FactoryROM.cbf", bank)) {
        error = "cannot read the factory bank in " + presetDir;
        return false;
    }
    for (int i = 0; i < bank.getItemCount(); ++i)
        out.factory.push_back(bank[i]);
    return true;
}

std::vector<StageSetting> tubeSettings(const ShippedSettings& shipped)
{
    std::vector<StageSetting> out;
    for (const CAudioPreset& mode : shipped.tubeModes) {
        StageSetting s { "tube mode " + quoted(mode), false, modeOnDefaults(shipped.defaults, mode, TubePrefix) };
        setStoredNumber(s.state, ModeKey, 0.0);
        out.push_back(s);
    }
    for (const CAudioPreset& preset : shipped.factory)
        if (storedNumber(preset, ModeKey) == 0.0)
            out.push_back({ "factory preset " + quoted(preset), false, preset });
    return out;
}

std::vector<StageSetting> saturationSettings(const ShippedSettings& shipped, const std::vector<double>& drivesDb)
{
    std::vector<StageSetting> out;
    for (const CAudioPreset& mode : shipped.ampModes)
        for (double drive : drivesDb) {
            char name[96];
            std::snprintf(name, sizeof name, "amp mode %s at %+g dB", quoted(mode).c_str(), drive);
            StageSetting s { name, true, modeOnDefaults(shipped.defaults, mode, SaturationPrefix) };
            setStoredNumber(s.state, ModeKey, 1.0);
            setStoredNumber(s.state, DriveKey, std::pow(10.0, drive / 20.0));
            out.push_back(s);
        }
    for (const CAudioPreset& preset : shipped.factory)
        if (storedNumber(preset, ModeKey) == 1.0)
            out.push_back({ "factory preset " + quoted(preset), true, preset });
    return out;
}

bool shapeKnobEnds(BundleRenderer& renderer, const StageSetting& setting, std::vector<KnobEnd>& out)
{
    out.clear();
    auto instance = renderer.instance();
    if (!instance)
        return false;
    const std::string prefix = setting.saturation ? SaturationPrefix : TubePrefix;
    const ShapeKnob* first = setting.saturation ? std::begin(SaturationKnobs) : std::begin(TubeKnobs);
    const ShapeKnob* last = setting.saturation ? std::end(SaturationKnobs) : std::end(TubeKnobs);
    for (const ShapeKnob* knob = first; knob != last; ++knob)
        for (double far : { -1e300, 1e300 }) {
            const std::string key = prefix + knob->key;
            CAudioPreset state = setting.state;
            std::vector<unsigned char> chunk;
            CAudioPreset kept;
            if (!setStoredNumber(state, key, far) || !instance->loadState(presetChunk(state))
                || !instance->saveState(chunk) || !presetOfChunk(chunk, kept))
                return false;
            const double value = storedNumber(kept, key);
            if (!std::isfinite(value))
                return false;
            out.push_back({ std::string(knob->name) + (far < 0 ? " at its bottom" : " at its top"), key, value });
        }
    return true;
}

StageSetting withKnob(const StageSetting& setting, const KnobEnd& end)
{
    StageSetting s = setting;
    s.name += ", " + end.name;
    setStoredNumber(s.state, end.key, end.value);
    return s;
}

bool playLevels(BundleRenderer& renderer, const StageSetting& setting, const std::vector<LevelPhrase>& phrases,
                PlayedLevels& out)
{
    CAudioPreset state = setting.state;
    setStoredNumber(state, "modDravel.gate-enable", 0.0);
    setStoredNumber(state, "modDravel.reverb-enable", 0.0);
    out.loudness.assign(phrases.size(), {});
    out.peakDbfs.assign(phrases.size(), {});
    const size_t gap = static_cast<size_t>(GapSeconds * Rate);
    for (size_t p = 0; p < phrases.size(); ++p) {
        // Each phrase from a fresh instance, so that no figure hears what an earlier phrase left.
        auto instance = renderer.instance(state);
        if (!instance || renderer.render(*instance, silence(LeadSeconds)).empty())
            return false;
        for (double peak : LevelPeaksDbfs) {
            const float gain = static_cast<float>(std::pow(10.0, peak / 20.0));
            std::vector<float> in = silence(GapSeconds);
            for (float x : phrases[p].samples)
                in.push_back(gain * x);
            const std::vector<float> rendered = renderer.render(*instance, in);
            if (rendered.size() != in.size())
                return false;
            const std::vector<float> played(rendered.begin() + static_cast<std::ptrdiff_t>(gap), rendered.end());
            double most = 0.0;
            for (float x : played)
                most = std::max(most, static_cast<double>(std::fabs(x)));
            out.loudness[p].push_back(lumo::testsupport::weightedLevel(played));
            out.peakDbfs[p].push_back(20.0 * std::log10(std::max(most, 1e-30)));
        }
    }
    return true;
}

Rise steepestRise(const PlayedLevels& levels)
{
    Rise worst;
    for (size_t p = 0; p < levels.loudness.size(); ++p)
        for (size_t k = 1; k < levels.loudness[p].size() && k < static_cast<size_t>(LevelPeakCount); ++k) {
            const double perDb
                = (levels.loudness[p][k] - levels.loudness[p][k - 1]) / (LevelPeaksDbfs[k] - LevelPeaksDbfs[k - 1]);
            if (perDb > worst.luPerDb)
                worst = { perDb, static_cast<int>(p), static_cast<int>(k) };
        }
    return worst;
}

} // namespace dravelmeasure
