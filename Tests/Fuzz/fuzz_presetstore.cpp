// Arbitrary bytes stored in the application-data store as the shared-bank list ("alst") and the
// default preset ("aprs"), then read by the quick preset list and the plug-in control as the
// editor reads them: a list that does not read leaves the banks loaded before, every list the
// menu can show generates, and a preset that does not read leaves the held default preset. No
// input leaves more than 64 MB held beyond the fixture's.
#include "CAppDataLocal.h"
#include "CAudioParamRegistry.h"
#include "CConsole.h"
#include "CDynListPresets.h"
#include "CMemoryReader.h"
#include "CNotifyServer.h"
#include "CObjectKeeper.h"
#include "CPluginControl.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"
#include "FuzzSupport.h"

#include <cstdlib>
#include <vector>

using namespace lumo;
using fuzz::check;

namespace {

constexpr const char* BankKey = "fuzz-shared-banks";

class Environment {
public:
    Environment()
    {
        CConsole::setLogFileName("/dev/null");
        // Application data goes to a scratch folder, never to the user's.
        char folder[] = "/tmp/lumo-fuzz-presetstore-XXXXXX";
        check(mkdtemp(folder) != nullptr);
        scratch = folder;
        setenv("LUMO_PREFS_USER", folder, 1);
        setenv("LUMO_PREFS_LOCAL", folder, 1);
        AppDataLocal.reset();
        CObject::registerHandlers(CObject::DefHandlers);
        CDynListPresets::registerHandlers(listHandlers);
        CPluginControl::registerHandlers(controlHandlers);
        CObject::Creators[CString(CDynListPresets::Tag)] = CObject::CObjectCreator{&CDynListPresets::create, &listHandlers};
        CObject::Creators[CString(CPluginControl::Tag)] = CObject::CObjectCreator{&CPluginControl::create, &controlHandlers};
        CObject* root = new CObject;
        root->initRoot(CNotifyServer::createRegistered());
        keeper = root;
        CObject::CAttributeMap attrs;
        attrs[CString("is-show-banks")] = CString("true");
        attrs[CString("store-name")] = CString(BankKey);
        check(root->createChild(list, CString(CDynListPresets::Tag), CString("list"), false, nullptr, &attrs) == 0);
        check(root->createChild(control, CString(CPluginControl::Tag), CString("control"), false, nullptr, nullptr) == 0);
        // A known bank list and default preset to fall back on.
        CAudioPresetBank::CBankList banks;
        banks.add().setName(CString("Known"));
        banks[0].presets.add().name = CString("DRVL:Lead");
        CWriteSeqBuffer out(256);
        check(CAudioPresetBank::exportList(out, banks) == 0);
        out.moveToBuffer(knownBanks);
        CAudioPreset preset;
        preset.name = CString("Default");
        CWriteSeqBuffer presetOut(256);
        check(preset.exportData(presetOut) == 0);
        presetOut.moveToBuffer(knownPreset);
    }

    CObjectHandlers listHandlers, controlHandlers;
    CObjectKeeper<CObject*> keeper;
    std::string scratch;
    CDynListPresets* list = nullptr;
    CPluginControl* control = nullptr;
    CAppData::CByteBuffer knownBanks, knownPreset;
};

std::vector<std::string> bankNames(const CDynListPresets& list)
{
    std::vector<std::string> names;
    const auto& banks = list.getSharedBanks();
    for (int i = 0; i < banks.getCount(); ++i) {
        std::string name;
        for (int c = 0; c < banks[i].name.getLength(); ++c)
            name += static_cast<char>(banks[i].name[c]);
        names.push_back(name + "/" + std::to_string(banks[i].getItemCount()));
    }
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Environment env;
    static fuzz::MemoryBound memory;
    memory.settle();
    if (size > (1u << 16))
        return 0;
    // Damaged defaults are set aside, one numbered copy each: cleared, so that a long run never
    // uses up the names and holds the store back from the known values written below.
    fuzz::removeSetAsideCopies(env.scratch);
    CAppData::CByteBuffer payload;
    payload.allocinit(static_cast<int>(size));
    for (size_t i = 0; i < size; ++i)
        payload.getPtr()[i] = data[i];

    // The shared banks: a known list first, then the bytes.
    AppDataLocal.setData(CString(BankKey), env.knownBanks, nullptr, CAudioPresetBank::ListTag);
    check(env.list->loadSharedBanks(CString(BankKey), false, false) == 0);
    const std::vector<std::string> before = bankNames(*env.list);
    AppDataLocal.setData(CString(BankKey), payload, nullptr, CAudioPresetBank::ListTag);
    CAudioPresetBank::CBankList direct;
    CMemoryReader reader(payload.getPtr(), static_cast<int>(size));
    const bool reads = !isError(CAudioPresetBank::importList(reader, direct));
    const long loaded = env.list->loadSharedBanks(CString(BankKey), false, false);
    if (size == 0) {
        check(loaded == 0 && bankNames(*env.list) == before);
    } else if (!reads) {
        check(loaded != 0);
        isError(loaded);
        check(bankNames(*env.list) == before);
    } else {
        check(loaded == 0);
        check(env.list->getSharedBanks().getCount() == direct.getCount());
    }
    CDynList::Strings items;
    for (int id = -1; id < env.list->getSharedBanks().getCount() + 5 && id < 64; ++id) {
        env.list->getListItems(id, items, false);
        for (int i = 0; i < items.getCount(); ++i)
            env.list->findSharedPreset(id, i);
    }

    memory.check();
    if (size == 0)
        return 0;
    // The default preset: a known one, then the bytes.
    AppDataLocal.setData(CString(CAudioParamRegistry::DefPresetItemName), env.knownPreset, nullptr,
                         CAudioPreset::FileTag);
    check(env.control->loadDefaultPreset());
    AppDataLocal.setData(CString(CAudioParamRegistry::DefPresetItemName), payload, nullptr, CAudioPreset::FileTag);
    // The stored default is a whole block: bytes after the preset are damage too.
    CAudioPreset alone;
    const bool presetReads = !isError(alone.importBlock(payload));
    check(env.control->loadDefaultPreset() == presetReads);
    check(env.control->isDefaultPresetLoaded());
    if (!presetReads)
        check(env.control->getDefaultPreset()->name == "Default");
    memory.check();
    return 0;
}
