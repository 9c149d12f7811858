// The quick preset menu's costs: generating a bank sub-list of 128 presets (a frame is 25 ms),
// and reloading the shared-bank block ("alst") from the application-data store, 4 banks of 32
// and 16 banks of 128 presets shaped like the product's (24 stored values each), beside zlib
// inflating the same bytes.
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
#include <string>
#include <vector>

namespace {

using namespace lumo;

// A scratch Preferences folder, a tree with a notify server and one preset list following key.
class Rig {
public:
    Rig(const char* key, int bankCount, int presetCount) : key(key)
    {
        static bool folderSet = false;
        if (!folderSet) {
            char folder[] = "/tmp/lumo-bench-presets-XXXXXX";
            if (mkdtemp(folder) == nullptr)
                std::abort();
            setenv("LUMO_PREFS_USER", folder, 1);
            setenv("LUMO_PREFS_LOCAL", folder, 1);
            AppDataLocal.reset();
            CObject::registerHandlers(CObject::DefHandlers);
            CDynListPresets::registerHandlers(handlers());
            CObject::Creators[CString(CDynListPresets::Tag)] = CObject::CObjectCreator{&CDynListPresets::create, &handlers()};
            folderSet = true;
        }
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
    static CObjectHandlers& handlers()
    {
        static CObjectHandlers table;
        return table;
    }
    CString key;
    CAppData::CByteBuffer payload;
    CObjectKeeper<CObject*> keeper;
    CDynListPresets* list = nullptr;
};

void BM_BankSubList128(benchmark::State& state)
{
    Rig rig("bench-sublist", 1, 128);
    CDynList::Strings items;
    for (auto _ : state) {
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
    const std::string key = "bench-reload-" + std::to_string(banks) + "x" + std::to_string(presets);
    Rig rig(key.c_str(), banks, presets);
    for (auto _ : state) {
        if (rig.list->loadSharedBanks(rig.key, false, true) != 0)
            state.SkipWithError("reload failed");
    }
    if (rig.list->getSharedBanks().getCount() != banks)
        state.SkipWithError("banks missing");
    state.counters["bytes"] = rig.payload.getCapacity();
}
BENCHMARK(BM_SharedBankReload)->Args({4, 32})->Args({16, 128})->Unit(benchmark::kMillisecond);

// The reference: zlib inflating the same payload, compressed at its default level.
void BM_ZlibInflateSamePayload(benchmark::State& state)
{
    const int banks = static_cast<int>(state.range(0));
    const int presets = static_cast<int>(state.range(1));
    CAudioPresetBank::CBankList list;
    bench::fillPresetBanks(list, banks, presets);
    CWriteSeqBuffer out(1 << 20);
    if (isError(CAudioPresetBank::exportList(out, list)))
        std::abort();
    CAppData::CByteBuffer payload;
    out.moveToBuffer(payload);
    uLongf packedSize = compressBound(static_cast<uLong>(payload.getCapacity()));
    std::vector<Bytef> packed(packedSize);
    if (compress(packed.data(), &packedSize, payload.getPtr(), static_cast<uLong>(payload.getCapacity())) != Z_OK)
        std::abort();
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
