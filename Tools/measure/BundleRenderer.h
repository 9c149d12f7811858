#pragma once
// The product bundle as the measurements play it: loaded once, described by its collection, and
// stereo instances (at 48 kHz unless asked for another rate) made from it with a preset handed over as the state chunk, which
// is how a host restores a session. Renders feed a mono signal to both inputs in 512-frame
// host blocks and keep the first output channel.
//
// The host offers no seed: each instance seeds its own anti-denormal noise (about -220 dBFS),
// far below every figure taken here. Main thread only.
#include "CAudioPreset.h"
#include "CallLog.h"
#include "HostedInstance.h"
#include "LoadedBundle.h"
#include "RecordingCollection.h"

#include <memory>
#include <string>
#include <vector>

namespace lumo {
class CAudioPresetBank;
}

namespace dravelmeasure {

class BundleRenderer {
public:
    static constexpr double Rate = 48000.0;
    static constexpr int Block = 512;

    BundleRenderer() = default;
    ~BundleRenderer();
    BundleRenderer(const BundleRenderer&) = delete;
    BundleRenderer& operator=(const BundleRenderer&) = delete;

    // Loads and describes the bundle; false with error() set.
    bool load(const std::string& bundlePath);
    const std::string& error() const { return lastError; }

    // A stereo instance at its defaults; null with error() set.
    std::unique_ptr<dravelhost::HostedInstance> instance(double rate = Rate);
    // The same with the preset as its state.
    std::unique_ptr<dravelhost::HostedInstance> instance(const lumo::CAudioPreset& preset, double rate = Rate);
    // Sets a host parameter from its display text, as automation would; false with error() set.
    bool setText(dravelhost::HostedInstance& instance, const char* identifier, const char* text);
    // The first output channel for the mono input; empty with error() set when a block fails.
    std::vector<float> render(dravelhost::HostedInstance& instance, const std::vector<float>& input);

private:
    bool fail(const std::string& message);

    dravelhost::CallLog log;
    dravelhost::LoadedBundle bundle;
    std::unique_ptr<dravelhost::RecordingCollection> collection;
    std::string lastError;
};

// The preset as the state chunk carries it: its items in one compressed block tagged "aprs".
std::vector<unsigned char> presetChunk(const lumo::CAudioPreset& preset);
// The preset a state chunk carries; false when the chunk is not one.
bool presetOfChunk(const std::vector<unsigned char>& chunk, lumo::CAudioPreset& preset);
// A bank file as the bank generator writes it; false when it cannot be read whole.
bool loadBank(const std::string& path, lumo::CAudioPresetBank& bank);
// The first channel of a wave file of any channel count; empty when it cannot be read.
std::vector<float> readWave(const std::string& path);
// The preset's name without its registry's prefix ("Drvl:Default" gives "Default").
std::string presetName(const lumo::CAudioPreset& preset);

} // namespace dravelmeasure
