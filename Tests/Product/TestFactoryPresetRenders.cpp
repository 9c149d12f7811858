// Every factory preset rendered through the bundle, the noise seed fixed, at 44.1, 48 and 96 kHz:
// the DI and a second of silence. Run by hand against a folder of renders made by another build
// (DRAVEL_RENDER_DIR): where a render is missing there it is written, where one is there the new
// render must match it bit for bit. Two builds so compared render every preset alike or name the
// ones that differ, and by how much.
//
//   DRAVEL_RENDER_DIR=/tmp/renders build/Tests/Product/product_tests
//     --gtest_also_run_disabled_tests --gtest_filter='FactoryPresetRenders.*'
// (one command line)
#include "BundleRenderer.h"
#include "CAudioPresetBank.h"
#include "CString.h"
#include "ProductBundleFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dravelhost {
namespace {

using namespace lumo;

constexpr int Block = 512;

// Lays the channels end to end, not interleaved, as the raw bytes of their floats in the machine's
// own order. This is the layout of the render files, so changing it makes the renders already held
// there useless for comparison.
std::vector<char> bytesOf(const std::vector<std::vector<float>>& channels)
{
    std::vector<char> out;
    for (const std::vector<float>& c : channels) {
        const char* p = reinterpret_cast<const char*>(c.data());
        out.insert(out.end(), p, p + c.size() * sizeof(float));
    }
    return out;
}

class FactoryPresetRenders : public ProductBundleTest {
protected:
    // Makes a new instance for each call, so no tail or smoothing state carries over from the
    // preset before. The mono input feeds both channels, and each returned channel is as long as
    // the input.
    std::vector<std::vector<float>> render(const CAudioPreset& preset, double rate, const std::vector<float>& input)
    {
        // The seed has to be set before the instance is made and on each call. Otherwise the noise
        // would depend on the renders that ran earlier, and a bit for bit match would fail.
        bundle.entries().setNoiseSeed(1);
        auto instance = makeInstance(2, rate);
        EXPECT_TRUE(instance->loadState(dravelmeasure::presetChunk(preset))) << instance->error();
        std::vector<std::vector<float>> in(2, std::vector<float>(Block)), out(2, std::vector<float>(Block)), result(2);
        float* inPtr[2] = {in[0].data(), in[1].data()};
        float* outPtr[2] = {out[0].data(), out[1].data()};
        for (size_t pos = 0; pos < input.size(); pos += Block) {
            // The last block may be short: 1000 samples go through as 512 and then 488. Only that
            // many frames are processed and kept, so what is left in the buffers from the block
            // before never reaches the result.
            const size_t frames = std::min(input.size() - pos, static_cast<size_t>(Block));
            for (auto& c : in)
                std::copy(input.begin() + static_cast<long>(pos), input.begin() + static_cast<long>(pos + frames), c.begin());
            EXPECT_TRUE(instance->process(inPtr, outPtr, static_cast<int>(frames)));
            for (int c = 0; c < 2; ++c)
                result[c].insert(result[c].end(), out[c].begin(), out[c].begin() + static_cast<long>(frames));
        }
        return result;
    }
};

TEST_F(FactoryPresetRenders, DISABLED_EveryFactoryPresetRendersAsTheOtherBuildDid)
{
    const char* dir = std::getenv("DRAVEL_RENDER_DIR");
    if (dir == nullptr || *dir == '\0')
        GTEST_SKIP() << "DRAVEL_RENDER_DIR names the folder of the other build's renders";
    CAudioPresetBank bank;
    ASSERT_EQ(bank.load(CString((std::string(DRAVEL_TEST_PRESET_DIR) + "/FactoryROM.cbf").c_str())), 0);
    ASSERT_GT(bank.getItemCount(), 0);
    std::vector<float> input = dravelmeasure::readWave(DRAVEL_TEST_GUITAR_DI);
    ASSERT_FALSE(input.empty());
    int written = 0, compared = 0;
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        std::vector<float> x = input;
        // One second is as many samples as the rate, 44100 zeros at 44.1 kHz. The DI itself is not
        // resampled: the same samples are used at each rate.
        x.resize(x.size() + static_cast<size_t>(rate), 0.0f);
        for (int i = 0; i < bank.getItemCount(); ++i) {
            const std::string name = dravelmeasure::presetName(bank[i]);
            const std::vector<char> now = bytesOf(render(bank[i], rate, x));
            char file[64];
            // The file is named by the preset's place in the bank and the rate, such as
            // /03-44100.f32. Both builds therefore need the bank in the same order.
            std::snprintf(file, sizeof file, "/%02d-%.0f.f32", i, rate);
            const std::string path = std::string(dir) + file;
            std::ifstream held(path, std::ios::binary);
            if (!held) {
                std::ofstream(path, std::ios::binary).write(now.data(), static_cast<std::streamsize>(now.size()));
                ++written;
                continue;
            }
            const std::vector<char> before((std::istreambuf_iterator<char>(held)), std::istreambuf_iterator<char>());
            ++compared;
            // Compares bytes, not values, so even 0.0 against -0.0 counts as a difference.
            if (before.size() == now.size() && std::memcmp(before.data(), now.data(), now.size()) == 0)
                continue;
            double largest = 0.0;
            const size_t n = std::min(before.size(), now.size()) / sizeof(float);
            for (size_t k = 0; k < n; ++k) {
                float a, b;
                std::memcpy(&a, before.data() + k * sizeof(float), sizeof a);
                std::memcpy(&b, now.data() + k * sizeof(float), sizeof b);
                largest = std::max(largest, std::fabs(static_cast<double>(a) - b));
            }
            // A non-fatal failure, so the loop goes on to the remaining presets. A largest
            // difference of 0.001 reads as -60 dBFS; the floor of 1e-30 gives -600 instead of
            // minus infinity when only the lengths or the signs of zeros differ.
            ADD_FAILURE() << name << " at " << rate << " Hz differs: " << before.size() << " and " << now.size()
                          << " bytes, largest difference " << 20.0 * std::log10(std::max(largest, 1e-30)) << " dBFS";
        }
    }
    std::printf("%d renders written, %d compared\n", written, compared);
}

} // namespace
} // namespace dravelhost
