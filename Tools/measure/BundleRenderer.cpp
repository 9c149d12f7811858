/*
 * Loads one effect bundle, makes stereo instances of the effect, sets their parameters and pulls
 * audio through them block by block. load must succeed first, because instances are built from the
 * effect description it collects. A preset reaches an instance as a state chunk from presetChunk,
 * and presetOfChunk reads such a chunk back. The class methods report failure through fail, while
 * the free functions signal it by their return value alone.
 */
#include "BundleRenderer.h"

#include "CAudioPresetBank.h"
#include "CMemoryReader.h"
#include "CWaveFile.h"
#include "CWriteSeqBuffer.h"

#include <algorithm>

namespace dravelmeasure {

using namespace lumo;
using dravelhost::HostedInstance;

BundleRenderer::~BundleRenderer()
{
    // The collection's records refer into the bundle's code: gone before it unloads.
    collection.reset();
}

bool BundleRenderer::fail(const std::string& message)
{
    // Stays in place after a later success, so error() has meaning just after a call that failed.
    lastError = message;
    return false;
}

bool BundleRenderer::load(const std::string& bundlePath)
{
    if (!bundle.load(bundlePath))
        return fail(bundle.error());
    collection = std::make_unique<dravelhost::RecordingCollection>(log);
    collection->description().result = bundle.entries().getEffectDescriptions(collection.get());
    // instance() indexes effect 0 and component 1 without a test of its own, so this check is what
    // makes those indices valid.
    if (collection->description().result != 0 || collection->description().effects.size() != 1
        || collection->description().effects[0].components.size() < 2)
        return fail("the bundle does not describe one effect with mono and stereo components");
    return true;
}

std::unique_ptr<HostedInstance> BundleRenderer::instance(double rate)
{
    // fail returns a bool, which cannot become a unique_ptr; the comma drops it and returns null.
    if (!collection)
        return fail("no bundle loaded"), nullptr;
    const dravelhost::RecordedEffect& effect = collection->description().effects[0];
    auto made = std::make_unique<HostedInstance>(log, effect, effect.components[1], static_cast<float>(rate));
    if (!made->create())
        return fail(made->error()), nullptr;
    return made;
}

std::unique_ptr<HostedInstance> BundleRenderer::instance(const CAudioPreset& preset, double rate)
{
    // The state goes in after create() has succeeded; if it is refused, the instance is destroyed
    // on return and the caller gets null.
    auto made = instance(rate);
    if (made && !made->loadState(presetChunk(preset)))
        return fail(made->error()), nullptr;
    return made;
}

bool BundleRenderer::setText(HostedInstance& instance, const char* identifier, const char* text)
{
    // The conversion replaces this start value; the update runs just when the text was understood.
    double value = -1.0;
    if (instance.parameters()->GetParameterValueFromString(identifier, &value, text) != 0
        || instance.parameters()->UpdateParameterNormalizedValue(identifier, value, lumo::UpdateSourceAutomation) != 0)
        return fail(std::string("cannot set ") + identifier + " to " + text);
    return true;
}

// The instance is not reset here, so a second render carries on from the state the first one left.
// An empty input gives an empty result too, without touching error().
std::vector<float> BundleRenderer::render(HostedInstance& instance, const std::vector<float>& input)
{
    std::vector<float> inL(Block), inR(Block), outL(Block), outR(Block), result;
    result.reserve(input.size());
    float* inputs[] = {inL.data(), inR.data()};
    float* outputs[] = {outL.data(), outR.data()};
    for (size_t pos = 0; pos < input.size(); pos += Block) {
        // The last block may be short: 1000 samples run as 512 and then 488.
        const size_t frames = std::min(input.size() - pos, static_cast<size_t>(Block));
        // Both inputs afresh each block: the instance may write into them.
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(pos), frames, inL.begin());
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(pos), frames, inR.begin());
        if (!instance.process(inputs, outputs, static_cast<int>(frames))) {
            fail("a block did not process: " + instance.error());
            return {};
        }
        result.insert(result.end(), outL.begin(), outL.begin() + static_cast<std::ptrdiff_t>(frames));
    }
    return result;
}

std::vector<unsigned char> presetChunk(const CAudioPreset& preset)
{
    // One writer serves two passes: the preset's items are written and moved out to plain, then
    // plain is written back compressed under the tag.
    CWriteSeqBuffer writer(16384);
    if (preset.exportData(writer) != 0)
        return {};
    CBuffer<unsigned char, 48> plain;
    writer.moveToBuffer(plain);
    if (writer.writeCompressedData(plain, CAudioPreset::FileTag) != 0)
        return {};
    CBuffer<unsigned char, 48> block;
    writer.moveToBuffer(block);
    return std::vector<unsigned char>(block.getPtr(), block.getPtr() + block.getCapacity());
}

bool presetOfChunk(const std::vector<unsigned char>& chunk, CAudioPreset& preset)
{
    // Undoes presetChunk in reverse: unpack the tagged block, then read the items from the
    // unpacked bytes.
    CMemoryReader reader(chunk.data(), static_cast<int>(chunk.size()));
    CBuffer<unsigned char, 48> plain;
    if (reader.readCompressedData(plain, CAudioPreset::FileTag) != 0)
        return false;
    CMemoryReader items(plain);
    return preset.importData(items) == 0;
}

bool loadBank(const std::string& path, CAudioPresetBank& bank) { return bank.load(CString(path.c_str())) == 0; }

std::vector<float> readWave(const std::string& path)
{
    std::vector<float> out;
    CWaveFile file;
    if (file.loadFile(CString(path.c_str())) != 0)
        return out;
    // Every channel needs a destination; the first is kept.
    const int channelCount = std::max(file.channelCount, 1);
    std::vector<std::vector<double>> blocks(static_cast<size_t>(channelCount), std::vector<double>(4096));
    std::vector<double*> channels;
    for (auto& b : blocks)
        channels.push_back(b.data());
    // A read error ends the loop like the end of the file does, so samples already delivered are
    // kept.
    for (int delivered = 0;;) {
        if (file.readData(channels.data(), 4096, delivered) != 0 || delivered <= 0)
            break;
        out.insert(out.end(), blocks[0].begin(), blocks[0].begin() + delivered);
    }
    return out;
}

std::string presetName(const CAudioPreset& preset)
{
    const std::string full(preset.name.getASCIIPtr());
    const size_t colon = full.find(':');
    // Cuts at the first colon: "A:B:C" gives "B:C", and a name without a colon is returned whole.
    return colon == std::string::npos ? full : full.substr(colon + 1);
}

} // namespace dravelmeasure
