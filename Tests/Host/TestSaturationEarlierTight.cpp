// States and presets saved while the saturation stage had a movable DC blocker ("hp-freq", shown
// as Tight) still load: that item names no parameter now and is left out, and the stage plays with
// its DC blocker at 10 Hz, exactly as the same state without the item does. The state is one the
// earlier version saved, its Tight knob dragged to the top (640 Hz) in Type 2; it is tried through
// dravel-host as a host restores a session, and through the preset manager's file Load.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductControlsTest.h"

#include "BundleRenderer.h"
#include "HostProgramRun.h"
#include "PresetFileBytes.h"
#include "SignalFigures.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace satearlier {

using namespace lumo;

const CString TightKey("modDravel.vizuvez-params.hp-freq");

std::vector<unsigned char> readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The earlier state, checked to hold what it is kept for, and the same preset without the item.
void earlierPresets(CAudioPreset& earlier, CAudioPreset& without)
{
    ASSERT_TRUE(dravelmeasure::presetOfChunk(readBytes(DRAVEL_TEST_EARLIER_TIGHT_STATE), earlier));
    ASSERT_NE(earlier.items.findNode(TightKey), nullptr) << "the fixture holds Tight";
    without = earlier;
    without.items.erase(TightKey);
    ASSERT_EQ(without.items.getCount() + 1, earlier.items.getCount());
}

// The chain's items (those of the channel layout follow the host's buses): the same keys, each
// with the same bytes.
void expectSameChainItems(const CAudioPreset& a, const CAudioPreset& b)
{
    const auto chain = [](const CAudioPreset& p) {
        std::vector<std::string> keys;
        for (auto it = p.items.begin(); it != p.items.end(); ++it)
            if (std::string(it.key().convertToASCII().getASCIIPtr()).rfind("modDravel.", 0) == 0)
                keys.push_back(it.key().convertToASCII().getASCIIPtr());
        return keys;
    };
    const std::vector<std::string> keys = chain(a);
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys, chain(b));
    for (const std::string& key : keys) {
        const auto* x = a.items.findNode(CString(key.c_str()));
        const auto* y = b.items.findNode(CString(key.c_str()));
        ASSERT_TRUE(x != nullptr && y != nullptr) << key;
        EXPECT_TRUE(x->value.data.getCapacity() == y->value.data.getCapacity() &&
                    std::equal(x->value.data.getPtr(), x->value.data.getPtr() + x->value.data.getCapacity(),
                               y->value.data.getPtr()))
            << key;
    }
}

