// The quick preset menu's costs: generating a bank sub-list of 128 presets (a frame is 25 ms),
// and writing and reloading the shared-bank block ("alst") through the application-data store,
// 4 banks of 32 and 16 banks of 128 presets shaped like the product's (24 stored values each),
// beside zlib deflating and inflating the same bytes.
#include "CAppDataLocal.h"
#include "CDynListPresets.h"
#include "CNotifyServer.h"
#include "CObjectKeeper.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"
#include "PresetBankFill.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace lumo;

// A scratch Preferences folder, a tree with a notify server and one preset list following key.
class PresetListsRig {
public:
    // Builds everything a benchmark reads: payload receives the bytes of the stored block, and
    // list ends up as a child of the tree that keeper holds. The raw list pointer is therefore
    // only good while the rig lives.
    PresetListsRig(const char* key, int bankCount, int presetCount) : key(key)
    {
        static bool folderSet = false;
        // Folders and creators are process-wide, so only the first rig sets them up; later rigs
        // reuse them and differ by their key.
        if (!folderSet) {
            bench::useFreshPreferenceFolders("/tmp/lumo-bench-presets-XXXXXX");
            CObject::registerHandlers(CObject::DefHandlers);
            CDynListPresets::registerHandlers(handlers());
            CObject::Creators[CString(CDynListPresets::Tag)] = CObject::CObjectCreator{&CDynListPresets::create, &handlers()};
            folderSet = true;
        }
        // The banks have to be in the store before the list is created: BM_BankSubList128 asks for
        // the items without any load call of its own.
        bench::storePresetBanks(CString(key), bankCount, presetCount, payload);
        CObject* root = new CObject;
        root->initRoot(CNotifyServer::createRegistered());
        keeper = root;
        CObject::CAttributeMap attrs;
        attrs[CString("is-show-banks")] = CString("true");
        attrs[CString("store-name")] = CString(key);
        if (isError(root->createChild(list, CString(CDynListPresets::Tag), CString("list"), false, nullptr, &attrs)))
            std::abort();
    }
    // A function-local static, because Creators keeps the table's address after the rig that
    // registered it is gone.
    static CObjectHandlers& handlers()
    {
        static CObjectHandlers table;
        return table;
    }
    CString key;
    // The stored block as bytes. BM_SharedBankWrite compares its own output with it, and the
    // reload reports its size.
    CAppData::CByteBuffer payload;
    CObjectKeeper<CObject*> keeper;
    CDynListPresets* list = nullptr;
};

void BM_BankSubList128(benchmark::State& state)
{
    PresetListsRig rig("bench-sublist", 1, 128);
    CDynList::Strings items;
    for (auto _ : state) {
        // items is reused by each pass, so the count test after the loop also catches a call that
        // appends: two passes would leave 256 items, not 128.
        rig.list->getListItems(CDynListPresets::FirstBankListId, items, false);
        benchmark::DoNotOptimize(items.getCount());
    }
    if (items.getCount() != 128)
        state.SkipWithError("the sub-list does not hold the bank");
}
BENCHMARK(BM_BankSubList128)->Unit(benchmark::kMicrosecond);

// From the disk: the store reads the key's file again, then the list reads every bank.
void BM_SharedBankReload(benchmark::State& state)
{
    const int banks = static_cast<int>(state.range(0));
    const int presets = static_cast<int>(state.range(1));
    // Each pair of arguments gets its own key, such as bench-reload-4x32, so one size never reads
    // the block stored for another.
    const std::string key = "bench-reload-" + std::to_string(banks) + "x" + std::to_string(presets);
    PresetListsRig rig(key.c_str(), banks, presets);
    for (auto _ : state) {
        if (rig.list->loadSharedBanks(rig.key, false, true) != 0)
            state.SkipWithError("reload failed");
    }
    // Tested once, outside the timed loop: a load that reports success but yields fewer banks
    // would otherwise pass for a fast one.
    if (rig.list->getSharedBanks().getCount() != banks)
        state.SkipWithError("banks missing");
    state.counters["bytes"] = rig.payload.getCapacity();
}
BENCHMARK(BM_SharedBankReload)->Args({4, 32})->Args({16, 128})->Unit(benchmark::kMillisecond);

