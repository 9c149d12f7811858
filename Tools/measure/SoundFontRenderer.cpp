#include "SoundFontRenderer.h"

#include "FluidSynthCalls.h"

#include <algorithm>
#include <memory>
#include <unistd.h>

namespace dravelmeasure {

namespace {

// The library logs to standard error; a failure is told through error() instead.
void silentLog(int, const char*, void*) {}

void quietLibrary()
{
    static const bool quiet = [] {
        for (int level = 0; level < fluid::LogLevels; ++level)
            fluid_set_log_function(level, silentLog, nullptr);
        return true;
    }();
    (void)quiet;
}

struct SettingsDeleter {
    void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
};
struct SynthDeleter {
    void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
};
struct PlayerDeleter {
    void operator()(fluid_player_t* p) const
    {
        fluid_player_stop(p);
        delete_fluid_player(p);
    }
};

// The block the library's own file rendering writes, so that a render ends where it would.
constexpr int BlockFrames = 64;

} // namespace

SoundFontRenderer::SoundFontRenderer(std::string soundFontPath) : soundFont(std::move(soundFontPath)) {}

std::vector<float> SoundFontRenderer::render(const std::string& midiFile, double rate)
{
    lastError.clear();
    if (soundFont.empty()) {
        lastError = "no General MIDI sound font (Tools/setup-deps installs one)";
        return {};
    }
    // Refused before the library sees it, so that a measurement never runs on another instrument
    // than it says.
    if (::access(soundFont.c_str(), R_OK) != 0) {
        lastError = "no sound font at " + soundFont;
        return {};
    }
    quietLibrary();
    std::unique_ptr<fluid_settings_t, SettingsDeleter> settings(new_fluid_settings());
    if (!settings) {
        lastError = "the fluidsynth library made no settings";
        return {};
    }
    fluid_settings_setnum(settings.get(), "synth.sample-rate", rate);
    fluid_settings_setnum(settings.get(), "synth.gain", 0.5);
    fluid_settings_setint(settings.get(), "synth.reverb.active", 0);
    fluid_settings_setint(settings.get(), "synth.chorus.active", 0);
    fluid_settings_setint(settings.get(), "synth.lock-memory", 0);
    // The player's clock is the samples written, not the wall clock: a render as fast as it goes.
    fluid_settings_setstr(settings.get(), "player.timing-source", "sample");
    std::unique_ptr<fluid_synth_t, SynthDeleter> synth(new_fluid_synth(settings.get()));
    if (!synth) {
        lastError = "the fluidsynth library made no synthesiser";
        return {};
    }
    if (fluid_synth_sfload(synth.get(), soundFont.c_str(), 1) == fluid::Failed) {
        lastError = "cannot read the sound font " + soundFont;
        return {};
    }
    std::unique_ptr<fluid_player_t, PlayerDeleter> player(new_fluid_player(synth.get()));
    if (!player || fluid_player_add_mem(player.get(), midiFile.data(), midiFile.size()) != fluid::Ok ||
        fluid_player_play(player.get()) != fluid::Ok) {
        lastError = "the MIDI file does not play";
        return {};
    }
    std::vector<float> left;
    float right[BlockFrames];
    // Bounded so that a file whose player never ends cannot fill memory: an hour at the rate.
    const size_t most = static_cast<size_t>(rate * 3600.0);
    while (fluid_player_get_status(player.get()) == fluid::PlayerPlaying && left.size() < most) {
        const size_t at = left.size();
        left.resize(at + BlockFrames);
        if (fluid_synth_write_float(synth.get(), BlockFrames, left.data(), static_cast<int>(at), 1, right, 0, 1) !=
            fluid::Ok) {
            lastError = "the fluidsynth library stopped rendering";
            return {};
        }
    }
    // The player takes any bytes and ends at once on what it cannot read: silence is that failure.
    if (std::all_of(left.begin(), left.end(), [](float v) { return v == 0.0f; })) {
        lastError = "the MIDI file played nothing";
        return {};
    }
    return left;
}

} // namespace dravelmeasure