// dravel-host restores the earlier state, renders the guitar DI and saves the state again: the
// render is the one of the state without the item, sample for sample, the stage is playing, and
// the saved state no longer holds the item.
TEST(SaturationEarlierTight, AStateSavedWithTightLoadsInTheHostAndPlaysWithTheFixedDcBlocker)
{
    CAudioPreset earlier, without;
    ASSERT_NO_FATAL_FAILURE(earlierPresets(earlier, without));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("dravel-sat-earlier-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    writeBytes(folder / "without.state", dravelmeasure::presetChunk(without));
    const auto render = [&](const std::string& state, const std::string& out, const std::string& extra) {
        const HostProgramRun run = runHostProgram("--bundle '" + std::string(DRAVEL_TEST_PRODUCT_BUNDLE) +
                                                  "' --load-state '" + state + "' --process '" + DRAVEL_TEST_GUITAR_DI +
                                                  "' '" + (folder / out).string() + "' " + extra);
        EXPECT_EQ(run.status, 0) << run.output;
        return dravelmeasure::readWave((folder / out).string());
    };
    const std::vector<float> loaded = render(DRAVEL_TEST_EARLIER_TIGHT_STATE, "earlier.wav",
                                             "--save-state '" + (folder / "resaved.state").string() + "'");
    const std::vector<float> plain = render((folder / "without.state").string(), "without.wav", "");
    ASSERT_FALSE(loaded.empty());
    EXPECT_EQ(loaded, plain) << "the item changes nothing that plays";
    // Type 2 with the stage at its defaults but Tight: the DI comes out driven, well above silence.
    EXPECT_GT(dravelmeasure::rmsOf(loaded), 0.01);

    CAudioPreset resaved;
    ASSERT_TRUE(dravelmeasure::presetOfChunk(readBytes(folder / "resaved.state"), resaved));
    EXPECT_EQ(resaved.items.findNode(TightKey), nullptr);
    expectSameChainItems(resaved, without);
    std::filesystem::remove_all(folder);
}

class SaturationEarlierTightEditor : public ProductControlsTest {
protected:
    SaturationEarlierTightEditor() : ProductControlsTest("dravel-sat-earlier") { }

    // The mono signal into both inputs after a second of silence; the left output of the signal.
    std::vector<float> play(const std::vector<float>& signal)
    {
        constexpr int Block = 512;
        std::vector<float> in(48000, 0.0f);
        const size_t lead = in.size();
        in.insert(in.end(), signal.begin(), signal.end());
        std::vector<float> inL(Block), outL(Block), outR(Block), out;
        float* inputs[] = {inL.data(), inL.data()};
        float* outputs[] = {outL.data(), outR.data()};
        for (size_t pos = 0; pos < in.size(); pos += Block) {
            const size_t n = std::min(in.size() - pos, static_cast<size_t>(Block));
            std::copy_n(in.begin() + static_cast<long>(pos), n, inL.begin());
            EXPECT_TRUE(session->instance()->process(inputs, outputs, static_cast<int>(n))) << session->instance()->error();
            out.insert(out.end(), outL.begin(), outL.begin() + static_cast<long>(n));
        }
        return std::vector<float>(out.begin() + static_cast<long>(lead), out.end());
    }
};

// The preset manager's Load takes a preset file holding Tight into the engine: what the engine then
// stores is the preset without the item, and it plays as that preset restored as a state does.
TEST_F(SaturationEarlierTightEditor, APresetFileSavedWithTightLoadsThroughThePresetManager)
{
    CAudioPreset earlier, without;
    ASSERT_NO_FATAL_FAILURE(earlierPresets(earlier, without));
    const std::string bytes = presetFileBytes(earlier);
    ASSERT_FALSE(bytes.empty());
    const std::filesystem::path file = prefs / "earlier-tight.cpf";
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(normalized("Mode"), 0.0) << "the defaults play the tube stage";

    click(mainwindow::ManagerButton);
    ASSERT_EQ(windowCount(), 2u) << "the manager over the main window";
    run({"choose " + file.string()});
    click(Box{384, 478, 44, 24}); // the manager's preset Load
    session->advanceFrames(4);
    EXPECT_EQ(windowCount(), 2u) << "no message: the file is taken";
    EXPECT_EQ(normalized("Mode"), 1.0) << "the file's Type 2";

    std::vector<unsigned char> state;
    ASSERT_TRUE(session->instance()->saveState(state)) << session->instance()->error();
    CAudioPreset engine;
    ASSERT_TRUE(dravelmeasure::presetOfChunk(state, engine));
    EXPECT_EQ(engine.items.findNode(TightKey), nullptr);
    for (auto it = without.items.begin(); it != without.items.end(); ++it)
        EXPECT_NE(engine.items.findNode(it.key()), nullptr) << it.key().convertToASCII().getASCIIPtr();

    const std::vector<float> di = dravelmeasure::readWave(DRAVEL_TEST_GUITAR_DI);
    ASSERT_FALSE(di.empty());
    const std::vector<float> phrase(di.begin(), di.begin() + std::min<long>(static_cast<long>(di.size()), 96000));
    const std::vector<float> loaded = play(phrase);
    ASSERT_TRUE(session->instance()->loadState(dravelmeasure::presetChunk(without))) << session->instance()->error();
    session->advanceFrames(2);
    const std::vector<float> restored = play(phrase);
    ASSERT_EQ(loaded.size(), restored.size());
    double difference = 0.0;
    for (size_t i = 0; i < loaded.size(); ++i)
        difference = std::max(difference, static_cast<double>(std::fabs(loaded[i] - restored[i])));
    // Both play after a second of silence; only the anti-denormal noise (about -220 dBFS) differs.
    EXPECT_LT(difference, 1e-7);
    EXPECT_GT(dravelmeasure::rmsOf(loaded), 0.01);
}

} // namespace satearlier
} // namespace dravelhost::test
