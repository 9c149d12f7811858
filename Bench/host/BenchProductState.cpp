// Restoring the product's state chunk through the host interface, in microseconds a load: the
// default state the product saves, and a chunk of the same name holding 100,000 empty items
// whose keys name no parameter (the cost of reading past what nothing takes).
#include "CAudioPreset.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "HostedInstance.h"
#include "LoadedBundle.h"
#include "RecordingCollection.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#ifdef DRAVEL_BENCH_PRODUCT_BUNDLE
namespace {

using namespace dravelhost;
using Chunk = std::vector<unsigned char>;

constexpr int UnknownItems = 100000;

// One instance of the product, kept for the whole run, and the default state it saves.
struct StateFixture {
    CallLog log;
    LoadedBundle bundle;
    std::unique_ptr<RecordingCollection> collection;
    std::unique_ptr<HostedInstance> instance;
    Chunk defaultState;
    Chunk unknownItems;
    bool ready = false;

    StateFixture()
    {
        if (!bundle.load(DRAVEL_BENCH_PRODUCT_BUNDLE)) {
            std::fprintf(stderr, "%s\n", bundle.error().c_str());
            return;
        }
        collection = std::make_unique<RecordingCollection>(log);
        if (bundle.entries().getEffectDescriptions(collection.get()) != 0)
            return;
        const RecordedEffect& effect = collection->description().effects.at(0);
        instance = std::make_unique<HostedInstance>(log, effect, effect.components.at(1), 48000.0f);
        ready = instance->create() && instance->saveState(defaultState) && makeUnknownItems();
    }

    // The default state's name, then empty items "zz0000000", "zz0000001", ... in one block.
    bool makeUnknownItems()
    {
        using namespace lumo;
        CMemoryReader reader(defaultState.data(), static_cast<int>(defaultState.size()));
        CBuffer<unsigned char, 48> plain;
        if (reader.readCompressedData(plain, CAudioPreset::FileTag) != 0)
            return false;
        CMemoryReader items(plain);
        CAudioPreset defaults;
        if (defaults.importData(items) != 0)
            return false;
        CWriteSeqBuffer writer(1 << 20);
        writer.writeString(defaults.name);
        writer.writeInt32(UnknownItems);
        char key[16];
        for (int i = 0; i < UnknownItems; ++i) {
            std::snprintf(key, sizeof key, "zz%07d", i);
            writer.writeString(CString(key));
            writer.writeInt32(0);
        }
        writer.moveToBuffer(plain);
        CWriteSeqBuffer block(1 << 16);
        if (block.writeCompressedData(plain, CAudioPreset::FileTag) != 0)
            return false;
        CBuffer<unsigned char, 48> bytes;
        block.moveToBuffer(bytes);
        unknownItems.assign(bytes.getPtr(), bytes.getPtr() + bytes.getCapacity());
        return true;
    }
};

StateFixture& stateFixture()
{
    static StateFixture loaded;
    return loaded;
}

void runLoads(benchmark::State& state, const Chunk StateFixture::*chunk)
{
    StateFixture& fixture = stateFixture();
    if (!fixture.ready) {
        state.SkipWithError("the product bundle is not usable");
        return;
    }
    for (auto _ : state) {
        if (!fixture.instance->loadState(fixture.*chunk)) {
            state.SkipWithError(fixture.instance->error().c_str());
            return;
        }
    }
    state.counters["chunk bytes"] = static_cast<double>((fixture.*chunk).size());
}

void BM_ProductStateDefault(benchmark::State& state)
{
    runLoads(state, &StateFixture::defaultState);
}
BENCHMARK(BM_ProductStateDefault)->Unit(benchmark::kMicrosecond);

void BM_ProductStateUnknownItems(benchmark::State& state)
{
    runLoads(state, &StateFixture::unknownItems);
}
BENCHMARK(BM_ProductStateUnknownItems)->Unit(benchmark::kMicrosecond);

} // namespace
#endif