// To the disk: the banks written as a list, then stored (compressed into the key's file).
void BM_SharedBankWrite(benchmark::State& state)
{
    const int bankCount = static_cast<int>(state.range(0));
    const int presets = static_cast<int>(state.range(1));
    const std::string key = "bench-write-" + std::to_string(bankCount) + "x" + std::to_string(presets);
    PresetListsRig rig(key.c_str(), bankCount, presets);
    CAudioPresetBank::CBankList banks;
    // Filled before the loop, so the time covers the export and the store, not the making of the
    // presets.
    bench::fillPresetBanks(banks, bankCount, presets);
    CAppData::CByteBuffer payload;
    for (auto _ : state) {
        // A new writer for each pass, so that every export starts from an empty sequence; making
        // it is part of the measured time.
        CWriteSeqBuffer out(1 << 20);
        if (isError(CAudioPresetBank::exportList(out, banks)))
            state.SkipWithError("export failed");
        out.moveToBuffer(payload);
        AppDataLocal.setData(rig.key, payload, nullptr, CAudioPresetBank::ListTag);
    }
    // The sizes are compared first because memcmp reads payload's full length from both buffers.
    // The test relies on fillPresetBanks giving the same banks for the same counts as the rig
    // stored.
    if (payload.getCapacity() != rig.payload.getCapacity() ||
        std::memcmp(payload.getPtr(), rig.payload.getPtr(), static_cast<size_t>(payload.getCapacity())) != 0)
        state.SkipWithError("the written list differs");
    state.counters["bytes"] = payload.getCapacity();
}
BENCHMARK(BM_SharedBankWrite)->Args({4, 32})->Args({16, 128})->Unit(benchmark::kMillisecond);

// Gives both zlib benchmarks the exported list for the same two arguments as the store's
// benchmarks, without a rig or the store. It runs before their loops, so its cost is not measured.
void zlibBenchPayload(const benchmark::State& state, CAppData::CByteBuffer& payload)
{
    CAudioPresetBank::CBankList list;
    bench::fillPresetBanks(list, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    CWriteSeqBuffer out(1 << 20);
    if (isError(CAudioPresetBank::exportList(out, list)))
        std::abort();
    out.moveToBuffer(payload);
}

// The references: zlib deflating the same payload at its default level, and inflating it.
void BM_ZlibDeflateSamePayload(benchmark::State& state)
{
    CAppData::CByteBuffer payload;
    zlibBenchPayload(state, payload);
    // compressBound is the worst case for this input length, so compress cannot run out of room.
    std::vector<Bytef> packed(compressBound(static_cast<uLong>(payload.getCapacity())));
    for (auto _ : state) {
        // In and out: compress reads the capacity here and replaces it with the compressed size,
        // so it is set back to the full capacity for each pass.
        uLongf packedSize = static_cast<uLongf>(packed.size());
        if (compress(packed.data(), &packedSize, payload.getPtr(), static_cast<uLong>(payload.getCapacity())) != Z_OK)
            state.SkipWithError("deflate failed");
        benchmark::DoNotOptimize(packed.data());
    }
    state.counters["bytes"] = payload.getCapacity();
}
BENCHMARK(BM_ZlibDeflateSamePayload)->Args({4, 32})->Args({16, 128})->Unit(benchmark::kMillisecond);

void BM_ZlibInflateSamePayload(benchmark::State& state)
{
    CAppData::CByteBuffer payload;
    zlibBenchPayload(state, payload);
    uLongf packedSize = compressBound(static_cast<uLong>(payload.getCapacity()));
    // Sized by the bound before compress lowers packedSize to the real length; the loop then
    // passes only that many bytes to uncompress.
    std::vector<Bytef> packed(packedSize);
    if (compress(packed.data(), &packedSize, payload.getPtr(), static_cast<uLong>(payload.getCapacity())) != Z_OK)
        std::abort();
    // The zlib stream does not carry its uncompressed length, so the buffer takes it from the
    // payload.
    std::vector<Bytef> plain(static_cast<size_t>(payload.getCapacity()));
    for (auto _ : state) {
        uLongf plainSize = static_cast<uLongf>(plain.size());
        if (uncompress(plain.data(), &plainSize, packed.data(), packedSize) != Z_OK)
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(plain.data());
    }
    state.counters["bytes"] = payload.getCapacity();
}
BENCHMARK(BM_ZlibInflateSamePayload)->Args({4, 32})->Args({16, 128})->Unit(benchmark::kMillisecond);

} // namespace
